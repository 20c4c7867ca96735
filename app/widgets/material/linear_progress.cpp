/*
 * Fills a track, then either one bar for a known value or two moving segments. The segments are
 * computed purely from the controller's cycle value, so a tick needs only a repaint. As the cycle
 * matters only without a value and on screen, value changes and show or hide events all go through
 * updateRunning to start or stop it.
 */
#include "widgets/material/linear_progress.h"

#include <QPainter>

#include "widgets/material/material_colors.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

constexpr Duration kLinearCycle{1800};

// Where a segment's edge is at cycle time t, as a share of the width.
double segmentEdge(double t, double begin, double end, const CurvePtr& curve) {
    return Interval(begin, end, curve).transform(t);
}

}  // namespace

LinearProgress::LinearProgress(QWidget* parent)
    : QWidget(parent), _cycle(new AnimationController(this, kLinearCycle)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_cycle, &AnimationController::valueChanged, this, [this] { update(); });
    updateRunning();
}

void LinearProgress::setValue(std::optional<double> value) {
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    _value = value;
    updateRunning();
    update();
}

void LinearProgress::setTrackColor(std::optional<QColor> colour) {
    _trackColour = colour;
    update();
}

void LinearProgress::setMinHeight(int height) {
    // At least 1, so that the bar cannot collapse in a layout.
    _height = std::max(1, height);
    updateGeometry();
}

QSize LinearProgress::sizeHint() const {
    return {120, _height};
}

void LinearProgress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateRunning();
}

void LinearProgress::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateRunning();
}

void LinearProgress::updateRunning() {
    const bool run = !_value && isVisible();
    // A cycle already running is left alone, so clearing the value twice does not make the
    // segments jump.
    if (run && !_cycle->isAnimating())
        _cycle->repeat();
    else if (!run)
        _cycle->stop();
}

void LinearProgress::paintEvent(QPaintEvent*) {
    const ColorRoles& roles = materialRoles(this);
    QPainter p(this);
    p.setPen(Qt::NoPen);
    const QRectF r(rect());
    p.fillRect(r, _trackColour.value_or(roleColor(roles.surfaceContainerHighest)));
    const QColor bar = roleColor(roles.primary);
    if (_value) {
        // A value of 0.25 on a track 200 wide fills the left 50.
        p.fillRect(QRectF(r.left(), r.top(), r.width() * *_value, r.height()), bar);
        return;
    }
    // Two segments chase each other across the track, each with its own easing of its ends.
    const double t = _cycle->value();
    const double w = r.width();
    // Each head starts and ends before its tail, so widths never go negative. The first segment
    // lives from 0 to 0.6 and the second from 0.55 to 1, overlapping briefly. At t = 0 and t = 1
    // both have no width, which hides the wrap to the next cycle.
    const double head1 = segmentEdge(t, 0.0, 0.4, Curves::fastOutSlowIn());
    const double tail1 = segmentEdge(t, 0.1, 0.6, Curves::fastOutSlowIn());
    const double head2 = segmentEdge(t, 0.55, 0.9, Curves::fastOutSlowIn());
    const double tail2 = segmentEdge(t, 0.65, 1.0, Curves::fastOutSlowIn());
    p.fillRect(QRectF(r.left() + tail1 * w, r.top(), (head1 - tail1) * w, r.height()), bar);
    p.fillRect(QRectF(r.left() + tail2 * w, r.top(), (head2 - tail2) * w, r.height()), bar);
}

}  // namespace ostrune
