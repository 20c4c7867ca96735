/*
 * Turns two route animations into what is drawn for a sliding page. setAnimations wraps them in
 * curves, and each paint then samples the curved values: pageTransform adds the page's own entry
 * slide to the shift caused by a page above it, and paintUnder chooses a shadow decoration and
 * draws it beside the page. Nothing is cached between samples, so a result reflects the animations
 * as they stand at the call.
 */
#include "widgets/navigation/common_page_transition.h"

#include <QPainter>
#include <cmath>

#include "theme/motion/curves.h"

namespace ostrune {

void CommonEdgeShadowPainter::paint(QPainter& painter, const QRectF& page,
                                    Qt::LayoutDirection direction) const {
    const QList<QColor>& colors = _decoration.colors;
    // One colour would make the band width below a division by zero; the empty list of noShadow()
    // also ends here.
    if (colors.size() < 2)
        return;
    const double shadowWidth = 0.05 * page.width();
    const double start = direction == Qt::RightToLeft ? page.right() : page.left();
    const double sign = direction == Qt::RightToLeft ? 1.0 : -1.0;
    const double bandWidth = shadowWidth / static_cast<double>(colors.size() - 1);
    // Solid one-pixel columns: cheaper to draw every frame than a gradient shader.
    int band = 0;
    // Neighbouring colours share a band and blend across it. With a 400 px page and three colours
    // the shadow is 20 px wide and each band 10 px, so column 15 falls in band 1 with t = 0.5,
    // halfway between the second and third colours.
    for (int dx = 0; dx < shadowWidth; ++dx) {
        const int bandOfColumn = static_cast<int>(dx / bandWidth);
        if (bandOfColumn != band)
            band = bandOfColumn;
        const double t = std::fmod(dx, bandWidth) / bandWidth;
        const QColor colour =
            lerpValue(colors[band], colors[std::min<qsizetype>(band + 1, colors.size() - 1)], t);
        painter.fillRect(QRectF(start + sign * dx - 1.0, page.top(), 1.0, page.height()), colour);
    }
}

const Tween<QPointF>& CommonPageTransition::_kRightMiddleTween() {
    static const Tween<QPointF> tween(QPointF(1.0, 0.0), QPointF(0.0, 0.0));
    return tween;
}

const Tween<QPointF>& CommonPageTransition::_kMiddleLeftTween() {
    static const Tween<QPointF> tween(QPointF(0.0, 0.0), QPointF(-1.0 / 3.0, 0.0));
    return tween;
}

// Static because CommonEdgeShadowPainter keeps a reference to its decoration, not a copy.
const CommonEdgeShadowDecoration& CommonPageTransition::noShadow() {
    static const CommonEdgeShadowDecoration decoration;
    return decoration;
}

const CommonEdgeShadowDecoration& CommonPageTransition::edgeShadow() {
    static const CommonEdgeShadowDecoration decoration{
        {QColor::fromRgba(0x04000000), QColor::fromRgba(0x00000000)}};
    return decoration;
}

CommonPageTransition::CommonPageTransition() = default;

CommonPageTransition::~CommonPageTransition() {
    releaseAnimations();
}

void CommonPageTransition::releaseAnimations() {
    _primaryPosition.reset();
    _secondaryPosition.reset();
    _primaryShadow.reset();
}

// Must run before the transform or the shadow is asked for: the getters below dereference the
// curved animations without a null check. The same pair again keeps the existing objects.
void CommonPageTransition::setAnimations(Animation& primary, Animation& secondary) {
    if (_primary == &primary && _secondary == &secondary)
        return;
    releaseAnimations();
    _primary = &primary;
    _secondary = &secondary;
    _primaryPosition = std::make_unique<CurvedAnimation>(
        primary, Curves::fastEaseInToSlowEaseOut(),
        std::make_shared<FlippedCurve>(Curves::fastEaseInToSlowEaseOut()));
    _secondaryPosition = std::make_unique<CurvedAnimation>(secondary, Curves::linearToEaseOut(),
                                                           Curves::easeInToLinear());
    _primaryShadow = std::make_unique<CurvedAnimation>(primary, Curves::linearToEaseOut());
}

QPointF CommonPageTransition::_primaryPositionAnimation() const {
    return _kRightMiddleTween().transform(_primaryPosition->value());
}

QPointF CommonPageTransition::_secondaryPositionAnimation() const {
    return _kMiddleLeftTween().transform(_secondaryPosition->value());
}

const CommonEdgeShadowDecoration& CommonPageTransition::_primaryShadowAnimation() const {
    // The decorations do not blend: none below the midpoint, all of it from there.
    return _primaryShadow->value() < 0.5 ? noShadow() : edgeShadow();
}

SnapshotTransform CommonPageTransition::pageTransform(Qt::LayoutDirection direction) const {
    const double sign = direction == Qt::RightToLeft ? -1.0 : 1.0;
    // The slides are summed in left-to-right terms and only x is mirrored afterwards. A sum of
    // -1/3 becomes +1/3 in right-to-left, which moves a 300 px wide page 100 px to the right.
    const QPointF offset = _primaryPositionAnimation() + _secondaryPositionAnimation();
    SnapshotTransform transform;
    transform.fractionalTranslation = QPointF(sign * offset.x(), offset.y());
    return transform;
}

void CommonPageTransition::paintUnder(QPainter& painter, const QRectF& pageRect,
                                      Qt::LayoutDirection direction, const QWidget*) const {
    CommonEdgeShadowPainter(_primaryShadowAnimation()).paint(painter, pageRect, direction);
}

}  // namespace ostrune
