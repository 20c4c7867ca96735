/*
 * Combines a slide with two fades for one page, all driven by the same pair of route animations.
 * setAnimations wires them up and must run before the fades have an effect; pageTransform then
 * multiplies their opacity into the slide's transform.
 */
#include "views/overwrite/sheet/fade_and_slide_transition.h"

#include "theme/motion/curves.h"

namespace ostrune {

FadeAndSlideTransition::FadeAndSlideTransition(CurvePtr curve) : _curve(std::move(curve)) {}

FadeAndSlideTransition::~FadeAndSlideTransition() = default;

void FadeAndSlideTransition::setAnimations(Animation& primary, Animation& secondary) {
    if (_primary == &primary && _secondary == &secondary)
        return;
    _primary = &primary;
    _secondary = &secondary;
    // The fades are built on the old shaped animations, so they are dropped first. The new shaped
    // ones wait in locals until the slide has switched over, and only then replace the old.
    _fadeIn.reset();
    _fadeOut.reset();
    std::unique_ptr<CurvedAnimation> shapedPrimary;
    std::unique_ptr<CurvedAnimation> shapedSecondary;
    Animation* entering = &primary;
    Animation* covering = &secondary;
    if (_curve) {
        shapedPrimary = std::make_unique<CurvedAnimation>(primary, _curve);
        shapedSecondary = std::make_unique<CurvedAnimation>(secondary, _curve);
        entering = shapedPrimary.get();
        covering = shapedSecondary.get();
    }
    // The slide lets go of the old shaped animations before they go.
    _slide.setAnimations(*entering, *covering);
    _shapedPrimary = std::move(shapedPrimary);
    _shapedSecondary = std::move(shapedSecondary);
    _fadeIn = std::make_unique<CurvedAnimation>(*entering, Curves::easeInExpo());
    _fadeOut = std::make_unique<CurvedAnimation>(*covering, Curves::easeOutExpo());
}

double FadeAndSlideTransition::opacity() const {
    if (!_fadeIn || !_fadeOut)
        return 1.0;
    // With the fade-in at 0.8 and the fade-out at 0.25 the page gets 0.8 * 0.75 = 0.6.
    return _fadeIn->value() * (1.0 - _fadeOut->value());
}

SnapshotTransform FadeAndSlideTransition::pageTransform(Qt::LayoutDirection direction) const {
    SnapshotTransform transform = _slide.pageTransform(direction);
    transform.opacity *= opacity();
    return transform;
}

void FadeAndSlideTransition::paintUnder(QPainter& painter, const QRectF& pageRect,
                                        Qt::LayoutDirection direction, const QWidget* view) const {
    _slide.paintUnder(painter, pageRect, direction, view);
}

// Returns a new object per call, since each one holds the state of a single animation pair.
std::unique_ptr<PageTransitionBuilder> fadeAndSlideTransition(CurvePtr curve) {
    return std::make_unique<FadeAndSlideTransition>(std::move(curve));
}

}  // namespace ostrune
