/*
 * Paints a lane tile from plain values, keeping no state between calls. The layers go from back to
 * front: background, water with its glow, border, then thin edge lines. The water is clipped to
 * the rounded shape, and its level and strength both follow fill.
 */
#include "pages/beginner_home/lane_fill_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"

namespace ostrune {

namespace {

// A horizontal line whose opacity rises from the ends to peak in the middle.
void laneFillFadedLine(QPainter& painter, double y, double x0, double x1, const QColor& colour,
                       double peak, double width) {
    // The opacity is linear on each side of the middle: with a peak of 0.16 it is 0.08 a quarter
    // of the way along.
    QLinearGradient fade(QPointF(x0, y), QPointF(x1, y));
    fade.setColorAt(0, ostrune_look::withOpacity(colour, 0));
    fade.setColorAt(0.5, ostrune_look::withOpacity(colour, peak));
    fade.setColorAt(1, ostrune_look::withOpacity(colour, 0));
    painter.setPen(QPen(QBrush(fade), width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(x0, y), QPointF(x1, y));
}

}  // namespace

// The fill, glow and sheen colours are not compared, so a change in those alone answers false.
bool LaneFillPainter::shouldRepaint(const LaneFillPainter& old) const {
    return fill != old.fill || hover != old.hover || background != old.background ||
           borderColor != old.borderColor;
}

void LaneFillPainter::paint(QPainter& painter, const QSizeF& size) const {
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, w, h);
    const QPainterPath shape = ostrune_look::roundedPath(box, kCornerRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawPath(shape);

    painter.save();
    painter.setClipPath(shape);
    // Drawn at every level, even for an empty tile, and before the water, which therefore tints
    // it.
    laneFillFadedLine(painter, h - 2.5, 0.1 * w, 0.9 * w, sheenColor, 0.16, 1);
    const double t = std::clamp(fill, 0.0, 1.0);
    if (t > 0.001) {
        // In a tile 100 high the surface lies at 70 when fill is 1 and at 85 when it is 0.5. The
        // tint is strongest at the bottom and fades out at the surface.
        const double surface = surfaceY(h);
        QLinearGradient water(QPointF(0, h), QPointF(0, surface));
        water.setColorAt(0, ostrune_look::withOpacity(fillColor, 0.14 * t));
        water.setColorAt(1, ostrune_look::withOpacity(fillColor, 0));
        painter.setPen(Qt::NoPen);
        painter.fillRect(QRectF(0, surface, w, h - surface), water);
        if (t > 0.06) {
            const double l = std::min(0.6 * t, 0.6);
            // The blur of sigma 2 as widening faint strokes: no image blur on every frame.
            for (const auto& [extra, share] : {std::pair{4.0, 0.25}, {2.0, 0.45}, {0.0, 0.75}})
                laneFillFadedLine(painter, surface, 0.12 * w, 0.88 * w, glowColor, 0.6 * l * share,
                                  3 + extra);
            laneFillFadedLine(painter, surface, 0.14 * w, 0.86 * w, glowColor, l, 1);
            // A faint light above the surface: in a full tile 100 high it reaches from 70 up to
            // 56.
            const double band = 0.14 * h;
            QLinearGradient rise(QPointF(0, surface), QPointF(0, surface - band));
            rise.setColorAt(0, ostrune_look::withOpacity(fillColor, 0.1 * t));
            rise.setColorAt(1, ostrune_look::withOpacity(fillColor, 0));
            painter.fillRect(QRectF(0, surface - band, w, band), rise);
        }
    }
    painter.restore();

    painter.setPen(QPen(borderColor, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path; moved in by half, the border covers the outermost pixel
    // row instead of straddling the edge.
    painter.drawPath(ostrune_look::roundedPath(box.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius));

    // The inner restore dropped the clip, so it is set again for the edge lines.
    painter.setClipPath(shape);
    const double x0 = kCornerRadius;
    const double x1 = w - kCornerRadius;
    // A tile 36 wide or less has no straight part between its corners and gets no edge lines.
    if (x1 > x0) {
        painter.setPen(
            QPen(ostrune_look::withOpacity(sheenColor, 0.16), 1, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(x0, 1), QPointF(x1, 1));
        painter.setPen(QPen(QColor(0, 0, 0, 31), 1, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(x0, h - 1), QPointF(x1, h - 1));
    }
    painter.restore();
}

}  // namespace ostrune
