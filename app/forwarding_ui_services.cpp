/*
 * Stands in for an interface that may not exist yet. Each method looks at _target when it is
 * called: with a target connected it forwards the call, otherwise it gives its own fallback
 * answer. Connecting or disconnecting therefore takes effect from the next call on.
 */
#include "forwarding_ui_services.h"

#include <QGuiApplication>
#include <QWidget>

#include "common/scheduler.h"
#include "platform/platform_colours.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune {

ForwardingUiServices::ForwardingUiServices(QWidget* window, PlatformColours* colours)
    : _window(window), _colours(colours) {}

void ForwardingUiServices::showNotifier(const QString& text,
                                        const std::optional<MessageActionState>& actionState) {
    if (_target)
        _target->showNotifier(text, actionState);
}

QCoro::Task<std::optional<bool>> ForwardingUiServices::showMessage(MessageRequest request) {
    if (!_target)
        co_return std::nullopt;
    // _target is read once, before the wait, so a later connectTo does not move a message that is
    // already showing.
    auto showing = _target->showMessage(std::move(request));
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<int>> ForwardingUiServices::showDialog(DialogRequest request) {
    if (!_target)
        co_return std::nullopt;
    auto showing = _target->showDialog(std::move(request));
    co_return co_await std::move(showing);
}

void ForwardingUiServices::afterNextFrame(std::function<void()> fn) {
    if (_target) {
        _target->afterNextFrame(std::move(fn));
    } else if (_window) {
        // _window is a QPointer, so this branch is skipped once the window has been destroyed.
        FrameClock::of(_window)->addPostFrameCallback(std::move(fn));
    } else {
        // With neither target nor window there are no frames to wait for, so one frame interval of
        // delay takes their place and the callback is still scheduled.
        scheduler().schedule(FrameClock::kFrameInterval, std::move(fn));
    }
}

bool ForwardingUiServices::hasNavigator() const {
    return _target && _target->hasNavigator();
}

void ForwardingUiServices::popToFirstRoute() {
    if (_target)
        _target->popToFirstRoute();
}

bool ForwardingUiServices::isForeground() const {
    if (_target)
        return _target->isForeground();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

Brightness ForwardingUiServices::platformBrightness() const {
    if (_target)
        return _target->platformBrightness();
    return _colours ? _colours->brightness() : Brightness::light;
}

}  // namespace ostrune
