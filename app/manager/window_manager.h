#pragma once

#include <memory>

#include "manager/manager_frame.h"

namespace ostrune {

namespace rx {
class Container;
}
class WindowContainerHandlers;
class WindowControl;
class WindowExtManager;

// Ties the window's events and the system's quit requests to the system and store actions and
// the stored window settings, and the launch-at-login setting to the login item.
class WindowManager final : public ManagerFrame {
    Q_OBJECT
public:
    // By default the window service's control and the process's "window_ext" manager.
    WindowManager(rx::Container& container, QWidget* child, QWidget* parent = nullptr);
    // Both outlive the manager.
    WindowManager(rx::Container& container, WindowControl& control, WindowExtManager& ext,
                  QWidget* child, QWidget* parent = nullptr);
    ~WindowManager() override;

private:
    std::unique_ptr<WindowContainerHandlers> _handlers;
};

}  // namespace ostrune
