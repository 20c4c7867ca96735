#pragma once

#include <memory>

#include "manager/manager_frame.h"

class QShortcut;

namespace ostrune {

namespace rx {
class Container;
}
class HotKeyRegistrar;
class HotKeyService;

// Registers the stored bindings with the global-hotkey service, from the value current at mount
// on, runs their actions on key press, and binds the in-window close combination to back or
// exit.
class HotKeyManager final : public ManagerFrame {
    Q_OBJECT
public:
    // service outlives the manager.
    HotKeyManager(rx::Container& container, HotKeyService& service, QWidget* child,
                  QWidget* parent = nullptr);
    ~HotKeyManager() override;

    HotKeyRegistrar& registrar() { return *_registrar; }
    QShortcut* closeWindowShortcut() const { return _closeWindow; }

private:
    std::unique_ptr<HotKeyRegistrar> _registrar;
    QShortcut* _closeWindow = nullptr;
};

}  // namespace ostrune
