/*
 * Gives the plain rectangle as both the inner and the outer path of the border.
 */
#include "widgets/dialog/no_input_border.h"

namespace ostrune {

QPainterPath NoInputBorder::innerPath(const QRectF& rect) const {
    QPainterPath path;
    path.addRect(rect);
    return path;
}

QPainterPath NoInputBorder::outerPath(const QRectF& rect) const {
    return innerPath(rect);
}

}  // namespace ostrune
