/*
 * Scales a series to the unit square and animates from the last scaled series to the new one.
 * setPoints swaps the series and restarts the controller, whose ticks lead to rebuildPainter;
 * setColor goes there directly, so a colour changes at once without a transition. A new painter
 * replaces the held one, and asks for a repaint, only if it would draw something else.
 */
#include "widgets/chart/line_chart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

LineChart::LineChart(QList<Point> points, QColor color, Duration duration, QWidget* parent)
    : QWidget(parent),
      _controller(new AnimationController(this, duration)),
      _color(color),
      _points(std::move(points)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _currentRenderPoints = renderPoints(_points);
    _previousRenderPoints = _currentRenderPoints;
    connect(_controller, &AnimationController::valueChanged, this, &LineChart::rebuildPainter);
    rebuildPainter();
}

LineChart::~LineChart() = default;

// Each axis is stretched on its own, so the shape survives but the proportions do not: x values
// 10, 20 and 40 become 0, 1/3 and 1.
QList<Point> LineChart::renderPoints(const QList<Point>& points) {
    if (points.isEmpty())
        return {};
    auto [minX, maxX] = std::pair(points.first().x, points.first().x);
    auto [minY, maxY] = std::pair(points.first().y, points.first().y);
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const auto unit = [](double v, double min, double max) {
        const double r = (v - min) / (max - min);
        // With a range of zero, as for a single point or a flat series, the division is 0 / 0,
        // which is NaN. Mapping it to 0 puts a flat series on the base line.
        return std::isnan(r) ? 0.0 : r;
    };
    QList<Point> result;
    result.reserve(points.size());
    for (const Point& p : points)
        result.append({unit(p.x, minX, maxX), unit(p.y, minY, maxY)});
    return result;
}

void LineChart::setPoints(const QList<Point>& points) {
    if (points.isSharedWith(_points))
        return;
    _points = points;
    // Must run before _currentRenderPoints is overwritten. A change mid-way therefore starts from
    // the series that was being moved to, not from the shape on screen.
    _previousRenderPoints = _currentRenderPoints;
    _currentRenderPoints = renderPoints(_points);
    _controller->forward(0.0);
    rebuildPainter();
}

void LineChart::setColor(const QColor& color) {
    if (color == _color)
        return;
    _color = color;
    rebuildPainter();
}

void LineChart::rebuildPainter() {
    // The easing is applied here, so the painter gets an eased progress and interpolates in a
    // straight line.
    auto next = std::make_unique<LineChartPainter>(
        _previousRenderPoints, _currentRenderPoints,
        Curves::easeOutCubic()->transform(_controller->value()), _color);
    if (!_painter || next->shouldRepaint(*_painter)) {
        _painter = std::move(next);
        update();
    }
}

void LineChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    _painter->paint(p, size());
}

}  // namespace ostrune
