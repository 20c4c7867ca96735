/*
 * Drives the animations of one window from a single timer, armed only while there is work. Each
 * tick() moves strays to their right clock, advances the controllers, settles layouts, runs
 * post-frame callbacks and then repaints if asked, in that order. Time comes from now(), which
 * leaves out stopped spans, so controllers resume where they stood. Code called during a tick may
 * change the lists or delete the clock, so tick() works on copies and checks itself after each
 * call.
 */
#include "widgets/motion/frame_clock.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>

#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

constexpr char kTickersOff[] = "_ostruneTickersOff";

}  // namespace

// Clocks are found as direct children of the window, so widgets in one window share the clock made
// on first use.
FrameClock* FrameClock::of(QWidget* widget) {
    QWidget* window = widget->window();
    auto* clock = window->findChild<FrameClock*>(QString(), Qt::FindDirectChildrenOnly);
    return clock ? clock : new FrameClock(window);
}

FrameClock::FrameClock(QWidget* window) : QObject(window), _window(window) {}

FrameClock::~FrameClock() {
    if (_tickTimer)
        scheduler().cancel(*_tickTimer);
    // Controllers may outlive the clock while the window is torn down; without this they would
    // detach from a deleted object.
    for (AnimationController* controller : _controllers)
        controller->_clock = nullptr;
}

void FrameClock::stopFrames() {
    if (_stopped)
        return;
    _stopped = true;
    _stoppedAt = scheduler().monotonicMs();
    if (_tickTimer)
        scheduler().cancel(*_tickTimer);
    _tickTimer.reset();
}

void FrameClock::startFrames() {
    if (!_stopped)
        return;
    // Stopped at 1000 and started at 1400, the clock adds 400 to the total, so a monotonic time of
    // 1500 reads as 1100 in now().
    _stoppedTotal += scheduler().monotonicMs() - _stoppedAt;
    _stopped = false;
    if (hasWork())
        scheduleTick();
}

void FrameClock::requestFrame() {
    _repaintRequested = true;
    scheduleTick();
}

void FrameClock::addPostFrameCallback(std::function<void()> fn) {
    _postFrameCallbacks.push_back(std::move(fn));
    scheduleTick();
}

qint64 FrameClock::now() const {
    return (_stopped ? _stoppedAt : scheduler().monotonicMs()) - _stoppedTotal;
}

void FrameClock::attach(AnimationController* controller) {
    if (std::find(_controllers.begin(), _controllers.end(), controller) == _controllers.end()) {
        _controllers.push_back(controller);
    }
    scheduleTick();
}

void FrameClock::detach(AnimationController* controller) {
    std::erase(_controllers, controller);
}

bool FrameClock::hasWork() const {
    return !_controllers.empty() || !_postFrameCallbacks.empty() || _repaintRequested;
}

void FrameClock::scheduleTick() {
    // One timer at a time: requests before the next tick share it. While stopped nothing is armed;
    // startFrames() does that if work is waiting.
    if (_stopped || _tickTimer)
        return;
    // A window's first frame is drawn at once: nothing drawn before sets its pace.
    const Duration delay = _ticked ? kFrameInterval : Duration{0};
    _tickTimer = scheduler().schedule(delay, [self = QPointer<FrameClock>(this)] {
        if (self)
            self->tick();
    });
}

void FrameClock::handOver() {
    // A widget animated before it had its window started on a clock of its own top-level;
    // once it is placed in a window, that window's clock takes it over, so that pausing the
    // window's frames pauses it too and the old clock falls idle.
    const qint64 time = now();
    // A copy, because detach() edits the list during the loop.
    const auto controllers = _controllers;
    for (AnimationController* controller : controllers) {
        if (!controller->_widget || controller->_widget->window() == _window)
            continue;
        FrameClock* current = FrameClock::of(controller->_widget);
        detach(controller);
        // Keeps the elapsed time: started at 200 on a clock reading 500, a run is 300 in; if the
        // new clock reads 2000, the start becomes 1700.
        controller->_startMs += current->now() - time;  // frame times differ between clocks
        controller->_clock = current;
        current->attach(controller);
    }
    // Once the old top-level sits inside another window, its waiting callbacks and repaint request
    // move on as well.
    if (_window->isWindow() || (_postFrameCallbacks.empty() && !_repaintRequested))
        return;
    FrameClock* current = FrameClock::of(_window);
    for (auto& fn : std::exchange(_postFrameCallbacks, {}))
        current->addPostFrameCallback(std::move(fn));
    if (std::exchange(_repaintRequested, false))
        current->requestFrame();
}

void FrameClock::tick() {
    // Cleared first, or scheduleTick() would take the fired timer for a pending one and arm no
    // other.
    _tickTimer.reset();
    if (_stopped)
        return;
    handOver();
    if (!hasWork())
        return;
    _ticked = true;
    // One time for the whole frame keeps controllers that started together in step.
    const qint64 time = now();
    // Whatever runs here may end controllers, delete others or close the window itself.
    const QPointer<FrameClock> self(this);
    const auto controllers = _controllers;
    for (AnimationController* controller : controllers) {
        // An earlier controller's listeners may have stopped or deleted this one, so it is looked
        // up by address before it is used.
        if (std::find(_controllers.begin(), _controllers.end(), controller) != _controllers.end()) {
            controller->tick(time);
        }
        if (!self)
            return;
    }
    // After the new values and before the callbacks, so that callbacks find the layouts settled.
    layoutPass();
    // Callbacks added while these run go into the emptied list and wait for the next frame.
    auto callbacks = std::exchange(_postFrameCallbacks, {});
    for (auto& fn : callbacks) {
        fn();
        if (!self)
            return;
    }
    if (_repaintRequested) {
        _repaintRequested = false;
        _window->update();
    }
    if (hasWork())
        scheduleTick();
}

void FrameClock::layoutPass() {
    // Deepest first, so a parent lays out with its children's new size hints.
    const auto widgets = _window->findChildren<QWidget*>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        QWidget* widget = *it;
        // Widgets inside child windows, such as dialogs, are found too but left out here.
        if (widget->layout() && widget->window() == _window)
            widget->layout()->activate();
    }
    if (_window->layout())
        _window->layout()->activate();
}

void setTickersEnabled(QWidget* subtree, bool enabled) {
    // Setting an invalid QVariant removes the dynamic property.
    subtree->setProperty(kTickersOff, enabled ? QVariant() : QVariant(true));
}

bool tickersEnabled(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kTickersOff).toBool())
            return false;
        // The window itself is checked, but its parent is not, so a dialog keeps running when the
        // widgets behind it are switched off.
        if (w->isWindow())
            break;
    }
    return true;
}

}  // namespace ostrune
