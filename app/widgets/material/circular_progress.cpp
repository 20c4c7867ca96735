/*
 * Draws a progress ring and drives its spinner from a repeating controller. Each controller tick
 * only asks for a repaint; paintEvent then turns the current cycle value into an arc. The
 * controller runs only while there is no value and the widget is visible, and updateRunning is
 * called wherever either condition can change.
 */
#include "widgets/material/circular_progress.h"

#include <QPainter>

#include "widgets/material/material_colors.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

constexpr Duration kCircularCycle{1333};

}  // namespace

CircularProgress::CircularProgress(QWidget* parent)
    : QWidget(parent), _cycle(new AnimationController(this, kCircularCycle)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(_cycle, &AnimationController::valueChanged, this, [this] { update(); });
    updateRunning();
}

void CircularProgress::setValue(std::optional<double> value) {
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    _value = value;
    updateRunning();
    update();
}

void CircularProgress::setDiameter(int diameter) {
    // The floor of 4 keeps a zero or negative diameter from giving an empty size hint.
    _diameter = std::max(4, diameter);
    updateGeometry();
    update();
}

void CircularProgress::setStrokeWidth(double width) {
    _stroke = std::max(1.0, width);
    update();
}

void CircularProgress::setColor(std::optional<QColor> colour) {
    _colour = colour;
    update();
}

QSize CircularProgress::sizeHint() const {
    return {_diameter, _diameter};
}

void CircularProgress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateRunning();
}

void CircularProgress::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateRunning();
}

// The isAnimating check lets repeated calls leave a running cycle alone instead of restarting it.
void CircularProgress::updateRunning() {
    const bool run = !_value && isVisible();
    if (run && !_cycle->isAnimating())
        _cycle->repeat();
    else if (!run)
        _cycle->stop();
}

void CircularProgress::paintEvent(QPaintEvent*) {
    const ColorRoles& roles = materialRoles(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // The pen straddles its path, so the ring is inset by half the stroke: a side of 40 with
    // stroke 4 gives a 36 square starting at 2.
    const QRectF ring((width() - side) / 2 + _stroke / 2, (height() - side) / 2 + _stroke / 2,
                      side - _stroke, side - _stroke);
    QPen pen(_colour.value_or(roleColor(roles.primary)), _stroke, Qt::SolidLine, Qt::FlatCap);
    p.setBrush(Qt::NoBrush);
    if (_value) {
        // The rest of the ring shows as the track.
        p.setPen(QPen(roleColor(roles.surfaceContainerHighest), _stroke));
        p.drawEllipse(ring);
        p.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 90 * 16 and sweeping negative fills clockwise from the top: 0.25 sweeps -1440, a quarter
        // turn.
        p.drawArc(ring, 90 * 16, -static_cast<int>(*_value * 360 * 16));
        return;
    }
    // The full square is passed, not ring, because the callee insets by the stroke itself.
    paintIndeterminate(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                       _cycle->value(), _stroke, pen.color());
}

void CircularProgress::paintIndeterminate(QPainter& painter, const QRectF& square, double phase,
                                          double strokeWidth, const QColor& colour) {
    // The head runs ahead in the first half, the tail catches up in the second; the whole
    // arc turns meanwhile.
    const double t = phase;
    const double head = Interval(0.0, 0.5, Curves::fastOutSlowIn()).transform(t) * 0.75;
    const double tail = Interval(0.5, 1.0, Curves::fastOutSlowIn()).transform(t) * 0.75;
    // Head and tail meet at both ends of the cycle; the minimum of 0.02 turn, about 7 degrees,
    // keeps the arc from vanishing.
    const double sweep = std::max(0.02, head - tail);
    // In turns, 0.25 is the top. At t = 0.5 the tail is still 0, so the arc starts at -0.25, the
    // bottom, and sweeps 0.75 clockwise.
    const double start = 0.25 - t * 1.0 - tail;
    const QRectF ring =
        square.adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    // The painter belongs to the caller, so its pen, brush and hints are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, strokeWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(ring, static_cast<int>(start * 360 * 16), -static_cast<int>(sweep * 360 * 16));
    painter.restore();
}

}  // namespace ostrune
