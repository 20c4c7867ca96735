#pragma once

// The set-up action: applies the current profile to the core, switches the proxy on and off and
// changes the outbound mode. Work that a newer request overtakes carries the generation (or the
// run epoch, or the mode-change counter) it started with and stops once that has moved on.

#include <optional>

#include "common/async.h"
#include "common/scheduler.h"
#include "rx/notifier.h"

namespace ostrune {

class SetupAction : public rx::Notifier<Unit> {
public:
    // Every notified change of the current profile id, the beginner-home settings, the core
    // overrides or the current profile's selections raises the generation; nothing else.
    Unit build() override;

    // Makes every apply in progress stale.
    void cancelPendingSetup() { ++_generation; }

    qint64 generation() const { return _generation; }
    qint64 runEpoch() const { return _runEpoch; }
    qint64 modeChangeCounter() const { return _modeChangeCounter; }
    bool runIntent() const { return _runIntent; }
    bool appliedTunEnable() const { return _appliedTunEnable; }
    bool restartAfterAuthorization() const { return _restartAfterAuthorization; }
    bool hasPendingApply() const { return _pendingApply.has_value(); }
    // Monotonic milliseconds at which the proxy was switched on; none while it is off.
    std::optional<qint64> startTimeMs() const { return _startTimeMs; }
    bool isTicking() const { return _ticker.has_value(); }
    bool isSetupChainIdle() const { return _setupChain.isIdle(); }
    bool isListenerChainIdle() const { return _listenerChain.isIdle(); }

private:
    // The apply in flight, which an identical later request shares.
    struct PendingApply {
        Completer<bool> result;
        qint64 generation = 0;
        std::optional<qint64> profileId;
    };

    qint64 _generation = 0;
    std::optional<PendingApply> _pendingApply;
    // Writes to the core: configuration set-ups, hot updates, mode changes.
    SerialChain _setupChain;
    // Set when the privileged core copy was just installed and the core not yet restarted as it.
    bool _restartAfterAuthorization = false;
    // The TUN switch with which the last configuration reached the core.
    bool _appliedTunEnable = false;
    bool _runIntent = false;
    qint64 _runEpoch = 0;
    // Starts and stops of the core's inbound listeners.
    SerialChain _listenerChain;
    std::optional<qint64> _startTimeMs;
    // The one-second run-time timer.
    std::optional<Scheduler::TimerId> _ticker;
    qint64 _modeChangeCounter = 0;
};

extern const rx::NotifierProvider<SetupAction> setupActionProvider;

}  // namespace ostrune
