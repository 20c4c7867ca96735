/*
 * Paints a horizontal slider by hand and turns mouse and key input into a value between kMin and
 * kMax. Input goes through moveTo, which clamps, repaints and tells the listener; setValue does
 * the same for the program but stays silent. handleX and valueAt map between value and position in
 * opposite directions. The picture depends on value, press, focus and enabled state, so code that
 * changes one of these must also ask for a repaint.
 */
#include "views/theme/text_scale_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "theme/app_theme.h"

namespace ostrune {

namespace {

// (1.4 - 0.8) / 20 = 0.03, so one key press takes 1.00 to 1.03.
constexpr double kKeyStep = (TextScaleSlider::kMax - TextScaleSlider::kMin) / 20;
constexpr double kStopDot = 4;

QColor disabledOf(QRgb colour, double opacity) {
    QColor c = QColor::fromRgba(colour);
    c.setAlphaF(opacity);
    return c;
}

}  // namespace

TextScaleSlider::TextScaleSlider(double value, QWidget* parent)
    : QWidget(parent), _value(std::clamp(value, kMin, kMax)) {
    setObjectName(QStringLiteral("TextScaleSlider"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHandleHeight);
    // paintEvent reads the colours afresh, so a theme change needs no more than a repaint.
    AppTheme::dependOn(this, [this] { update(); });
}

void TextScaleSlider::setValue(double value) {
    const double next = std::clamp(value, kMin, kMax);
    // The theme page feeds stored values back here, so a value the user has just set ends at this
    // test.
    if (next == _value)
        return;
    _value = next;
    update();
}

double TextScaleSlider::handleX() const {
    // At a width of 216 the handle's centre can travel 200, and the value 1.1 lies at 8 + 200 *
    // 0.3 / 0.6 = 108.
    const double span = width() - 2.0 * kInset;
    return kInset + span * (_value - kMin) / (kMax - kMin);
}

double TextScaleSlider::valueAt(double x) const {
    // Without the lower bound, a widget no wider than its two insets would divide by zero or run
    // backwards. At a width of 216, x = 108 gives 0.8 + 100 / 200 * 0.6 = 1.1 again.
    const double span = std::max(1.0, width() - 2.0 * kInset);
    return std::clamp(kMin + (x - kInset) / span * (kMax - kMin), kMin, kMax);
}

int TextScaleSlider::handleWidth() const {
    return _pressed || hasFocus() ? kPressedHandleWidth : kHandleWidth;
}

void TextScaleSlider::moveTo(double value) {
    const double next = std::clamp(value, kMin, kMax);
    if (next == _value)
        return;
    // Set before the callback, so that a listener that reads value() or calls setValue meets the
    // new number.
    _value = next;
    update();
    if (_onChanged)
        _onChanged(_value);
}

void TextScaleSlider::paintEvent(QPaintEvent*) {
    const ColorRoles& roles = AppTheme::of(this).colorScheme.roles;
    const bool enabled = isEnabled();
    const QColor active =
        enabled ? QColor::fromRgba(roles.primary) : disabledOf(roles.onSurface, 0.38);
    const QColor inactive =
        enabled ? QColor::fromRgba(roles.secondaryContainer) : disabledOf(roles.onSurface, 0.12);
    const QColor stop =
        enabled ? QColor::fromRgba(roles.primary) : disabledOf(roles.onSurface, 0.38);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double centreY = height() / 2.0;
    const double top = centreY - kTrackHeight / 2.0;
    const double x = handleX();
    const double half = handleWidth() / 2.0;
    const double radius = kTrackHeight / 2.0;
    // The outer ends are round, the ends at the gap nearly square.
    auto segment = [&](double left, double right, bool roundLeft, bool roundRight,
                       const QColor& colour) {
        // A sliver next to the handle at either end is left out.
        if (right - left < kTrackHeight / 2.0)
            return;
        const QRectF rect(left, top, right - left, kTrackHeight);
        // A short segment cannot hold the full radius of 8: one 10 wide gets 5.
        const double r = std::min(radius, rect.width() / 2);
        QPainterPath path;
        path.addRoundedRect(rect, r, r);
        const double mid = rect.center().x();
        // Laying a half with corners of 2 over the rounded shape squares off that end and leaves
        // the other round.
        if (!roundLeft) {
            QPainterPath flat;
            flat.addRoundedRect(QRectF(left, top, mid - left, kTrackHeight), 2, 2);
            path = path.united(flat);
        }
        if (!roundRight) {
            QPainterPath flat;
            flat.addRoundedRect(QRectF(mid, top, right - mid, kTrackHeight), 2, 2);
            path = path.united(flat);
        }
        painter.fillPath(path, colour);
    };
    const double trackLeft = 0;
    const double trackRight = width();
    // With a width of 216, the value 1.1 and a handle 4 wide, the active part runs from 0 to 100
    // and the inactive one from 116 to 216. At kMin the active part would end at 0 and is left
    // out.
    segment(trackLeft, x - half - kGap, true, false, active);
    segment(x + half + kGap, trackRight, false, true, inactive);
    // The stop dot at the inactive end, hidden under the handle at the top of the range.
    if (trackRight - radius > x + half + kGap + kStopDot) {
        painter.setBrush(stop);
        painter.drawEllipse(QPointF(trackRight - radius, centreY), kStopDot / 2, kStopDot / 2);
    }
    painter.fillRect(QRectF(x - half, centreY - kHandleHeight / 2.0, 2 * half, kHandleHeight),
                     active);
}

void TextScaleSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _pressed = true;
    setFocus(Qt::MouseFocusReason);
    moveTo(valueAt(event->position().x()));
    // moveTo repaints only for a new value, but a press that leaves the value alone still narrows
    // the handle.
    update();
}

void TextScaleSlider::mouseMoveEvent(QMouseEvent* event) {
    // A drag may leave the widget; valueAt clamps, so the value then rests at kMin or kMax.
    if (_pressed)
        moveTo(valueAt(event->position().x()));
}

void TextScaleSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed)
        return QWidget::mouseReleaseEvent(event);
    _pressed = false;
    update();
}

void TextScaleSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            moveTo(_value - kKeyStep);
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            moveTo(_value + kKeyStep);
            break;
        case Qt::Key_Home:
            moveTo(kMin);
            break;
        case Qt::Key_End:
            moveTo(kMax);
            break;
        default:
            // The base class leaves the event unaccepted, so keys not used here can go on to the
            // parent.
            QWidget::keyPressEvent(event);
    }
}

void TextScaleSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TextScaleSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TextScaleSlider::changeEvent(QEvent* event) {
    // A disabled widget gets no mouse release, so a drag under way has to end here, or the handle
    // would still count as pressed once enabled again.
    if (event->type() == QEvent::EnabledChange)
        _pressed = false;
    QWidget::changeEvent(event);
    update();
}

}  // namespace ostrune
