/*
 * Paints a coloured title strip and turns left-button presses and double clicks into calls on the
 * window control. The fill is a blend of _from and _to at the animation's current value, and a
 * change of that value asks for a repaint. Both colours are set only in followTheme, which can be
 * called at any time: it registers with the theme if that has not worked yet and returns early
 * when the target colour is the same.
 */
#include "widgets/window/window_header.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/window_control.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/motion/tween.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

WindowHeader::WindowHeader(WindowControl& control, QWidget* parent)
    : QWidget(parent), _control(control) {
    setFixedHeight(kHeaderHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _colorAnimation = new AnimationController(this, std::chrono::milliseconds(200), {}, 1.0);
    connect(_colorAnimation, &AnimationController::valueChanged, this, [this] { update(); });
    _isMaximized = _control.isMaximized();
    followTheme();
}

QColor WindowHeader::targetColor() const {
    // An invalid colour stands for "no theme found", which followTheme and surfaceColor test for.
    const AppTheme* theme = AppTheme::maybeOf(this);
    if (!theme)
        return QColor();
    QColor color = QColor::fromRgb(theme->colorScheme.roles.secondary);
    // An alpha of 38 out of 255 is about 15% opacity, so what lies behind the strip shows through.
    color.setAlpha(kSurfaceAlpha);
    return color;
}

QColor WindowHeader::surfaceColor() const {
    if (!_to.isValid())
        return QColor(Qt::transparent);
    return lerpValue(_from, _to, _colorAnimation->value());
}

void WindowHeader::followTheme() {
    // The flag stays false while no theme can be reached, so a later call tries again; once it is
    // true, no second listener is added.
    if (!_listening)
        _listening = AppTheme::dependOn(this, [this] { followTheme(); });
    const QColor next = targetColor();
    // Without a theme the last colours stay, and an equal target must not restart the animation.
    if (!next.isValid() || next == _to)
        return;
    if (!_to.isValid()) {
        // The first theme shows at once; only later changes animate.
        _from = _to = next;
    } else {
        // Starts from the colour now on screen, so a theme change halfway through a blend does not
        // jump. This has to come before _to is overwritten, because surfaceColor reads it.
        _from = surfaceColor();
        _to = next;
        _colorAnimation->forward(0.0);
    }
    update();
}

bool WindowHeader::event(QEvent* event) {
    // The theme above may only be reachable once the header sits in its window.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        followTheme();
    return QWidget::event(event);
}

void WindowHeader::paintEvent(QPaintEvent*) {
    // Made before it joined its window, the header may not have found the theme yet.
    if (!_listening || !_to.isValid())
        followTheme();
    QPainter painter(this);
    painter.fillRect(rect(), surfaceColor());
    if (const AppTheme* theme = AppTheme::maybeOf(this))
        painter.setPen(QColor::fromRgb(theme->colorScheme.roles.onSurface));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Ostrune"));
}

void WindowHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        _control.startDragging();
    QWidget::mousePressEvent(event);
}

void WindowHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (_control.isMaximized())
        _control.unmaximize();
    else
        _control.maximize();
    // Read back from the control instead of being flipped, so the field holds what the control
    // reports after the call.
    _isMaximized = _control.isMaximized();
    followTheme();
}

}  // namespace ostrune
