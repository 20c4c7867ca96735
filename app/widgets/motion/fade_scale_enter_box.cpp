/*
 * Plays a one-time entrance: the box's controller runs from 0 to 1, a curve eases it, and each
 * report passes the eased value to the transition, which turns it into scale and opacity. The
 * first show event starts the run.
 */
#include "widgets/motion/fade_scale_enter_box.h"

#include <QVBoxLayout>

#include "theme/motion/animation.h"
#include "theme/motion/curves.h"
#include "theme/motion/tween.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

FadeScaleEnterTransition::FadeScaleEnterTransition(QWidget* child, QWidget* parent)
    : SnapshotTransformHost(parent) {
    if (child)
        setChild(child);
}

const Interval& FadeScaleEnterTransition::_fadeInTransition() {
    static const Interval curve(0.0, 0.3, Curves::linear());
    return curve;
}

const Tween<double>& FadeScaleEnterTransition::_scaleInTransition() {
    static const Tween<double> tween(0.7, 1.0, Curves::legacyDecelerate());
    return tween;
}

void FadeScaleEnterTransition::setAnimationValue(double t) {
    _value = t;
    // t is already eased and not a share of the time: at 0.15 the opacity is 0.5, and from 0.3 on
    // only the scale still changes.
    setSnapshotTransform(
        {.scale = _scaleInTransition().transform(t), .opacity = _fadeInTransition().transform(t)});
}

FadeScaleEnterBox::FadeScaleEnterBox(QWidget* child, QWidget* parent)
    : QWidget(parent), _transition(new FadeScaleEnterTransition(child, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_transition);
    _controller = new AnimationController(this, std::chrono::milliseconds(300));
    _animation = std::make_unique<CurvedAnimation>(*_controller, Curves::easeInOut());
    connect(_controller, &AnimationController::valueChanged, this,
            [this] { _transition->setAnimationValue(_animation->value()); });
    // Sets the starting look by hand, since the controller reports nothing before it runs.
    _transition->setAnimationValue(0.0);
}

// CurvedAnimation is complete here, as unique_ptr needs. _animation goes before the controller it
// reads, which the QWidget base deletes later.
FadeScaleEnterBox::~FadeScaleEnterBox() = default;

void FadeScaleEnterBox::setChild(QWidget* child) {
    _transition->setChild(child);
}

QWidget* FadeScaleEnterBox::child() const {
    return _transition->child();
}

double FadeScaleEnterBox::value() const {
    return _animation->value();
}

void FadeScaleEnterBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_started)
        return;
    // Showing the box again after hiding it does not replay the entrance.
    _started = true;
    _controller->forward();
}

}  // namespace ostrune
