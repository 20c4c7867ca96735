#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ostrune {

// Places a popup card so that its top-right corner sits at the target, kept inside the area:
// never past the left or top edge, never within 16 of the right or bottom edge. A card larger
// than the area on an axis is pinned at 0 on that axis.
class OverflowAwareLayoutDelegate {
public:
    static constexpr double kEdgeMargin = 16;

    explicit OverflowAwareLayoutDelegate(QPointF target = {}) : _target(target) {}

    QPointF target() const { return _target; }
    // The area takes all the room it is given; the card keeps the incoming constraints.
    QSizeF size(QSizeF maxSize) const { return maxSize; }
    QPointF childPosition(QSizeF area, QSizeF child) const;
    QRectF childRect(QSizeF area, QSizeF child) const {
        return {childPosition(area, child), child};
    }
    // Layout is redone only when the target moves.
    bool shouldRelayout(const OverflowAwareLayoutDelegate& old) const {
        return old._target != _target;
    }

private:
    QPointF _target;
};

}  // namespace ostrune
