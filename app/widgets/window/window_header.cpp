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
    const AppTheme* theme = AppTheme::maybeOf(this);
    if (!theme)
        return QColor(Qt::transparent);
    QColor color = QColor::fromRgb(theme->colorScheme.roles.secondary);
    color.setAlpha(kSurfaceAlpha);
    return color;
}

QColor WindowHeader::surfaceColor() const {
    return lerpValue(_from, _to, _colorAnimation->value());
}

void WindowHeader::followTheme() {
    const QColor next = targetColor();
    if (!_to.isValid()) {
        _from = _to = next;
    } else if (next != _to) {
        _from = surfaceColor();
        _to = next;
        _colorAnimation->forward(0.0);
    }
    if (!_listening && parentWidget())
        _listening = AppTheme::dependOn(this, [this] { followTheme(); });
    update();
}

void WindowHeader::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        followTheme();
    QWidget::changeEvent(event);
}

void WindowHeader::paintEvent(QPaintEvent*) {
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
    _isMaximized = _control.isMaximized();
}

}  // namespace ostrune
