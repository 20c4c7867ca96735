#pragma once

#include <optional>

#include "common/async.h"
#include "models/proxy_state.h"
#include "platform/system_proxy.h"

namespace ostrune {

// The system-proxy manager's state: applies every change of the proxy state through the
// system proxy service, one update after the other, in the order the changes happened.
class ProxyManagerState {
public:
    // proxy outlives the state.
    explicit ProxyManagerState(SystemProxy& proxy);

    // Appends an update for state to the chain, unless state equals the previous value; the
    // first value always acts. Failures are logged at warning level and the chain goes on.
    void _scheduleUpdateProxy(ProxyState state);

    // Done when every update scheduled so far has finished.
    bool isIdle() const { return _chain.isIdle(); }

private:
    // Starts the system proxy when the proxy runs and the setting is on, else stops it.
    QCoro::Task<> _updateProxy(ProxyState state);
    QCoro::Task<> _runUpdate(ProxyState state);

    SystemProxy& _proxy;
    std::optional<ProxyState> _previous;
    SerialChain _chain;
};

}  // namespace ostrune
