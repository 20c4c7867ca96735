#pragma once

// The set-up action: applies the current profile to the core, switches the proxy on and off and
// changes the outbound mode. Work that a newer request overtakes carries the generation (or the
// run epoch, or the mode-change counter) it started with and stops once that has moved on.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "common/async.h"
#include "common/scheduler.h"
#include "enum/enum.h"
#include "rx/notifier.h"

namespace ostrune {

class SetupAction : public rx::Notifier<Unit> {
public:
    // Every notified change of the current profile id, the beginner-home settings, the core
    // overrides or the current profile's selections raises the generation; nothing else.
    Unit build() override;

    // Makes every apply in progress stale.
    void cancelPendingSetup() { ++_generation; }

    // Of a burst of calls, one silent, unforced apply 600 ms after the last.
    void applyProfileDebounce();
    // Of a burst of calls, one hot update of the running core 600 ms after the last, queued in
    // the setup chain behind an apply in flight; when the TUN switch no longer matches the TUN
    // state in force, a forced silent apply instead. A failure shows as a toast.
    void updateConfigDebounce();
    // After a switch of the current profile, once start-up has finished: no delays of the old
    // profile, a forced apply, and fresh request and log lists of 500 entries.
    void fullSetup();
    // An apply after the next frame; an unchanged profile stops at the hash comparison.
    void autoApplyProfile();
    // The final configuration text of a profile, for its preview; "" after a toast on failure.
    QCoro::Task<QString> getProfileWithId(qint64 profileId);
    // Switches the core's outbound mode and stores it, for global mode with a confirmed exit
    // stored as the profile's choice. True once the mode is in force and stored. A failed or
    // overtaken change undoes, as far as it still may, what it changed on the core and in the
    // profile, and never changes the stored mode.
    QCoro::Task<bool> changeMode(Mode mode);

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
    static QCoro::Task<> runConfigUpdate(std::shared_ptr<SetupAction> self);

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
