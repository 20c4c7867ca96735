#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <memory>

#include "common/scheduler.h"
#include "widgets/chart/line_chart_painter.h"
#include "widgets/chart/point.h"

namespace ostrune {

class AnimationController;

// A series as a smooth line over a gradient fill, without axes, moving from the previous series
// to a new one. A new list (not the same shared list again) is new data; callers hand a new
// list whenever the data change. It fills the box its parent gives it.
class LineChart final : public QWidget {
    Q_OBJECT
public:
    LineChart(QList<Point> points, QColor color, Duration duration, QWidget* parent = nullptr);
    ~LineChart() override;

    void setPoints(const QList<Point>& points);
    void setColor(const QColor& color);
    const QList<Point>& points() const { return _points; }
    AnimationController* controller() const { return _controller; }
    const LineChartPainter& painter() const { return *_painter; }

    // Both axes mapped to 0..1; a range of zero maps to 0.
    static QList<Point> renderPoints(const QList<Point>& points);

    QSize sizeHint() const override { return {200, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildPainter();

    AnimationController* _controller;
    QColor _color;
    QList<Point> _points;
    QList<Point> _previousRenderPoints;
    QList<Point> _currentRenderPoints;
    std::unique_ptr<LineChartPainter> _painter;
};

}  // namespace ostrune
