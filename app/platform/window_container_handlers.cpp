/*
 * Connects window events to the application's callbacks and to frame rendering. Close and quit
 * requests run their actions, focus and restore resume rendering, minimising pauses it, and moves
 * and resizes are written back to the window settings.
 */
#include "platform/window_container_handlers.h"

#include "common/common_print.h"
#include "common/render.h"

namespace ostrune {

namespace {
// An empty std::function would throw when called, so a missing action is skipped.
void runWindowAction(const std::function<void()>& action) {
    if (action)
        action();
}
}  // namespace

WindowContainerHandlers::WindowContainerHandlers(WindowControl& control, WindowExtManager& ext,
                                                 WindowContainerActions actions)
    : _control(control), _ext(ext), _actions(std::move(actions)) {
    // The sources receive a raw pointer to this object, so the destructor must remove it from
    // both.
    _ext.addListener(this);
    _control.addListener(this);
}

WindowContainerHandlers::~WindowContainerHandlers() {
    _control.removeListener(this);
    _ext.removeListener(this);
}

void WindowContainerHandlers::onWindowClose() {
    runWindowAction(_actions.handleBackOrExit);
}

void WindowContainerHandlers::onShouldTerminate() {
    runWindowAction(_actions.handleExit);
}

void WindowContainerHandlers::onWindowFocus() {
    commonPrint().log(QStringLiteral("focus"));
    render().resume();
}

void WindowContainerHandlers::onWindowRestore() {
    commonPrint().log(QStringLiteral("restore"));
    render().resume();
}

void WindowContainerHandlers::onWindowMinimize() {
    runWindowAction(_actions.savePreferencesDebounce);
    commonPrint().log(QStringLiteral("minimize"));
    render().pause();
}

void WindowContainerHandlers::replaceWindowSettings(
    const std::function<void(WindowProps&)>& change) {
    // Both callbacks are needed, since the change is applied to a copy that is read first and then
    // stored whole. Fields the change does not touch keep their values.
    if (!_actions.windowSettings || !_actions.setWindowSettings)
        return;
    WindowProps props = _actions.windowSettings();
    change(props);
    _actions.setWindowSettings(props);
}

void WindowContainerHandlers::onWindowResized() {
    const QSizeF size = _control.size();
    replaceWindowSettings([size](WindowProps& props) {
        props.width = size.width();
        props.height = size.height();
    });
}

void WindowContainerHandlers::onWindowMoved() {
    const QPointF position = _control.position();
    replaceWindowSettings([position](WindowProps& props) {
        // A window at x = 120, y = 40 is stored as left 120, top 40.
        props.top = position.y();
        props.left = position.x();
    });
}

}  // namespace ostrune
