/*
 * Supplies the looks of four content switches: each class hands AnimatedSwitcher its duration,
 * curves and alignment and maps the eased value to a transform. Three use one mapping both ways,
 * while FadeThroughBox leaves through an exit of its own.
 */
#include "widgets/motion/fade_boxes.h"

#include "theme/motion/curves.h"
#include "theme/motion/tween.h"

namespace ostrune {

FadeBox::FadeBox(QWidget* parent)
    : AnimatedSwitcher(kSwitchDuration, Curves::easeOut(), Curves::easeIn(), Qt::AlignCenter,
                       parent) {}

SnapshotTransform FadeBox::transitionAt(double t) const {
    return {.opacity = t};
}

FadeScaleBox::FadeScaleBox(QWidget* parent)
    : AnimatedSwitcher(kSwitchDuration, Curves::easeInBack(), Curves::easeOutBack(),
                       Qt::AlignRight | Qt::AlignVCenter, parent) {}

SnapshotTransform FadeScaleBox::transitionAt(double t) const {
    // Back curves leave the range 0 to 1: at t = -0.1 the scale is 0.4 - 0.06 = 0.34 and the
    // opacity -0.1, which applyTransition() clamps to 0.
    return {.scale = lerpValue(0.4, 1.0, t), .opacity = t};
}

FadeRotationScaleBox::FadeRotationScaleBox(Qt::Alignment alignment, QWidget* parent)
    : AnimatedSwitcher(kSwitchDuration, Curves::easeOutBack(), Curves::easeInBack(), alignment,
                       parent) {}

SnapshotTransform FadeRotationScaleBox::transitionAt(double t) const {
    return {.scale = t, .turns = lerpValue(0.8, 1.0, t), .opacity = lerpValue(0.6, 1.0, t)};
}

namespace {

const Interval& fadeThroughIn() {
    // Starts where fadeThroughOut() ends: in a 300 ms switch the old child is gone at 105 ms, just
    // as the new one begins to show.
    static const Interval curve(0.35, 1.0, Curves::fastOutSlowIn());
    return curve;
}

const Interval& fadeThroughOut() {
    static const Interval curve(0.0, 0.35, Curves::fastOutSlowIn());
    return curve;
}

}  // namespace

// Linear, because the intervals carry the easing; another curve here would ease twice.
FadeThroughBox::FadeThroughBox(Qt::Alignment alignment, QWidget* parent)
    : AnimatedSwitcher(kSwitchDuration, Curves::linear(), Curves::linear(), alignment, parent) {}

SnapshotTransform FadeThroughBox::enterTransform(double t) {
    const double p = fadeThroughIn().transform(t);
    return {.scale = lerpValue(0.92, 1.0, p), .opacity = p};
}

SnapshotTransform FadeThroughBox::exitTransform(double e) {
    return {.opacity = 1.0 - fadeThroughOut().transform(e)};
}

SnapshotTransform FadeThroughBox::transitionAt(double t) const {
    return enterTransform(t);
}

SnapshotTransform FadeThroughBox::exitAt(double t, double e) const {
    SnapshotTransform transform = transitionAt(t);
    // Multiplied so that an interrupted entry fades from where it stood: opacity 0.5 and an exit
    // factor of 0.4 give 0.2.
    transform.opacity *= exitTransform(e).opacity;
    return transform;
}

}  // namespace ostrune
