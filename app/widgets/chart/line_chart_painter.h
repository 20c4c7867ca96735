#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QSizeF>
#include <optional>

#include "widgets/chart/point.h"

class QPainter;

namespace ostrune {

// Draws one frame of the line chart: the line through the points interpolated between the
// previous and the current series, over a gradient fill. Points are normalised to 0..1.
class LineChartPainter {
public:
    static constexpr double kStrokeWidth = 2;
    // The line keeps to the upper 70 % of the box; the fill reaches 4 below it.
    static constexpr double kLineHeightShare = 0.7;
    static constexpr double kFillOverhang = 4;

    LineChartPainter(QList<Point> previous, QList<Point> current, double progress, QColor color);

    void paint(QPainter& painter, QSizeF size);
    // Repaint when the progress or the colour differs, or either series is another list.
    bool shouldRepaint(const LineChartPainter& old) const;

    const QList<Point>& previous() const { return _previous; }
    const QList<Point>& current() const { return _current; }
    double progress() const { return _progress; }

    // Each current point from its previous one at t; points with no previous one stand still.
    static QList<Point> interpolatePoints(const QList<Point>& previous, const QList<Point>& current,
                                          double t);
    // A smooth line through the midpoints between points, in a box of w by h, y = 1 on top.
    static QPainterPath path(const QList<Point>& points, double w, double h);

private:
    QList<Point> _previous;
    QList<Point> _current;
    double _progress;
    QColor _color;
    QPen _strokePaint;
    // The gradient of the last paint, kept while size and colour stay.
    std::optional<QLinearGradient> _shader;
    QSizeF _shaderSize;
    QColor _shaderColor;
};

}  // namespace ostrune
