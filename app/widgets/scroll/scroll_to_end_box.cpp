/*
 * Keeps a scroll view at its end while following is on, and reports when the user scrolls it.
 * rebuilt decides whether a jump is due, handleTryToEnd animates the scroll bar after the next
 * frame, and finishAnimation runs the callbacks waiting for that run. The user's scrolling arrives
 * from the bar's actions and from the scroller's drags; both meet in userScroll, which asks for
 * following to be cancelled unless a jump from handleFastToEnd is pending.
 */
#include "widgets/scroll/scroll_to_end_box.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune {

ScrollToEndBoxBase::ScrollToEndBoxBase(QAbstractScrollArea* child, QWidget* parent)
    : QWidget(parent),
      _child(child),
      _animation(new AnimationController(this, std::chrono::milliseconds(kToEndMs))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // The scroll behaviour may swap the bar when the list is first shown.
    child->installEventFilter(this);
    connectToScrollBar();
    connect(_animation, &AnimationController::valueChanged, this, [this](double t) {
        if (_child)
            _child->verticalScrollBar()->setValue(static_cast<int>(
                std::lround(_animationFrom + (_animationTo - _animationFrom) * t)));
    });
    connect(_animation, &AnimationController::statusChanged, this, [this](AnimationStatus status) {
        if (status == AnimationStatus::completed)
            finishAnimation();
    });
    _scrollerConnection = connect(QScroller::scroller(child->viewport()), &QScroller::stateChanged,
                                  this, [this](QScroller::State state) {
                                      if (state == QScroller::Dragging)
                                          userScroll();
                                  });
}

ScrollToEndBoxBase::~ScrollToEndBoxBase() = default;

void ScrollToEndBoxBase::connectToScrollBar() {
    if (!_child)
        return;
    QScrollBar* bar = _child->verticalScrollBar();
    // Polish and Show can both bring the same bar here; without this return the connection would
    // be made anew for nothing.
    if (bar == _watchedBar)
        return;
    disconnect(_barConnection);
    _watchedBar = bar;
    // Actions come from the user only (wheel, keys, the bar); setValue from code sends none.
    _barConnection =
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { userScroll(); });
}

bool ScrollToEndBoxBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _child && (event->type() == QEvent::Polish || event->type() == QEvent::Show))
        connectToScrollBar();
    return QWidget::eventFilter(watched, event);
}

void ScrollToEndBoxBase::userScroll() {
    // _ownJumpRunning holds back only the cancelling; userScrolled is sent either way.
    if (!_ownJumpRunning && _onCancel)
        _onCancel();
    emit userScrolled();
}

void ScrollToEndBoxBase::rebuilt(bool follow, bool entriesDiffer) {
    const bool wasFollowing = _follow;
    _follow = follow;
    if (!follow)
        return;
    // Turning following on jumps even when the entries are the same; once it is on, only differing
    // entries do. Turning it off starts nothing and leaves a running animation alone.
    if (!wasFollowing)
        handleFastToEnd();
    else if (entriesDiffer)
        handleTryToEnd([] {});
}

void ScrollToEndBoxBase::handleFastToEnd() {
    // Set at the call and not in the callback, so the wait for the frame is covered too. Each
    // early exit of handleTryToEnd calls done, or the flag would stay set and user scrolls would
    // no longer cancel.
    _ownJumpRunning = true;
    QPointer<ScrollToEndBoxBase> self(this);
    handleTryToEnd([self] {
        if (self)
            self->_ownJumpRunning = false;
    });
}

void ScrollToEndBoxBase::handleTryToEnd(std::function<void()> done) {
    QPointer<ScrollToEndBoxBase> self(this);
    FrameClock::of(this)->addPostFrameCallback([self, done = std::move(done)]() mutable {
        if (!self || !self->isVisible() || !self->_child) {
            done();
            return;
        }
        // The bar and its range are read after the frame, not at the call, as both may have
        // changed by then.
        QScrollBar* bar = self->_child->verticalScrollBar();
        const int end = self->_endAtMinimum ? bar->minimum() : bar->maximum();
        if (bar->value() == end) {
            done();
            return;
        }
        // A newer run takes over from one still going; the older one counts as finished.
        self->_animation->stop();
        // Has to come before the push below, or the new run's done would be called along with the
        // old one's.
        self->finishAnimation();
        self->_animationDone.push_back(std::move(done));
        // Both ends are set before the controller moves, since its valueChanged handler reads
        // them: from 200 to 1000, t = 0.25 puts the bar at 200 + 800 * 0.25 = 400. The target
        // stays fixed for this run, even if the list grows meanwhile.
        self->_animationFrom = bar->value();
        self->_animationTo = end;
        self->_animation->setValue(0.0);
        self->_animation->animateTo(1.0, std::chrono::milliseconds(kToEndMs), Curves::easeOut());
    });
}

void ScrollToEndBoxBase::finishAnimation() {
    // The callbacks are moved out first, so one that leads back here finds an empty list and none
    // runs twice.
    auto done = std::move(_animationDone);
    _animationDone.clear();
    for (auto& fn : done)
        fn();
}

}  // namespace ostrune
