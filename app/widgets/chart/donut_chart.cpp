/*
 * Controller ticks and new lists both go through rebuildPainter, which makes a painter for the
 * current lists and progress and swaps it in, with a repaint, only when it differs from the one
 * held. paintEvent just hands the held painter the widget's size.
 */
#include "widgets/chart/donut_chart.h"

#include <QPainter>

#include "widgets/motion/animation_controller.h"

namespace ostrune {

// _oldData copies _data, so _data must be declared first. With both lists alike, progress moves
// nothing until the first setData.
DonutChart::DonutChart(QList<DonutChartData> data, Duration duration, QWidget* parent)
    : QWidget(parent),
      _controller(new AnimationController(this, duration)),
      _data(std::move(data)),
      _oldData(_data) {
    connect(_controller, &AnimationController::valueChanged, this, &DonutChart::rebuildPainter);
    rebuildPainter();
}

DonutChart::~DonutChart() = default;

void DonutChart::setData(const QList<DonutChartData>& data) {
    if (data.isSharedWith(_data))
        return;
    // A change mid-way starts again from the previous list, not from what is on screen.
    _oldData = _data;
    _data = data;
    _controller->forward(0.0);
    rebuildPainter();
}

void DonutChart::rebuildPainter() {
    auto next = std::make_unique<DonutChartPainter>(_oldData, _data, _controller->value());
    if (!_painter || next->shouldRepaint(*_painter)) {
        _painter = std::move(next);
        update();
    }
}

void DonutChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    _painter->paint(p, size());
}

}  // namespace ostrune
