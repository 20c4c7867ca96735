#pragma once

#include <functional>

#include "models/window_props.h"
#include "platform/window_control.h"
#include "platform/window_ext_manager.h"

namespace ostrune {

// What the window's events lead to. Every member may be left empty.
struct WindowContainerActions {
    std::function<void()> handleBackOrExit;
    std::function<void()> handleExit;
    std::function<void()> savePreferencesDebounce;
    std::function<WindowProps()> windowSettings;
    std::function<void(const WindowProps&)> setWindowSettings;
};

// The window manager's reactions to window events and quit requests; registered with both
// sources for its lifetime.
class WindowContainerHandlers : public WindowControlListener, public WindowExtListener {
public:
    WindowContainerHandlers(WindowControl& control, WindowExtManager& ext,
                            WindowContainerActions actions);
    ~WindowContainerHandlers() override;
    WindowContainerHandlers(const WindowContainerHandlers&) = delete;
    WindowContainerHandlers& operator=(const WindowContainerHandlers&) = delete;

    void onWindowClose() override;
    void onShouldTerminate() override;
    void onWindowFocus() override;
    void onWindowRestore() override;
    void onWindowMinimize() override;
    void onWindowResized() override;
    void onWindowMoved() override;

private:
    void replaceWindowSettings(const std::function<void(WindowProps&)>& change);

    WindowControl& _control;
    WindowExtManager& _ext;
    WindowContainerActions _actions;
};

}  // namespace ostrune
