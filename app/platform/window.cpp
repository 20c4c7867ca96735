/*
 * Drives the main window through WindowControl and keeps frame rendering in step with its
 * visibility. init must come first, since it takes the instance lock before it touches the window.
 * The coroutines here never suspend, so their work is done when the call returns.
 */
#include "platform/window.h"

#include <stdexcept>

#include "common/common_print.h"
#include "common/render.h"
#include "platform/single_instance_lock.h"

namespace ostrune {

namespace {
Window* installedWindow = nullptr;
}  // namespace

Window::Window(WindowControl& control, SingleInstanceLock& lock,
               std::function<void(int)> endProcess)
    : _control(control), _lock(lock), _endProcess(std::move(endProcess)) {}

QCoro::Task<> Window::init(int version, WindowProps props) {
    if (_lock.acquire() == SingleInstanceLock::Result::heldByAnotherProcess) {
        _endProcess(0);
        // Needed because _endProcess is an ordinary callback that may return; a second copy must
        // not go on to set up a window.
        co_return;
    }
    _control.ensureInitialized();
    const QSizeF size = WindowPropsExt::size(props);
    _control.setSize(size);
    // Strictly greater: 11 hides the title bar, 10 keeps it.
    _control.setMinimumSize(minimumSize);
    // The stored position is not applied: the system places the window.
    if (version > 10)
        _control.setTitleBarHidden(true);
    _control.setMaximizable(true);
    // The callback may run after init has ended, so it captures the control and a copy of the
    // size, not this service.
    WindowControl* control = &_control;
    _control.waitUntilReadyToShow([control, size] {
        control->setNormalState();
        control->setSize(size);
        control->setMinimumSize(minimumSize);
        // From here on the close button reaches the listeners' onWindowClose instead of closing
        // the window.
        control->setPreventClose(true);
    });
    co_return;
}

QCoro::Task<> Window::show() {
    render().resume();
    if (_control.isMinimized())
        _control.restore();
    _control.show();
    _control.focus();
    _control.setSkipTaskbar(false);
    co_return;
}

QCoro::Task<> Window::hide() {
    // Counterpart of show(), which resumes rendering; dropping either call would leave rendering
    // in the wrong state.
    render().pause();
    _control.hide();
    _control.setSkipTaskbar(true);
    co_return;
}

QCoro::Task<> Window::close() {
    _control.close();
    co_return;
}

QCoro::Task<bool> Window::isVisible() {
    const bool visible = _control.isVisible();
    commonPrint().log(QStringLiteral("window visible check: %1")
                          .arg(visible ? QStringLiteral("true") : QStringLiteral("false")));
    co_return visible;
}

Window& window() {
    if (!installedWindow)
        throw std::logic_error("The window service is used before start-up installed it");
    return *installedWindow;
}

// Lets callers test for the service without catching the exception from window().
bool hasWindow() {
    return installedWindow != nullptr;
}

void setWindow(Window* window) {
    installedWindow = window;
}

}  // namespace ostrune
