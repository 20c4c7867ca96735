/*
 * Paints a round check badge whose two colours follow the theme and the card around it. retarget
 * keeps a start and an end for each colour and runs the controller from 0 to 1, while circleColor
 * and checkColor mix the two at its current value. Each value change repaints. At rest the
 * controller stands at 1, so the end colours show.
 */
#include "widgets/card/select_icon.h"

#include <QPainter>

#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "widgets/card/common_card.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

}  // namespace

SelectIcon::SelectIcon(QWidget* parent)
    : QWidget(parent),
      _controller(new AnimationController(this, std::chrono::milliseconds(200), {}, 1.0)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Lets clicks through to the card underneath, which the badge would otherwise block where it
    // covers it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_controller, &AnimationController::valueChanged, this, [this] { update(); });
    retarget(false);
}

QColor SelectIcon::circleColor() const {
    return lerpColor(_circleFrom, _circleTo, _controller->value());
}

QColor SelectIcon::checkColor() const {
    return lerpColor(_checkFrom, _checkTo, _controller->value());
}

QSize SelectIcon::sizeHint() const {
    // 16 for the check plus 4 on both sides makes 24.
    const int side = int(kCheckSize + 2 * kPadding);
    return {side, side};
}

void SelectIcon::retarget(bool animate) {
    const QColor circle = AppTheme::of(this).colorScheme.color(&ColorRoles::inversePrimary);
    const CommonCardContentStyle* card = CommonCardContentStyle::of(this);
    const QColor check =
        card ? card->iconColor : AppTheme::of(this).colorScheme.color(&ColorRoles::onSurface);
    // Unchanged targets leave a running animation alone. In the constructor's call the stored
    // targets are still invalid colours, so it gets past this check.
    if (circle == _circleTo && check == _checkTo)
        return;
    // The starts must be read before the ends are overwritten, since the mix depends on both. A
    // change that arrives halfway through an animation then sets out from the colour on screen,
    // without a jump.
    _circleFrom = animate ? circleColor() : circle;
    _checkFrom = animate ? checkColor() : check;
    _circleTo = circle;
    _checkTo = check;
    if (animate)
        _controller->forward(0.0);
    else
        _controller->setValue(1.0);
    update();
}

void SelectIcon::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_listening)
        return;
    _listening = true;
    AppTheme::dependOn(this, [this] { retarget(true); });
    CommonCardContentStyle::dependOn(this, this, [this] { retarget(true); });
    // The first show snaps to the colours found around the badge, which may differ from those at
    // construction; later changes animate.
    retarget(false);
}

void SelectIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = kCheckSize + 2 * kPadding;
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor());
    painter.drawEllipse(circle);
    MaterialIcon::paint(painter, circle.adjusted(kPadding, kPadding, -kPadding, -kPadding),
                        QStringLiteral("check"), kCheckSize, checkColor());
}

}  // namespace ostrune
