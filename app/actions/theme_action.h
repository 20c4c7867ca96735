#pragma once

#include <QSizeF>

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// The appearance and the view size, both written once the next frame has been drawn.
class ThemeAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // Copies the platform's brightness, read after the frame, into the system brightness.
    void updateBrightness();
    // Of several calls before a frame, the last one's size stays.
    void updateViewSize(QSizeF size);
};

extern const rx::NotifierProvider<ThemeAction> themeActionProvider;

}  // namespace ostrune
