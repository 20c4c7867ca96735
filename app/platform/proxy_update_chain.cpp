/*
 * Turns changes of the proxy state into start or stop calls on the system proxy. Scheduling drops
 * a repeated state and queues the rest on a serial chain, where _runUpdate wraps _updateProxy and
 * turns exceptions into log lines.
 */
#include "platform/proxy_update_chain.h"

#include "common/common_print.h"
#include "common/error_text.h"

namespace ostrune {

ProxyManagerState::ProxyManagerState(SystemProxy& proxy) : _proxy(proxy) {}

void ProxyManagerState::_scheduleUpdateProxy(ProxyState state) {
    if (_previous == state)
        return;
    // Recorded when scheduled, not when applied, so the same state sent twice in a row queues one
    // update whatever its outcome.
    _previous = state;
    // Nobody awaits the update: it catches its own failures.
    _chain.run([this, state] { return _runUpdate(state); });
}

QCoro::Task<> ProxyManagerState::_runUpdate(ProxyState state) {
    try {
        QCoro::Task<> update = _updateProxy(std::move(state));
        co_await std::move(update);
    } catch (...) {
        commonPrint().log(
            QStringLiteral("update system proxy failed: ") + errorText(std::current_exception()),
            LogLevel::warning);
    }
}

QCoro::Task<> ProxyManagerState::_updateProxy(ProxyState state) {
    bool done = false;
    // Both flags must be set: isStart true with systemProxy false takes the stop branch.
    if (state.isStart && state.systemProxy) {
        QCoro::Task<bool> start = _proxy.startProxy(static_cast<int>(state.port), state.bassDomain);
        done = co_await std::move(start);
    } else {
        QCoro::Task<bool> stop = _proxy.stopProxy();
        done = co_await std::move(stop);
    }
    if (!done)
        commonPrint().log(QStringLiteral("update system proxy failed"), LogLevel::warning);
}

}  // namespace ostrune
