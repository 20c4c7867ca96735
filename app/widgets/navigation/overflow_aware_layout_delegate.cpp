#include "widgets/navigation/overflow_aware_layout_delegate.h"

#include <algorithm>

namespace ostrune {

namespace {

// std::clamp is undefined when hi < lo, which is what an oversize card gives; 0 wins then.
double clampPinned(double v, double hi) {
    return std::max(0.0, std::min(v, hi));
}

}  // namespace

QPointF OverflowAwareLayoutDelegate::childPosition(QSizeF area, QSizeF child) const {
    const double x =
        clampPinned(_target.x() - child.width(), area.width() - kEdgeMargin - child.width());
    const double y = clampPinned(_target.y(), area.height() - kEdgeMargin - child.height());
    return {x, y};
}

}  // namespace ostrune
