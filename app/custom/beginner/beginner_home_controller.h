#pragma once

// Everything the beginner home does: switching a mode on and the proxy off, testing and
// storing targets, the lanes with the AI-lane watchdog, and testing backups of other profiles.
// Changes go through the state layer's actions; everything runs on the UI thread.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "custom/beginner/beginner_failover_tests.h"
#include "custom/beginner/beginner_home_mode.h"
#include "custom/smart_proxy/smart_proxy_models.h"
#include "models/beginner_home_props.h"
#include "models/beginner_proxy_target.h"
#include "models/proxy_lane.h"
#include "rx/container.h"

namespace ostrune {

class BeginnerHomeController : public std::enable_shared_from_this<BeginnerHomeController> {
public:
    // Opens the target picker for the mode; none when it closes without a choice.
    using TargetPicker =
        std::function<QCoro::Task<std::optional<BeginnerProxyTarget>>(BeginnerHomeMode)>;

    // The watchdog acts at most once per this long.
    static constexpr qint64 aiActionSpacingMs = 900'000;
    // How long after a switch-on the exit country is compared with the target's.
    static constexpr qint64 countryTipDelayMs = 4'000;
    // Latency tests of one call in flight at once.
    static constexpr qsizetype testsInFlight = 100;

    explicit BeginnerHomeController(rx::Ref ref);
    ~BeginnerHomeController();
    BeginnerHomeController(const BeginnerHomeController&) = delete;
    BeginnerHomeController& operator=(const BeginnerHomeController&) = delete;

    // ---- modes and targets ----

    QCoro::Task<> applyMode(BeginnerHomeMode mode, TargetPicker pick);
    // True when the target is stored and selected and the mode's switches are set.
    QCoro::Task<bool> configureMode(BeginnerHomeMode mode, BeginnerProxyTarget target);
    QCoro::Task<> closeProxy();
    QCoro::Task<> testTarget(
        BeginnerHomeMode mode,
        SmartProxyProbeEventType eventType = SmartProxyProbeEventType::manualTest,
        bool manageOperation = true);
    // Each node under each URL once, at most testsInFlight at a time; every target gets its
    // value in the delay table and its sample.
    QCoro::Task<> testTargets(
        QList<BeginnerProxyTarget> targets,
        SmartProxyProbeEventType eventType = SmartProxyProbeEventType::manualTest,
        std::optional<QString> testUrlOverride = std::nullopt);
    void saveTarget(BeginnerHomeMode mode, const BeginnerProxyTarget& target);
    void updateModules(const QList<BeginnerHomeModule>& modules);
    std::optional<BeginnerProxyTarget> targetFor(BeginnerHomeMode mode) const;

    // ---- lanes ----

    // False when a node scene found no candidate (nothing stored).
    QCoro::Task<bool> enableLane(LaneScene scene);
    QCoro::Task<> disableLane(LaneScene scene);
    QCoro::Task<> setLaneNode(LaneScene scene, SmartProxyCandidate candidate);
    std::optional<ProxyLane> laneOf(LaneScene scene) const;
    // Every country's candidates, "US" first, then by code.
    QList<SmartProxyCandidate> laneAllCandidates() const;
    // The user took over: the watchdog rests until a lane change or a mode switch.
    void releaseLaneAutomation();
    // The AI-lane watchdog; a call while one runs returns at once.
    QCoro::Task<> probeAiLane();

    bool laneAutomationEnabled() const { return _laneAutomation; }

    // ---- backups of other profiles ----

    QCoro::Task<FailoverTestResult> testFailoverTargets(qint64 profileId,
                                                        QList<BeginnerProxyTarget> targets);

    // Registers the reactions to the state; called once by the provider.
    void _listen();
    void _dispose();

private:
    struct CountryTip;

    std::optional<QString> _profileKey() const;
    BeginnerProfilePreset _currentPreset() const;
    bool _busy() const;
    void _notify(const QString& text) const;
    void _invalidate();
    void _maybeShowDeepPermissionGuide(BeginnerHomeMode mode);
    void _maybeShowCountryMismatchTip(const BeginnerProxyTarget& target);
    struct ProbeRecord {
        BeginnerProxyTarget target;
        qint64 value = -1;
        QString url;
    };
    void _recordProbes(const QList<ProbeRecord>& records, SmartProxyProbeEventType eventType);
    QString _testUrlFor(const BeginnerProxyTarget& target,
                        const std::optional<QString>& testUrlOverride) const;
    void _captureFailoverDelays(qint64 profileId, const QList<BeginnerProxyTarget>& targets,
                                const QString& url);

    QCoro::Task<bool> _saveLane(LaneScene scene, ProxyLane lane, bool verify = false);
    QCoro::Task<> _probeAiLane();
    bool _aiWatchCurrent(qint64 generation, const std::optional<QString>& key) const;

    rx::Ref _ref;
    std::optional<qint64> _lastAiActionMs;
    int _aiFailures = 0;
    qint64 _laneGeneration = 0;
    bool _aiProbeRunning = false;
    bool _disposed = false;
    bool _laneAutomation = true;
    std::shared_ptr<CountryTip> _countryTip;
};

}  // namespace ostrune
