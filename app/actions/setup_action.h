#pragma once

// The set-up action: applies the current profile to the core, switches the proxy on and off and
// changes the outbound mode. Work that a newer request overtakes carries the generation (or the
// run epoch, or the mode-change counter) it started with and stops once that has moved on.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "builder/prepared_profile.h"
#include "common/async.h"
#include "common/scheduler.h"
#include "enum/enum.h"
#include "models/beginner_home_props.h"
#include "models/group.h"
#include "models/patch_clash_config.h"
#include "models/profile.h"
#include "models/setup_params.h"
#include "models/setup_state.h"
#include "rx/notifier.h"

namespace ostrune {

struct ApplyOptions {
    bool force = false;
    // No busy flag while the core step runs.
    bool silence = false;
};

// What asking for administrator rights for TUN decided.
struct AdminOutcome {
    bool allowed = false;
    // Set when the core was restarted as its privileged copy; that restart applied again.
    std::optional<bool> restarted;
    bool tunEnable = false;
};

// How global mode's exit is set up: the groups read from the core, the exit "GLOBAL" had and
// the one to select (none when the group picks its exit itself).
struct GlobalRoutePlan {
    QList<Group> groups;
    std::optional<QString> previous;
    std::optional<QString> target;
};

class SetupAction : public rx::Notifier<Unit> {
public:
    using IsCurrent = std::function<bool()>;

    // Every notified change of the current profile id, the beginner-home settings, the core
    // overrides or the current profile's selections raises the generation; nothing else.
    Unit build() override;

    // ---- applying the current profile ----

    QCoro::Task<> applyProfile(ApplyOptions options = {});
    // True when the apply reached its end (or skipped an unchanged configuration) and was still
    // current. An equal request while one is pending shares it. Failures before the core step
    // reach the caller; those of the core step are shown and give false.
    QCoro::Task<bool> applyProfileChecked(bool force, bool silence = false);
    // The final configuration of the overrides and the set-up inputs of one profile.
    QCoro::Task<PreparedProfile> getProfile(PatchClashConfig patchConfig, SetupState setupState);
    SetupParams _setupParams() const;

    // Makes every apply in progress stale.
    void cancelPendingSetup() { ++_generation; }

    // ---- outbound mode and the global exit ----

    // Stores mode in the core overrides; global also makes "GLOBAL" the current group.
    void _commitMode(Mode mode);
    // Sends mode (and tunEnable, else the TUN state in force) to the core; empty on success,
    // else the core's refusal.
    QCoro::Task<QString> _writeMode(Mode mode, std::optional<bool> tunEnable = std::nullopt);
    QCoro::Task<QList<Group>> _readModeGroups();
    // None when overtaken.
    QCoro::Task<std::optional<GlobalRoutePlan>> _planGlobalRoute(Profile profile,
                                                                 PatchClashConfig patchConfig,
                                                                 IsCurrent isCurrent);
    QCoro::Task<std::optional<QList<Group>>> _applyGlobalRoute(QString target, Profile profile,
                                                               IsCurrent isCurrent);
    QCoro::Task<bool> _saveGlobalRoute(QString target);
    QCoro::Task<> _finishRoutingChange();

    // ---- starting and stopping ----

    // True when switched on and the start completed, or when switched off.
    QCoro::Task<bool> updateStatus(bool isStart, bool isInit = false);
    void setRunIntent(bool value);
    QCoro::Task<bool> _handleStart();
    QCoro::Task<> handleStop();
    QCoro::Task<bool> _setListener(bool start, qint64 epoch);
    // Forgets the current run without touching the listeners or the run intent.
    void clearRuntime();
    // A start time is set.
    bool isStart() const { return _startTimeMs.has_value(); }
    // Asks for an exit-IP lookup when none is known and none is running.
    void tryCheckIp();
    // Start-up's decision, once the core is connected and initialised.
    QCoro::Task<> initStatus();

    // ---- scheduling and the mode change ----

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

    // ---- bookkeeping ----

    qint64 generation() const { return _generation; }
    qint64 runEpoch() const { return _runEpoch; }
    qint64 modeChangeCounter() const { return _modeChangeCounter; }
    bool runIntent() const { return _runIntent; }
    bool appliedTunEnable() const { return _appliedTunEnable; }
    // The control interface of the configuration the core last accepted.
    ExternalControllerStatus appliedController() const { return _appliedController; }
    bool restartAfterAuthorization() const { return _restartAfterAuthorization; }
    bool hasPendingApply() const { return _pendingApply.has_value(); }
    // The apply in flight, to wait for; none when there is none.
    std::optional<QCoro::Task<bool>> pendingApply() const;
    // Monotonic milliseconds at which the proxy was switched on; none while it is off.
    std::optional<qint64> startTimeMs() const { return _startTimeMs; }
    bool isTicking() const { return _ticker.has_value(); }
    // Writes to the core that must not interleave take their turn here.
    SerialChain& setupChain() { return _setupChain; }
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
    struct ApplyRun;

    QCoro::Task<bool> _setupConfig(bool force, std::function<QCoro::Task<>()> completion,
                                   bool silence);
    QCoro::Task<AdminOutcome> _requestAdmin(bool tunEnable, IsCurrent isCurrent);
    QCoro::Task<bool> coreStep(std::shared_ptr<ApplyRun> run, PreparedProfile prepared,
                               std::function<QCoro::Task<>()> completion);
    QCoro::Task<bool> globalInApply(std::shared_ptr<ApplyRun> run);
    QCoro::Task<bool> globalInApplySteps(std::shared_ptr<ApplyRun> run);
    bool inputsUnchanged(const ApplyRun& run,
                         const QMap<QString, QString>& expectedSelection) const;
    // None when the step was dropped because the run moved on.
    QCoro::Task<std::optional<bool>> listenerStep(bool start, qint64 epoch);
    void armTicker();
    std::shared_ptr<SetupAction> self() const;

    qint64 _generation = 0;
    std::optional<PendingApply> _pendingApply;
    // Writes to the core: configuration set-ups, hot updates, mode changes.
    SerialChain _setupChain;
    // Set when the privileged core copy was just installed and the core not yet restarted as it.
    bool _restartAfterAuthorization = false;
    // The TUN switch with which the last configuration reached the core.
    bool _appliedTunEnable = false;
    ExternalControllerStatus _appliedController = ExternalControllerStatus::close;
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
