/*
 * Blends rectangles and colours by applying the scalar lerpValue to each edge or channel.
 */
#include "theme/motion/tween.h"

#include <algorithm>
#include <cmath>

namespace ostrune {

QRectF lerpValue(const QRectF& a, const QRectF& b, double t) {
    QRectF r;
    r.setLeft(lerpValue(a.left(), b.left(), t));
    r.setTop(lerpValue(a.top(), b.top(), t));
    r.setRight(lerpValue(a.right(), b.right(), t));
    r.setBottom(lerpValue(a.bottom(), b.bottom(), t));
    return r;
}

QColor lerpValue(const QColor& a, const QColor& b, double t) {
    const auto channel = [t](int from, int to) {
        // The clamp matters for curves that leave 0..1: from 0 to 250 at t = 1.1 gives 275, which
        // is held to 255 rather than passed to QColor out of range.
        return std::clamp(static_cast<int>(std::lround(lerpValue(from, to, t))), 0, 255);
    };
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    return QColor(channel(qRed(x), qRed(y)), channel(qGreen(x), qGreen(y)),
                  channel(qBlue(x), qBlue(y)), channel(qAlpha(x), qAlpha(y)));
}

}  // namespace ostrune
