#include "widgets/common/external_dismissible.h"

#include <QGraphicsOpacityEffect>
#include <algorithm>
#include <cmath>

#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

// The share of an interval [begin, end] that t has covered, through fast-out slow-in.
double dismissInterval(double t, double begin, double end) {
    const double local = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return Curves::fastOutSlowIn()->transform(local);
}

}  // namespace

ExternalDismissible::ExternalDismissible(QWidget* child, std::function<void()> onDismissed,
                                         bool dismiss, ExternalDismissibleEffect effect,
                                         QWidget* parent)
    : QWidget(parent),
      _child(child),
      _onDismissed(std::move(onDismissed)),
      _dismiss(dismiss),
      _effect(effect),
      _controller(new AnimationController(this, std::chrono::milliseconds(kDurationMs))) {
    _child->setParent(this);
    connect(_controller, &AnimationController::valueChanged, this, [this] {
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(_child->graphicsEffect()))
            fade->setOpacity(opacity());
        updateGeometry();
        place();
    });
    // The controller is ours: when the row goes, the run ends without reaching its end, so a row
    // removed during its dismissal calls nothing.
    connect(_controller, &AnimationController::statusChanged, this, [this](AnimationStatus status) {
        if (status != AnimationStatus::completed || !_dismissing)
            return;
        _dismissing = false;
        if (_onDismissed)
            _onDismissed();
    });
    place();
    if (_dismiss)
        this->dismiss();
}

void ExternalDismissible::setDismiss(bool dismiss) {
    const bool wasSet = _dismiss;
    _dismiss = dismiss;
    if (dismiss && !wasSet)
        this->dismiss();
}

void ExternalDismissible::dismiss() {
    if (_dismissing)
        return;
    _dismissing = true;
    ++_dismissals;
    // Only a row that fades goes through the offscreen layer: at rest it is drawn directly, so
    // its text keeps its own rendering.
    if (_effect == ExternalDismissibleEffect::resize && !_child->graphicsEffect())
        _child->setGraphicsEffect(new QGraphicsOpacityEffect(_child));
    _controller->forward();
}

double ExternalDismissible::sizeFactor() const {
    const double t = _controller->value();
    const double begin = _effect == ExternalDismissibleEffect::normal ? 0.3 : 0.2;
    return 1.0 - dismissInterval(t, begin, 1.0);
}

double ExternalDismissible::slide() const {
    if (_effect != ExternalDismissibleEffect::normal)
        return 0;
    return dismissInterval(_controller->value(), 0.0, 1.0);
}

double ExternalDismissible::opacity() const {
    if (_effect != ExternalDismissibleEffect::resize)
        return 1;
    return 1.0 - dismissInterval(_controller->value(), 0.0, 0.6);
}

QSize ExternalDismissible::sizeHint() const {
    const QSize hint = _child->sizeHint();
    return {hint.width(), static_cast<int>(std::round(hint.height() * sizeFactor()))};
}

QSize ExternalDismissible::minimumSizeHint() const {
    return {0, 0};
}

void ExternalDismissible::resizeEvent(QResizeEvent*) {
    place();
}

void ExternalDismissible::place() {
    // The child keeps its full height and is cut evenly above and below: it collapses towards
    // its middle.
    const int fullHeight = std::max(_child->sizeHint().height(), height());
    const int shown = static_cast<int>(std::round(fullHeight * sizeFactor()));
    const int top = (shown - fullHeight) / 2;
    const int left = static_cast<int>(std::round(slide() * width()));
    _child->setGeometry(left, top, width(), fullHeight);
}

}  // namespace ostrune
