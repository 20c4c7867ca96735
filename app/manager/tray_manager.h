#pragma once

#include <memory>
#include <optional>

#include "manager/manager_frame.h"
#include "platform/tray.h"

namespace ostrune {

namespace rx {
class Container;
}
class TrayContainerHandlers;

// Rebuilds the tray's menu when the tray state changes, sets its title on every title change,
// and handles presses on the icon and clicks in the menu. Does nothing where there is no tray.
class TrayManager final : public ManagerFrame {
    Q_OBJECT
public:
    // By default the process's tray.
    TrayManager(rx::Container& container, QWidget* child, QWidget* parent = nullptr);
    // tray outlives the manager; nullptr: there is none.
    TrayManager(rx::Container& container, Tray* tray, QWidget* child, QWidget* parent = nullptr);
    ~TrayManager() override;

private:
    Tray* _tray = nullptr;
    // What the tray did before this manager wired it, given back when it goes.
    std::optional<TrayActions> _previousActions;
    std::unique_ptr<TrayContainerHandlers> _handlers;
};

}  // namespace ostrune
