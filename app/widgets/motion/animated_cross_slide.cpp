/*
 * Slides and fades between two children held in transform hosts, while a second controller
 * animates the size. setCrossSlideState only starts the slide controller; its value changes move
 * the hosts through applyTransforms, and its status changes go to restack, which decides which
 * child is on top and takes input. restack and layout requests both lead to followTargetSize,
 * which starts the size animation when the top child's hint has changed. _topIsSecond holds the
 * order as of the last restack, and the size methods read it, so it has to be updated before they
 * run.
 */
#include "widgets/motion/animated_cross_slide.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>

#include "theme/motion/curves.h"
#include "theme/motion/tween.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune {

namespace {

constexpr Duration kSlideDuration{250};
constexpr char kSavedFocusPolicy[] = "_ostruneSavedFocusPolicy";

// Takes a subtree out of the focus chain and gives its policies back later.
void setFocusExcluded(QWidget* subtree, bool excluded) {
    auto widgets = subtree->findChildren<QWidget*>();
    widgets.prepend(subtree);
    for (QWidget* w : widgets) {
        // Widgets that take no focus anyway are skipped. A second exclusion therefore leaves the
        // saved policies alone instead of overwriting them with NoFocus.
        if (excluded && w->focusPolicy() != Qt::NoFocus) {
            w->setProperty(kSavedFocusPolicy, static_cast<int>(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
        } else if (!excluded && w->property(kSavedFocusPolicy).isValid()) {
            w->setFocusPolicy(static_cast<Qt::FocusPolicy>(w->property(kSavedFocusPolicy).toInt()));
            // An invalid QVariant removes the property, so a later restore does not overwrite a
            // policy set in between.
            w->setProperty(kSavedFocusPolicy, QVariant());
        }
    }
    // Losing its policy does not take the focus from a widget that already has it, so it is
    // cleared by hand.
    QWidget* focused = QApplication::focusWidget();
    if (excluded && focused && (focused == subtree || subtree->isAncestorOf(focused))) {
        focused->clearFocus();
    }
}

// What assistive technology sees of a cross-slide: the child on top alone. The one underneath
// is hidden or on its way out, and a screen reader must not find it.
class AccessibleCrossSlide final : public QAccessibleWidget {
public:
    explicit AccessibleCrossSlide(AnimatedCrossSlide* slide)
        : QAccessibleWidget(slide, QAccessible::Grouping) {}

    int childCount() const override { return top() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && top() ? QAccessible::queryAccessibleInterface(top()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && top() && child->object() == top() ? 0 : -1;
    }

private:
    QWidget* top() const {
        // The cast holds because the constructor accepts nothing but an AnimatedCrossSlide. The
        // top child is looked up on each call, so the answer follows a running switch.
        const auto* slide = static_cast<const AnimatedCrossSlide*>(widget());
        return slide->secondOnTop() ? slide->secondHost() : slide->firstHost();
    }
};

QAccessibleInterface* crossSlideAccessible(const QString&, QObject* object) {
    if (auto* slide = qobject_cast<AnimatedCrossSlide*>(object))
        return new AccessibleCrossSlide(slide);
    // Null tells Qt that this factory does not handle the object.
    return nullptr;
}

}  // namespace

QString toString(CrossSlideState state) {
    return state == CrossSlideState::showFirst ? QStringLiteral("CrossSlideState.showFirst")
                                               : QStringLiteral("CrossSlideState.showSecond");
}

// 1 - the controller: the first child's side of the slide.
class AnimatedCrossSlide::ReverseLinear final : public Animation {
public:
    explicit ReverseLinear(const Animation& parent) : _parent(parent) {}
    double value() const override { return 1.0 - _parent.value(); }
    AnimationStatus status() const override {
        // Direction and end state are mirrored along with the value: when the controller completes
        // at 1, this animation is dismissed at 0.
        switch (_parent.status()) {
            case AnimationStatus::forward:
                return AnimationStatus::reverse;
            case AnimationStatus::reverse:
                return AnimationStatus::forward;
            case AnimationStatus::completed:
                return AnimationStatus::dismissed;
            case AnimationStatus::dismissed:
                break;
        }
        return AnimationStatus::completed;
    }

private:
    // Held by reference and read on each call, so the parent must outlive this object.
    const Animation& _parent;
};

AnimatedCrossSlide::AnimatedCrossSlide(QWidget* firstChild, QWidget* secondChild,
                                       CrossSlideState state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _firstHost(new SnapshotTransformHost(this)),
      _secondHost(new SnapshotTransformHost(this)) {
    // The static initialiser runs once, when the first cross-slide is made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(crossSlideAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _firstHost->setChild(firstChild);
    _secondHost->setChild(secondChild);
    // Starts at the end that belongs to the state, so the chosen child is in place without a
    // slide.
    _controller = new AnimationController(this, kSlideDuration, {},
                                          state == CrossSlideState::showSecond ? 1.0 : 0.0);
    _firstAnimation = std::make_unique<ReverseLinear>(*_controller);
    _secondAnimation = std::make_unique<CurvedAnimation>(*_controller, Curves::easeOut());
    _sizeController = new AnimationController(this, kSlideDuration, {}, 1.0);
    connect(_controller, &AnimationController::valueChanged, this, [this] { applyTransforms(); });
    connect(_controller, &AnimationController::statusChanged, this, [this] { restack(); });
    connect(_sizeController, &AnimationController::valueChanged, this, [this] {
        updateGeometry();
        layoutChildren();
    });
    // targetSize reads _topIsSecond, so this comes first. With both sizes set to the target, the
    // restack below finds no difference and starts no size animation.
    _topIsSecond = secondOnTop();
    _sizeFrom = _sizeTo = targetSize();  // it starts at its size, not growing into it
    applyTransforms();
    restack();
}

AnimatedCrossSlide::~AnimatedCrossSlide() = default;

void AnimatedCrossSlide::setCrossSlideState(CrossSlideState state) {
    if (state == _state)
        return;
    _state = state;
    if (state == CrossSlideState::showSecond) {
        _controller->forward();
    } else {
        _controller->reverse();
    }
}

// Goes by direction and not by progress: the child being switched to is on top from the start of
// the slide, and a reversal midway swaps the order at once.
bool AnimatedCrossSlide::secondOnTop() const {
    return _controller->status() == AnimationStatus::forward ||
           _controller->status() == AnimationStatus::completed;
}

void AnimatedCrossSlide::applyTransforms() {
    // With the controller at 0.25 the first child has a = 0.75, so it stands a quarter of its
    // width to the left at opacity 0.75. The second child's b is eased and does not mirror a.
    const double a = _firstAnimation->value();
    const double b = _secondAnimation->value();
    _firstHost->setSnapshotTransform(
        {.fractionalTranslation = lerpValue(QPointF(-1, 0), QPointF(0, 0), a), .opacity = a});
    _secondHost->setSnapshotTransform(
        {.fractionalTranslation = lerpValue(QPointF(1, 0), QPointF(0, 0), b), .opacity = b});
}

void AnimatedCrossSlide::restack() {
    _topIsSecond = secondOnTop();
    SnapshotTransformHost* top = _topIsSecond ? _secondHost : _firstHost;
    SnapshotTransformHost* under = _topIsSecond ? _firstHost : _secondHost;
    top->raise();
    top->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    under->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The top child gets back the policies saved while it was underneath; on the first call there
    // are none to restore.
    setFocusExcluded(top, false);
    setFocusExcluded(under, true);
    setTickersEnabled(top, true);
    // The status change at the end of the slide calls this again, and that stops the tickers of
    // the child underneath.
    setTickersEnabled(under, _controller->isAnimating());
    followTargetSize();
    layoutChildren();
    // A screen reader reads the children again.
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

QSize AnimatedCrossSlide::targetSize() const {
    return (_topIsSecond ? _secondHost : _firstHost)->sizeHint();
}

void AnimatedCrossSlide::followTargetSize() {
    const QSize target = targetSize();
    if (target == _sizeTo)
        return;
    // Taken before _sizeTo changes, so a new target midway starts from the size now shown. Halfway
    // from 100 to 200, a target of 300 runs from 150 to 300 without a jump.
    _sizeFrom = sizeHint();
    _sizeTo = target;
    _sizeController->forward(0.0);
    updateGeometry();
}

QSize AnimatedCrossSlide::sizeHint() const {
    return lerpValue(QSizeF(_sizeFrom), QSizeF(_sizeTo), _sizeController->value()).toSize();
}

QSize AnimatedCrossSlide::minimumSizeHint() const {
    const SnapshotTransformHost* top = _topIsSecond ? _secondHost : _firstHost;
    // The width may shrink to the top child's minimum, but the height is the animated one, so a
    // layout cannot squeeze the box below it.
    return {top->minimumSizeHint().width(), sizeHint().height()};
}

bool AnimatedCrossSlide::event(QEvent* event) {
    // The widget has no layout object, so a child's changed size hint arrives as this event and
    // must be handled here.
    if (event->type() == QEvent::LayoutRequest) {
        followTargetSize();
        layoutChildren();
    }
    return QWidget::event(event);
}

void AnimatedCrossSlide::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void AnimatedCrossSlide::layoutChildren() {
    // Top-anchored at full width: the top child at its own height, clipped by the animated box;
    // the one underneath pinned to the left, top and right edges.
    const int w = width();
    const auto heightOf = [w](const QWidget* host) {
        // A host whose height depends on its width is asked at the width it is about to get, since
        // its plain size hint may assume another.
        return host->hasHeightForWidth() ? host->heightForWidth(w) : host->sizeHint().height();
    };
    _firstHost->setGeometry(0, 0, w, heightOf(_firstHost));
    _secondHost->setGeometry(0, 0, w, heightOf(_secondHost));
}

}  // namespace ostrune
