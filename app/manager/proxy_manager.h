#pragma once

#include <memory>

#include "manager/manager_frame.h"

namespace ostrune {

namespace rx {
class Container;
}
class ProxyManagerState;
class SystemProxy;

// Keeps the system proxy in line with the proxy state, from the value current at mount on: the
// first update of every run clears a system proxy an earlier run left behind.
class ProxyManager final : public ManagerFrame {
    Q_OBJECT
public:
    // proxy outlives the manager; by default the process's.
    ProxyManager(rx::Container& container, QWidget* child, QWidget* parent = nullptr);
    ProxyManager(rx::Container& container, SystemProxy& proxy, QWidget* child,
                 QWidget* parent = nullptr);
    ~ProxyManager() override;

    // Every update scheduled so far has finished.
    bool isIdle() const;

private:
    std::unique_ptr<ProxyManagerState> _state;
};

}  // namespace ostrune
