#include "manager/proxy_manager.h"

#include "models/proxy_state.h"
#include "platform/proxy_update_chain.h"
#include "platform/system_proxy.h"
#include "providers/manager_inputs.h"
#include "rx/rx.h"

namespace ostrune {

ProxyManager::ProxyManager(rx::Container& container, QWidget* child, QWidget* parent)
    : ProxyManager(container, proxy(), child, parent) {}

ProxyManager::ProxyManager(rx::Container& container, SystemProxy& proxy, QWidget* child,
                           QWidget* parent)
    : ManagerFrame(child, parent), _state(std::make_unique<ProxyManagerState>(proxy)) {
    ProxyManagerState* state = _state.get();
    rx::watch(this, container, proxyStateProvider,
              [state](const ProxyState& next) { state->_scheduleUpdateProxy(next); });
}

ProxyManager::~ProxyManager() {
    // An update still running resumes into its state later: rather keep that small object
    // than free it under the update's feet.
    if (!_state->isIdle())
        (void)_state.release();
}

bool ProxyManager::isIdle() const {
    return _state->isIdle();
}

}  // namespace ostrune
