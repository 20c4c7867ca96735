// The lane operations and the AI-lane watchdog of the beginner home controller.

#include <algorithm>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/scheduler.h"
#include "core/core_controller.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "providers/active_lane_routes.h"
#include "providers/derived.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// The type is autoCountry even when the user picked the node, so the watchdog may replace it; a
// manual target would get a notice instead.
BeginnerProxyTarget laneTargetFrom(const SmartProxyCandidate& candidate) {
    return BeginnerProxyTarget{.groupName = candidate.groupName,
                               .proxyName = candidate.proxyName,
                               .type = BeginnerProxyTargetType::autoCountry,
                               .countryCode = candidate.countryCode,
                               .profileId = std::nullopt,
                               .failoverTargets = {}};
}

}  // namespace

// Returns a copy, so callers can change it freely and nothing is stored until _saveLane. A lane
// that is switched off is returned too.
std::optional<ProxyLane> BeginnerHomeController::laneOf(LaneScene scene) const {
    for (const ProxyLane& lane : _currentPreset().lanes) {
        if (lane.scene == scene)
            return lane;
    }
    return std::nullopt;
}

QList<SmartProxyCandidate> BeginnerHomeController::laneAllCandidates() const {
    QList<SmartProxyCandidate> all = _ref.read(smartProxyCandidatesProvider(std::nullopt));
    // The stable sort keeps the provider's order within a country, so the first entry of each
    // country stays its first choice. Codes HK, US, DE come out as US, DE, HK.
    std::stable_sort(all.begin(), all.end(),
                     [](const SmartProxyCandidate& a, const SmartProxyCandidate& b) {
                         const bool aUs = a.countryCode == QStringLiteral("US");
                         const bool bUs = b.countryCode == QStringLiteral("US");
                         if (aUs != bUs)
                             return aUs;
                         return a.countryCode < b.countryCode;
                     });
    return all;
}

// Picks the node by itself: the first candidate of the scene's preferred country, else the first
// of laneAllCandidates.
QCoro::Task<bool> BeginnerHomeController::enableLane(LaneScene scene) {
    const LaneSceneInfo& info = laneSceneInfoOf(scene);
    // A direct scene has no exit node, so it is stored without a target and needs no candidates.
    if (info.isDirect) {
        QCoro::Task<bool> saving = _saveLane(
            scene,
            ProxyLane{.scene = scene, .enable = true, .target = std::nullopt, .extraDomains = {}});
        // A QCoro task starts running when it is created, so the preset is already updated here,
        // and the notice need not wait for the profile to be applied.
        _notify(info.title + QStringLiteral("已开启"));
        co_await std::move(saving);
        co_return true;
    }
    std::optional<SmartProxyCandidate> candidate;
    if (!info.preferredCountry.isEmpty()) {
        const QList<SmartProxyCandidate> preferred =
            _ref.read(smartProxyCandidatesProvider(info.preferredCountry));
        if (!preferred.isEmpty())
            candidate = preferred.first();
    }
    if (!candidate) {
        const QList<SmartProxyCandidate> all = laneAllCandidates();
        if (!all.isEmpty())
            candidate = all.first();
    }
    if (!candidate)
        co_return false;
    // Holds the controller alive while the coroutine is suspended, even if the provider drops it
    // meanwhile.
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    QCoro::Task<bool> saving = _saveLane(scene, ProxyLane{.scene = scene,
                                                          .enable = true,
                                                          .target = laneTargetFrom(*candidate),
                                                          .extraDomains = {}});
    _notify(info.title + QStringLiteral("已开启 · 出口 ") + candidate->proxyName);
    co_await std::move(saving);
    co_return true;
}

// Flips the enable flag alone, so the stored lane keeps its target and extra domains. A scene that
// was never stored is left that way.
QCoro::Task<> BeginnerHomeController::disableLane(LaneScene scene) {
    std::optional<ProxyLane> lane = laneOf(scene);
    if (!lane)
        co_return;
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    lane->enable = false;
    QCoro::Task<bool> saving = _saveLane(scene, *lane);
    co_await std::move(saving);
}

QCoro::Task<> BeginnerHomeController::setLaneNode(LaneScene scene, SmartProxyCandidate candidate) {
    // Starting from the stored lane preserves its extra domains; choosing a node also switches on
    // a lane that was off.
    ProxyLane lane = laneOf(scene).value_or(
        ProxyLane{.scene = scene, .enable = false, .target = std::nullopt, .extraDomains = {}});
    lane.enable = true;
    lane.target = laneTargetFrom(candidate);
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    QCoro::Task<bool> saving = _saveLane(scene, lane);
    _notify(QStringLiteral("已切换") + laneSceneInfoOf(scene).title + QStringLiteral("节点 · ") +
            candidate.proxyName);
    co_await std::move(saving);
}

// Stores the lane in the current profile's preset, then applies the profile. With verify the core
// must really use the new node, or the old preset is put back. False also means that there was no
// profile, or that the state moved on during the wait.
QCoro::Task<bool> BeginnerHomeController::_saveLane(LaneScene scene, ProxyLane lane, bool verify) {
    const std::optional<QString> key = _profileKey();
    if (!key)
        co_return false;
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    // A save without verify hands the lanes back to the watchdog. The watchdog's own save passes
    // verify and leaves the flag alone, so it cannot undo a release by the user.
    if (!verify)
        _laneAutomation = true;
    const std::shared_ptr<BeginnerHome> home = _ref.read(beginnerHomeProvider.notifier());
    // Has to be read before the update below, since the rollback restores this copy.
    const BeginnerProfilePreset before = _currentPreset();
    home->update([&](BeginnerHomeProps props) {
        // A profile without a preset starts from a default one. Removing the scene's entry before
        // appending leaves one lane per scene.
        BeginnerProfilePreset preset = props.profiles.value(*key);
        preset.lanes.removeIf([scene](const ProxyLane& l) { return l.scene == scene; });
        preset.lanes.append(lane);
        props.profiles.insert(*key, preset);
        return props;
    });
    // Taken after the update, so a bump caused by storing the lane does not count as a change from
    // elsewhere.
    qint64 generation = _laneGeneration;
    // Captures generation by reference, so the later reassignment also moves the baseline of this
    // check.
    const auto current = [&] {
        return !_disposed && generation == _laneGeneration && _profileKey() == key;
    };
    const std::shared_ptr<SetupAction> setup = _ref.read(setupActionProvider.notifier());
    if (!verify) {
        QCoro::Task<> applying = setup->applyProfile(ApplyOptions{.force = true, .silence = true});
        co_await std::move(applying);
        if (!current())
            co_return false;
        _ref.read(checkIpNumProvider.notifier())->add();
        co_return true;
    }
    QCoro::Task<bool> applying = setup->applyProfileChecked(true, true);
    const bool applied = co_await std::move(applying);
    if (!current())
        co_return false;
    // A successful apply is not enough: the scene's active route is followed through the groups to
    // the node it ends at. No route gives nullopt, which never equals the target's name.
    const QMap<LaneScene, QString> routes = _ref.read(activeLaneRoutesProvider);
    const std::optional<QString> exit =
        routes.contains(scene) ? resolveLaneExit(routes.value(scene), _ref.read(groupsProvider))
                               : std::nullopt;
    if (applied && lane.target && exit == lane.target->proxyName) {
        _ref.read(checkIpNumProvider.notifier())->add();
        co_return true;
    }
    // The core did not take the node: the preset before goes back, exactly.
    home->update([&](BeginnerHomeProps props) {
        props.profiles.insert(*key, before);
        return props;
    });
    // Restoring the preset is an update as well, so the baseline is taken anew before the second
    // apply.
    generation = _laneGeneration;
    QCoro::Task<bool> again = setup->applyProfileChecked(true, true);
    const bool restored = co_await std::move(again);
    // If even the old preset could not be applied, no route is known to hold, so the active routes
    // are emptied. A newer change is left untouched.
    if (current() && !restored)
        _ref.read(activeLaneRoutesProvider.notifier())->replace({});
    co_return false;
}

// The flag stays set across every wait inside, which stops overlapping probes. An exception is
// held until the flag is cleared, as otherwise one failure would block the later probes.
QCoro::Task<> BeginnerHomeController::probeAiLane() {
    if (_aiProbeRunning || _disposed)
        co_return;
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    _aiProbeRunning = true;
    std::exception_ptr error;
    try {
        QCoro::Task<> probing = _probeAiLane();
        co_await std::move(probing);
    } catch (...) {
        error = std::current_exception();
    }
    _aiProbeRunning = false;
    if (error)
        std::rethrow_exception(error);
}

// Checked after each delay test, because the user may have switched profile, lane or proxy while
// it ran; a stale result must not change anything.
bool BeginnerHomeController::_aiWatchCurrent(qint64 generation,
                                             const std::optional<QString>& key) const {
    return !_disposed && generation == _laneGeneration && _profileKey() == key && _laneAutomation &&
           _ref.read(isStartProvider);
}

QCoro::Task<> BeginnerHomeController::_probeAiLane() {
    // While another profile is loaded for a backup test, its lanes are not this profile's.
    if (!_ref.read(isStartProvider) || !_laneAutomation ||
        _ref.read(beginnerHomeOperationNotifier).has_value())
        co_return;
    // Generation and profile are noted before the first wait, for _aiWatchCurrent to compare with.
    const qint64 generation = _laneGeneration;
    const std::optional<QString> key = _profileKey();
    const std::optional<ProxyLane> lane = laneOf(LaneScene::ai);
    // With nothing to watch the count restarts, so old failures do not weigh on a lane enabled
    // later.
    if (!lane || !lane->enable || !lane->target) {
        _aiFailures = 0;
        co_return;
    }
    const BeginnerProxyTarget target = *lane->target;
    const QString url = laneSceneInfoOf(LaneScene::ai).probeUrl;
    CoreController* core = _ref.read(coreControllerProvider);
    QCoro::Task<Delay> testing = core->getDelay(url, target.proxyName);
    const Delay delay = co_await std::move(testing);
    if (!_aiWatchCurrent(generation, key))
        co_return;
    // A missing, zero or negative delay counts as a failure; one good answer clears the count.
    if (delay.value.value_or(-1) > 0) {
        _aiFailures = 0;
        co_return;
    }
    // One failed test may be a passing glitch, so the first just counts and the second in a row
    // goes on. The count is kept, so further failures also get past this line.
    if (++_aiFailures < 2)
        co_return;
    // Monotonic time keeps the spacing right when the system clock is changed. After an action at
    // 1,000,000 ms, a failure at 1,600,000 is held back and one at 1,900,000 passes.
    const qint64 nowMs = scheduler().monotonicMs();
    if (_lastAiActionMs && nowMs - *_lastAiActionMs < aiActionSpacingMs)
        co_return;
    // A manually chosen node is never swapped, just reported. The notice counts as an action, so
    // it is not repeated with each failing probe.
    if (target.type == BeginnerProxyTargetType::manual) {
        _lastAiActionMs = nowMs;
        _notify(QStringLiteral("AI 专线：当前手动节点不可用，请检查或更换节点"));
        co_return;
    }
    // Replacements stay in the target's country, "US" when it has none.
    const QString country = target.countryCode && !target.countryCode->isEmpty()
                                ? target.countryCode->toUpper()
                                : QStringLiteral("US");
    // Three different nodes: one that sits in several groups counts once.
    QList<SmartProxyCandidate> replacements;
    QStringList names;
    for (const SmartProxyCandidate& candidate : _ref.read(smartProxyCandidatesProvider(country))) {
        // The failing node itself is left out too.
        if (candidate.proxyName == target.proxyName || names.contains(candidate.proxyName))
            continue;
        names.append(candidate.proxyName);
        replacements.append(candidate);
    }
    if (replacements.isEmpty()) {
        _lastAiActionMs = nowMs;
        _notify(QStringLiteral("AI 专线：同国家暂无其他可用节点，请检查或手动更换"));
        co_return;
    }
    std::optional<SmartProxyCandidate> chosen;
    // Tested one after another in candidate order, stopping at the first that answers; with fewer
    // than three, mid returns what there is.
    for (const SmartProxyCandidate& candidate : replacements.mid(0, 3)) {
        QCoro::Task<Delay> trying = core->getDelay(url, candidate.proxyName);
        const Delay answer = co_await std::move(trying);
        if (!_aiWatchCurrent(generation, key))
            co_return;
        if (answer.value.value_or(-1) > 0) {
            chosen = candidate;
            break;
        }
    }
    // No action time is set here, so the next failing probe may search again at once.
    if (!chosen)
        co_return;
    // Copied from the stored lane so that its extra domains carry over.
    ProxyLane next = *lane;
    next.target = laneTargetFrom(*chosen);
    QCoro::Task<bool> saving = _saveLane(LaneScene::ai, next, true);
    const bool saved = co_await std::move(saving);
    // Read again, because success is announced just when the stored lane is on and still holds the
    // chosen node. Otherwise count and action time stay, and the next failing probe can retry.
    const std::optional<ProxyLane> stored = laneOf(LaneScene::ai);
    if (saved && !_disposed && _profileKey() == key && stored && stored->enable && stored->target &&
        stored->target->proxyName == chosen->proxyName) {
        _aiFailures = 0;
        // Read afresh, as the tests and the save took time since nowMs.
        _lastAiActionMs = scheduler().monotonicMs();
        _notify(QStringLiteral("AI 专线节点异常，已自动切到同国家节点「") + chosen->proxyName +
                QStringLiteral("」"));
    }
}

}  // namespace ostrune
