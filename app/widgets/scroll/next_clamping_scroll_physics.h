#pragma once

class QAbstractScrollArea;

namespace ostrune {

// Clamping physics for live lists: a drag or fling never carries the list past its ends, so a
// list released beyond its end stands at the end at once instead of springing back.
class NextClampingScrollPhysics final {
public:
    static void applyTo(QAbstractScrollArea* area);
};

}  // namespace ostrune
