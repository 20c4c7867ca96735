/*
 * Runs the address lookup in numbered sessions. A debounced request reaches _checkIp, which
 * cancels the previous session, shows loading, awaits the lookup and publishes the answer if its
 * number is still current. A miss while the proxy runs schedules another _checkIp; other misses
 * lead to the delayed "no result". Callbacks hold a weak pointer to _alive and test it before they
 * touch a member.
 */
#include "providers/network_detection.h"

#include <exception>

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/error_text.h"
#include "models/result.h"
#include "net/request.h"
#include "providers/derived.h"
#include "providers/runtime.h"

namespace ostrune {

namespace {

QCoro::Task<std::optional<IpInfo>> lookUpThroughRequest(CancelToken token) {
    QCoro::Task<Result<IpInfo>> check = request().checkIp(std::move(token));
    const Result<IpInfo> result = co_await std::move(check);
    co_return result.data;
}

QString ipInfoText(const std::optional<IpInfo>& info) {
    return info ? toString(*info) : QStringLiteral("null");
}

}  // namespace

const rx::Provider<IpInfoLookup> ipInfoLookupProvider{
    "ipInfoLookupProvider",
    [](rx::Ref&) { return IpInfoLookup(lookUpThroughRequest); },
    {rx::keepAlive}};

const rx::NotifierProvider<NetworkDetection> networkDetectionProvider{"networkDetectionProvider",
                                                                      {rx::keepAlive}};

NetworkDetectionState NetworkDetection::build() {
    ref().onDispose([this, alive = std::weak_ptr<int>(_alive)] {
        if (alive.expired())
            return;
        // Opening a session without a token raises the number and leaves _cancelToken empty, so a
        // lookup that still answers is turned away in _checkIp.
        _resetCheckSession(std::nullopt);
        _cancelRetryTimer();
        // A debounced request of this notifier must not reach the next one.
        debouncer().cancel(FunctionTag::checkIp);
    });
    return NetworkDetectionState{true, std::nullopt};
}

void NetworkDetection::startCheck() {
    debouncer().call(
        FunctionTag::checkIp,
        [this, alive = std::weak_ptr<int>(_alive)] {
            if (alive.expired() || !mounted())
                return;
            // The retry budget is renewed here and not in _checkIp, because retries enter _checkIp
            // directly and would otherwise never reach the limit.
            _retryCount = 0;
            detach(_checkIp(), QStringLiteral("checkIp"));
        },
        debounce);
}

QCoro::Task<> NetworkDetection::_checkIp() {
    const rx::Ref ref = this->ref();
    if (!ref.read(initProvider))
        co_return;
    // Before the first lookup _lastIsStart is empty and does not equal false, so the shortcut
    // below cannot apply. It also fails right after the proxy stops, when the last lookup still
    // ran with true.
    const bool isStart = ref.read(isStartProvider);
    // Without the proxy the exit is the machine's own address, which a new lookup would repeat.
    if (!isStart && _lastIsStart == false && state().ipInfo.has_value())
        co_return;

    CancelToken token;
    const int checkSession = _resetCheckSession(token);
    commonPrint().log(QStringLiteral("checkIp start"));
    set(NetworkDetectionState{true, std::nullopt});
    _lastIsStart = isStart;

    // Taken before the suspension: after co_await the notifier may be gone, so this pointer has to
    // be tested before any member is read.
    const std::weak_ptr<int> alive = _alive;
    const IpInfoLookup lookup = ref.read(ipInfoLookupProvider);
    std::optional<IpInfo> ipInfo;
    try {
        QCoro::Task<std::optional<IpInfo>> looking = lookup(token);
        ipInfo = co_await std::move(looking);
    } catch (...) {
        // Every failure of the services ends as no result.
        commonPrint().log(QStringLiteral("checkIp error ") + errorText(std::current_exception()),
                          LogLevel::warning);
    }
    commonPrint().log(QStringLiteral("checkIp res: ") + ipInfoText(ipInfo));

    // Every new session and the disposal install a new token, so a current session means the
    // token is still this lookup's. The lookup may cancel its own token once it has answered.
    if (alive.expired() || !mounted() || checkSession != _checkSession || !_cancelToken)
        co_return;
    if (ipInfo) {
        _retryCount = 0;
        set(NetworkDetectionState{false, ipInfo});
        co_return;
    }
    // With maxRetries at 3 a failing check makes four lookups, each retry 3 seconds after the miss
    // before it. The state stays at loading throughout, as no result is published on this path.
    if (isStart && _retryCount < maxRetries) {
        ++_retryCount;
        _retryTimer = scheduler().schedule(retryDelay, [this, alive, checkSession] {
            if (alive.expired())
                return;
            // The timer has fired, so its id is dropped before _checkIp opens a session and tries
            // to cancel it.
            _retryTimer.reset();
            if (mounted() && checkSession == _checkSession)
                detach(_checkIp(), QStringLiteral("checkIp"));
        });
        co_return;
    }
    // Reached when the lookup began without the proxy or when the retries are used up.
    _delayTimeoutDisplay(checkSession);
}

// The number is raised and the new token installed before the old one is cancelled. Should
// cancelling resume the old lookup at once, it already finds itself outdated.
int NetworkDetection::_resetCheckSession(std::optional<CancelToken> token) {
    _cancelTimeoutTimer();
    _cancelRetryTimer();
    ++_checkSession;
    std::optional<CancelToken> previous = std::exchange(_cancelToken, std::move(token));
    if (previous)
        previous->cancel();
    return _checkSession;
}

void NetworkDetection::_delayTimeoutDisplay(int checkSession) {
    _cancelTimeoutTimer();
    _timeoutTimer = scheduler().schedule(
        timeoutDisplayDelay, [this, alive = std::weak_ptr<int>(_alive), checkSession] {
            if (alive.expired())
                return;
            _timeoutTimer.reset();
            // A newer check keeps its loading state instead of flashing "no result".
            if (mounted() && checkSession == _checkSession && !state().ipInfo.has_value())
                set(NetworkDetectionState{false, std::nullopt});
        });
}

// The exchange empties the member in the same step, so a second call finds nothing to cancel.
void NetworkDetection::_cancelTimeoutTimer() {
    if (_timeoutTimer)
        scheduler().cancel(*std::exchange(_timeoutTimer, std::nullopt));
}

void NetworkDetection::_cancelRetryTimer() {
    if (_retryTimer)
        scheduler().cancel(*std::exchange(_retryTimer, std::nullopt));
}

}  // namespace ostrune
