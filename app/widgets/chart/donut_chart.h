#pragma once

#include <QList>
#include <QWidget>
#include <memory>

#include "common/scheduler.h"
#include "widgets/chart/donut_chart_data.h"
#include "widgets/chart/donut_chart_painter.h"

namespace ostrune {

class AnimationController;

// A ring of segments sized by their values that moves from the previous list to a new one. It
// has no size of its own: the parent sizes it.
class DonutChart final : public QWidget {
    Q_OBJECT
public:
    explicit DonutChart(QList<DonutChartData> data, Duration duration = Duration{300},
                        QWidget* parent = nullptr);
    ~DonutChart() override;

    // A new list (not the same shared list again) runs the transition from the previous list.
    void setData(const QList<DonutChartData>& data);
    const QList<DonutChartData>& data() const { return _data; }
    AnimationController* controller() const { return _controller; }
    const DonutChartPainter& painter() const { return *_painter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildPainter();

    AnimationController* _controller;
    QList<DonutChartData> _data;
    QList<DonutChartData> _oldData;
    std::unique_ptr<DonutChartPainter> _painter;
};

}  // namespace ostrune
