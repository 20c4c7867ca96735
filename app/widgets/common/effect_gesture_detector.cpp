/*
 * Turns a held left press into a callback and a shrink animation. A press starts a timer, the
 * timer sets the smaller target scale, and a release cancels the timer and sets the target back to
 * 1.
 */
#include "widgets/common/effect_gesture_detector.h"

#include <QMouseEvent>

#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

EffectGestureDetector::EffectGestureDetector(QWidget* child, std::function<void()> onLongPress,
                                             QWidget* parent)
    : SnapshotTransformHost(parent),
      _onLongPress(std::move(onLongPress)),
      _scale(new AnimationController(this, std::chrono::milliseconds(200))) {
    setChild(child);
    // The host takes the press; the child only shows.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_scale, &AnimationController::valueChanged, this, [this] {
        SnapshotTransform t = snapshotTransform();
        t.scale = scale();
        setSnapshotTransform(t);
    });
}

EffectGestureDetector::~EffectGestureDetector() {
    // The timer's callback captures this, so it must not stay scheduled after destruction.
    cancelPending();
}

// Blends from the starting scale to the target: with the curve at 0.5, going from 1 to 0.95 gives
// 0.975.
double EffectGestureDetector::scale() const {
    const double t = Curves::easeOut()->transform(_scale->value());
    return _fromScale + (_targetScale - _fromScale) * t;
}

void EffectGestureDetector::setTargetScale(double target) {
    if (target == _targetScale)
        return;
    // The current scale is read before the target changes and the controller restarts, so a
    // release in mid-shrink grows back from the size shown.
    _fromScale = scale();
    _targetScale = target;
    _scale->forward(0.0);
}

void EffectGestureDetector::cancelPending() {
    if (_pressTimer)
        scheduler().cancel(*_pressTimer);
    _pressTimer.reset();
}

void EffectGestureDetector::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    cancelPending();
    _pressTimer = scheduler().schedule(kLongPressDelay, [this] {
        // The timer has fired, so its id is dropped and a later cancelPending has nothing to
        // cancel.
        _pressTimer.reset();
        setTargetScale(0.95);
        if (_onLongPress)
            _onLongPress();
    });
}

void EffectGestureDetector::mouseReleaseEvent(QMouseEvent*) {
    cancelPending();
    setTargetScale(1.0);
}

}  // namespace ostrune
