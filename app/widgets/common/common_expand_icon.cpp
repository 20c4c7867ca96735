/*
 * Draws a chevron whose rotation follows an animation controller: setExpanded picks the direction,
 * value changes ask for a repaint, and painting reads the turn back from the controller.
 */
#include "widgets/common/common_expand_icon.h"

#include <QPainter>

#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

// The controller starts at the end that matches expanded, so an icon created expanded is drawn
// turned without animating.
CommonExpandIcon::CommonExpandIcon(bool expanded, QWidget* parent)
    : QWidget(parent),
      _expanded(expanded),
      _animationController(
          new AnimationController(this, std::chrono::milliseconds(200), {}, expanded ? 1.0 : 0.0)) {
    connect(_animationController, &AnimationController::valueChanged, this, [this] { update(); });
}

void CommonExpandIcon::setExpanded(bool expanded) {
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    if (_expanded)
        _animationController->forward();
    else
        _animationController->reverse();
}

// A controller value of 1 gives 0.5 turns, which paintEvent multiplies by 360 to get 180 degrees.
double CommonExpandIcon::iconTurns() const {
    return 0.5 * Curves::fastOutSlowIn()->transform(_animationController->value());
}

bool CommonExpandIcon::isAnimating() const {
    return _animationController->isAnimating();
}

void CommonExpandIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // QPainter rotates about its origin, so the origin moves to the middle first and back
    // afterwards.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(iconTurns() * 360);
    painter.translate(-width() / 2.0, -height() / 2.0);
    MaterialIcon::paint(painter, rect(), QStringLiteral("expand_more"), 24,
                        AppTheme::of(this).colorScheme.color(&ColorRoles::onSurfaceVariant));
}

}  // namespace ostrune
