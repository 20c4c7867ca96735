#pragma once

// Keeps the node of the beginner mode in force healthy: probes it and up to two nodes of its
// country in its group, records the samples, and when it fails switches to a healthy node of
// the same group, or to a backup node of another profile, putting the profile back when none
// works. Everything runs on the UI thread; a generation counter cuts off stale work.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "common/async.h"
#include "common/scheduler.h"
#include "custom/smart_proxy/smart_proxy_models.h"
#include "models/beginner_proxy_target.h"
#include "rx/container.h"
#include "rx/provider.h"

namespace ostrune {

class SmartProxyProbeController : public std::enable_shared_from_this<SmartProxyProbeController> {
public:
    // No failover within this long after an automatic switch or a manual choice; the two
    // warnings share one limit of the same length.
    static constexpr qint64 settleMs = 900'000;
    // How long a pass waits for the local address while it is being read.
    static constexpr qint64 addressWaitMs = 3'000;

    // ref: the builder's, valid while the provider lives.
    explicit SmartProxyProbeController(rx::Ref ref);
    ~SmartProxyProbeController();
    SmartProxyProbeController(const SmartProxyProbeController&) = delete;
    SmartProxyProbeController& operator=(const SmartProxyProbeController&) = delete;

    void activate(SmartProxyPolicy policy, BeginnerProxyTarget target);
    void release();
    void markManualSelect();
    // The policy and target watched now, if any.
    std::optional<std::pair<SmartProxyPolicy, BeginnerProxyTarget>> watched() const;
    // One probe pass; a call while one runs, or after disposal, returns at once. A broken core
    // channel or a failing window query ends the pass and reaches the caller.
    QCoro::Task<> probeCurrentMode(SmartProxyProbeEventType event);

    // Registers the reactions to the state; called once by the provider.
    void _listen();
    // The provider is gone: every pass stops at its next check.
    void _dispose();

private:
    std::optional<SmartProxyPolicy> _activePolicy() const;
    bool _isRunning() const;
    bool _isCurrent(qint64 g) const;
    std::optional<SmartProxyProbePlan> _buildPlan() const;
    bool _canProbe(const QString& key, SmartProxyProbeEventType event, qint64 nowMs) const;
    // Watches again after a relaunch: the mode in force and its stored target.
    void _restoreWatch();
    QCoro::Task<> _waitForAddress();
    QCoro::Task<> _probeCurrentMode(SmartProxyProbeEventType event);
    QCoro::Task<> _maybeFastFailover(SmartProxyProbePlan plan, QList<SmartProxyProbeSample> fresh,
                                     QDateTime now, qint64 nowMs, qint64 g);
    QCoro::Task<bool> _switchTo(SmartProxyCandidate candidate, SmartProxyProbePlan plan, qint64 g);
    // True: switched; false: nothing worked and the profile is back; none: the state moved on.
    QCoro::Task<std::optional<bool>> _maybeSameCountryVendorFailover(SmartProxyProbePlan plan,
                                                                     qint64 g);
    void _notify(const QString& text);
    void _addSample(const SmartProxyProbeSample& sample);

    rx::Ref _ref;

    std::optional<SmartProxyPolicy> _policy;
    std::optional<qint64> _activeProfileId;
    std::optional<BeginnerProxyTarget> _target;
    qint64 _generation = 0;
    bool _busy = false;
    bool _disposed = false;
    // Monotonic milliseconds: a wall clock that is set back must not hold these open.
    QHash<QString, qint64> _lastProbeMs;
    std::optional<qint64> _lastSwitchMs;
    std::optional<qint64> _lastManualMs;
    std::optional<qint64> _lastNoticeMs;

    // A pass waiting for the local address.
    std::optional<Completer<Unit>> _addressWaiter;
    std::optional<Scheduler::TimerId> _addressTimer;
};

// One per container, for its life.
extern const rx::Provider<std::shared_ptr<SmartProxyProbeController>>
    smartProxyProbeControllerProvider;

}  // namespace ostrune
