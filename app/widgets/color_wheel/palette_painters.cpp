/*
 * Holds the geometry of the colour wheel and the painters for its square, its ring and their
 * thumbs. PaletteGeometry derives all measures from the box size, so painters given the same size
 * agree on where things are. Angles start at the right and grow clockwise, as y grows downwards;
 * vectorToHue and hueToVector both rely on that. The thumb painters only work out a position and
 * leave the drawing to a ThumbSprite.
 */
#include "widgets/color_wheel/palette_painters.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "theme/rounded_superellipse.h"

namespace ostrune {

namespace {}  // namespace

void ThumbSprite::draw(QPainter& painter, QPointF centre) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double extent = _radius + 3;  // half the black stroke, and a pixel for the edge
    // The ring is drawn once for each pixel ratio and then copied, so moving a thumb costs one
    // pixmap draw.
    if (_picture.isNull() || _picture.devicePixelRatio() != ratio) {
        // Rounded up so that the edge is never cut off: a radius of 10 at a ratio of 1.5 needs 2 *
        // 13 * 1.5 = 39 pixels.
        const int side = static_cast<int>(std::ceil(2 * extent * ratio));
        _picture = QPixmap(side, side);
        _picture.setDevicePixelRatio(ratio);
        _picture.fill(Qt::transparent);
        QPainter p(&_picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // Taken from the rounded side, not from extent, so the circle sits in the exact middle of
        // the picture.
        const QPointF middle(side / ratio / 2, side / ratio / 2);
        // The white stroke lies on the same circle as the wider black one and leaves a black rim
        // of 1 on either side, which keeps the thumb visible on any colour.
        p.setPen(QPen(Qt::black, 5));
        p.drawEllipse(middle, _radius, _radius);
        p.setPen(QPen(Qt::white, 3));
        p.drawEllipse(middle, _radius, _radius);
    }
    const double half = _picture.width() / ratio / 2;
    const QPointF topLeft = centre - QPointF(half, half);
    // Snaps to whole device pixels, as a picture placed between them would be blurred. At a ratio
    // of 2, 10.3 becomes 21 / 2 = 10.5.
    painter.drawPixmap(
        QPointF(std::round(topLeft.x() * ratio) / ratio, std::round(topLeft.y() * ratio) / ratio),
        _picture);
}

// Later members are computed from earlier ones, so the declaration order matters. Half the
// square's diagonal is half * sqrt(2), so its corners end kGap short of the ring's inner edge. In
// a tiny box half can be zero or negative.
PaletteGeometry::PaletteGeometry(QSizeF size)
    : centre(size.width() / 2, size.height() / 2),
      side(std::min(size.width(), size.height())),
      ringRadius(side / 2 - kTrackWidth / 2),
      innerRadius(side / 2 - kTrackWidth),
      half((innerRadius - kGap) / std::numbers::sqrt2) {}

QRectF PaletteGeometry::square() const {
    return {centre.x() - half, centre.y() - half, 2 * half, 2 * half};
}

double PaletteComputer::vectorToHue(QPointF v) {
    // atan2 gives -180..180, and adding 360 before the remainder brings that to 0..360: straight
    // up is -90 and becomes 270. The centre itself gives 0.
    return std::fmod(std::atan2(v.y(), v.x()) * 180 / std::numbers::pi + 360, 360);
}

QPointF PaletteComputer::hueToVector(QPointF centre, double radians, double radius) {
    return centre + radius * QPointF(std::cos(radians), std::sin(radians));
}

void ShadePainter::paint(QPainter& painter, QSizeF size) const {
    const PaletteGeometry g(size);
    if (g.half <= 0)
        return;
    const QRectF rect = g.square();
    const QPainterPath path = roundedSuperellipse(rect, PaletteGeometry::kSquareRadius);
    QLinearGradient across(rect.topLeft(), rect.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(static_cast<float>(_hue / 360), 1, 1));
    QLinearGradient down(rect.topLeft(), rect.bottomLeft());
    down.setColorAt(0, Qt::transparent);
    down.setColorAt(1, Qt::black);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The two layers together give the HSV plane: white to the pure hue for saturation, then black
    // growing towards the bottom for value. The order matters, as black must darken the finished
    // colours.
    painter.fillPath(path, across);
    painter.fillPath(path, down);
    painter.restore();
}

// The inverse of Palette::setShade: with half = 80, saturation 0.75 lies 40 to the right of the
// centre and value 1 lies 80 above it.
QPointF ShadeThumbPainter::centre(QSizeF size) const {
    const PaletteGeometry g(size);
    return {g.centre.x() + (2 * _saturation - 1) * g.half,
            g.centre.y() + (1 - 2 * _value) * g.half};
}

void ShadeThumbPainter::paint(QPainter& painter, QSizeF size, ThumbSprite& sprite) const {
    sprite.draw(painter, centre(size));
}

void TrackPainter::paint(QPainter& painter, QSizeF size) const {
    const PaletteGeometry g(size);
    if (g.ringRadius <= 0)
        return;
    const QRectF circle(g.centre.x() - g.ringRadius, g.centre.y() - g.ringRadius, 2 * g.ringRadius,
                        2 * g.ringRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Steps of one degree with arcs of 1.5 leave half a degree shared by neighbours, so no
    // background shows at the joints.
    for (int i = 0; i < 360; ++i) {
        // Clockwise degrees here, counter-clockwise in Qt; each arc overlaps the next.
        QPainterPath arc;
        arc.arcMoveTo(circle, -(i - 0.5));
        arc.arcTo(circle, -(i - 0.5), 1.5);
        painter.setPen(QPen(QColor::fromHsvF(static_cast<float>(i) / 360, 1, 1),
                            PaletteGeometry::kTrackWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawPath(arc);
    }
    painter.restore();
}

QPointF TrackThumbPainter::centre(QSizeF size) const {
    const PaletteGeometry g(size);
    // The added full turn leaves the position unchanged. ringRadius is the middle of the track, so
    // the thumb sits centred on it.
    return PaletteComputer::hueToVector(g.centre, (_hue + 360) * std::numbers::pi / 180,
                                        g.ringRadius);
}

void TrackThumbPainter::paint(QPainter& painter, QSizeF size, ThumbSprite& sprite) const {
    sprite.draw(painter, centre(size));
}

}  // namespace ostrune
