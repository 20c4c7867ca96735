#pragma once

// The exit-address check: when a lookup runs, which answer counts, the retries while the proxy
// runs, and the delayed "no result".

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "common/async.h"
#include "common/scheduler.h"
#include "models/ip_info.h"
#include "models/network_detection_state.h"
#include "rx/notifier.h"

namespace ostrune {

// Asks the IP-information services for the public address; none when every service failed or
// the token was cancelled first.
using IpInfoLookup = std::function<QCoro::Task<std::optional<IpInfo>>(CancelToken token)>;

// The lookup of the check. Start-up points it at the HTTP service's check; tests script it.
extern const rx::Provider<IpInfoLookup> ipInfoLookupProvider;

class NetworkDetection : public rx::Notifier<NetworkDetectionState> {
public:
    static constexpr Duration debounce = std::chrono::milliseconds(300);
    static constexpr Duration retryDelay = std::chrono::seconds(3);
    static constexpr Duration timeoutDisplayDelay = std::chrono::seconds(2);
    static constexpr int maxRetries = 3;

    // Loading with no result; disposal ends the check in flight and its timers.
    NetworkDetectionState build() override;

    // A burst of requests runs one check, 300 ms after the last.
    void startCheck();

private:
    QCoro::Task<> _checkIp();
    // Opens a new check session: timers off, the previous lookup cancelled.
    int _resetCheckSession(std::optional<CancelToken> token);
    void _delayTimeoutDisplay(int checkSession);
    void _cancelTimeoutTimer();
    void _cancelRetryTimer();

    int _checkSession = 0;
    std::optional<CancelToken> _cancelToken;
    int _retryCount = 0;
    std::optional<Scheduler::TimerId> _retryTimer;
    std::optional<Scheduler::TimerId> _timeoutTimer;
    // Whether the proxy ran when the last lookup began; none before the first.
    std::optional<bool> _lastIsStart;
    // Timers and lookups check it: they may outlive the notifier.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

extern const rx::NotifierProvider<NetworkDetection> networkDetectionProvider;

}  // namespace ostrune
