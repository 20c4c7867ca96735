/*
 * Draws the line and the gradient below it for one progress between two normalised series. paint
 * first blends the points, then turns them into a path in box coordinates, and derives the fill
 * from that same path so that both share their upper edge. The gradient is kept between paints,
 * which helps repeated paints of one painter; a new painter starts without it.
 */
#include "widgets/chart/line_chart_painter.h"

#include <QPainter>

#include "theme/color_scheme.h"
#include "theme/motion/tween.h"

namespace ostrune {

LineChartPainter::LineChartPainter(QList<Point> previous, QList<Point> current, double progress,
                                   QColor color)
    : _previous(std::move(previous)),
      _current(std::move(current)),
      _progress(progress),
      _color(color),
      _strokePaint(color, kStrokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin) {}

bool LineChartPainter::shouldRepaint(const LineChartPainter& old) const {
    return old._progress != _progress || !old._previous.isSharedWith(_previous) ||
           !old._current.isSharedWith(_current) || old._color != _color;
}

// Points are paired by index, not by x. The result has as many points as current, so surplus
// previous points vanish at once.
QList<Point> LineChartPainter::interpolatePoints(const QList<Point>& previous,
                                                 const QList<Point>& current, double t) {
    QList<Point> result;
    result.reserve(current.size());
    for (qsizetype i = 0; i < current.size(); ++i) {
        const Point& c = current.at(i);
        if (i >= previous.size()) {
            result.append(c);
            continue;
        }
        const Point& p = previous.at(i);
        result.append({lerpValue(p.x, c.x, t), lerpValue(p.y, c.y, t)});
    }
    return result;
}

QPainterPath LineChartPainter::path(const QList<Point>& points, double w, double h) {
    QPainterPath path;
    if (points.isEmpty())
        return path;
    // Turns the y axis over, since y grows downwards on screen: 1 lands at 0 and 0 lands at h.
    const auto at = [&](const Point& p) { return QPointF(p.x * w, (1 - p.y) * h); };
    path.moveTo(at(points.first()));
    // Inner points are control points, so the curve bends towards them without passing through.
    // Neighbouring curves meet at a midpoint with the same tangent and show no kink. For A, B, C:
    // a curve from A, pulled by B, to the midpoint of B and C, then a straight line to C. With two
    // points the loop does not run and a plain line is left.
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const Point& p = points.at(i);
        const Point& next = points.at(i + 1);
        path.quadTo(at(p), at({(p.x + next.x) / 2, (p.y + next.y) / 2}));
    }
    path.lineTo(at(points.last()));
    return path;
}

void LineChartPainter::paint(QPainter& painter, QSizeF size) {
    if (_current.isEmpty())
        return;
    const double w = size.width();
    const double h = size.height();
    const QPainterPath line =
        path(interpolatePoints(_previous, _current, _progress), w, h * kLineHeightShare);
    QPainterPath fill = line;
    // Runs down and along below the box, and closing goes back up to the first point. In a box 100
    // high the line keeps to the top 70 while the fill ends at 104.
    fill.lineTo(w, h + kFillOverhang);
    fill.lineTo(0, h + kFillOverhang);
    fill.closeSubpath();
    if (!_shader || _shaderSize != size || _shaderColor != _color) {
        _shader.emplace(QPointF(w / 2, 0), QPointF(w / 2, h + kFillOverhang));
        _shader->setColorAt(0, ColorExtension::opacity38(_color));
        _shader->setColorAt(1, ColorExtension::opacity10(_color));
        _shaderSize = size;
        _shaderColor = _color;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(fill, *_shader);
    painter.strokePath(line, _strokePaint);
    painter.restore();
}

}  // namespace ostrune
