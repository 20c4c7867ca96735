/*
 * Probes the node in use and up to two of its country, then decides whether to advise the user,
 * switch within the group or move to a backup in another profile. The watch (policy, profile and
 * target) is set by activate and dropped by release. A pass builds a plan from it, tests the nodes
 * one after another, stores the samples and asks the repository for a recommendation. Changes from
 * outside raise _generation, and a pass compares its own copy after each wait that could hide such
 * a change. Monotonic times space out probes, switches and notices.
 */
#include "custom/smart_proxy/smart_proxy_probe_controller.h"

#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "core/core_controller.h"
#include "custom/smart_proxy/automatic_selection.h"
#include "custom/smart_proxy/beginner_mode_in_force.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_country.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "models/group.h"
#include "models/profile.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/profile_state.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// Three minutes, two minutes and twenty minutes. Other events get 0, which _canProbe lets through
// whatever the last time was.
qint64 minimumIntervalMs(SmartProxyProbeEventType event) {
    switch (event) {
        case SmartProxyProbeEventType::startupProbe:
            return 180'000;
        case SmartProxyProbeEventType::connectivityChanged:
            return 120'000;
        case SmartProxyProbeEventType::backgroundProbe:
            return 1'200'000;
        default:
            return 0;
    }
}

// Looks at the samples of this pass alone, so older good history cannot justify a switch to a node
// that has just failed.
bool hasFreshSuccess(const QList<SmartProxyProbeSample>& fresh,
                     const SmartProxyCandidate& candidate) {
    for (const SmartProxyProbeSample& sample : fresh) {
        if (sample.candidate == candidate && sample.success && sample.delayMs.value_or(0) > 0)
            return true;
    }
    return false;
}

// Compares names exactly. A saved target can outlive its node, for instance when the configuration
// was updated and the node renamed.
bool hasMember(const Group& group, const QString& name) {
    for (const Proxy& proxy : group.all) {
        if (proxy.name == name)
            return true;
    }
    return false;
}

// Gives empty text when neither the stored code nor the names yield a country; the caller then
// treats the target as one of another country.
QString targetCountry(const BeginnerProxyTarget& target) {
    if (target.countryCode && !target.countryCode->trimmed().isEmpty())
        return target.countryCode->trimmed().toUpper();
    return inferSmartProxyCountryCode(target.groupName + QLatin1Char(' ') + target.proxyName)
        .value_or(QString())
        .toUpper();
}

}  // namespace

SmartProxyProbeController::SmartProxyProbeController(rx::Ref ref) : _ref(std::move(ref)) {}

// Cancels the timer alone; completing a waiter is left to _dispose.
SmartProxyProbeController::~SmartProxyProbeController() {
    if (_addressTimer)
        scheduler().cancel(*_addressTimer);
}

void SmartProxyProbeController::_listen() {
    // The listeners hold weak pointers, so a subscription does not keep the controller alive and a
    // late call finds nothing to act on.
    const std::weak_ptr<SmartProxyProbeController> weak = weak_from_this();
    const auto releasing = [weak](const auto&) {
        if (auto self = weak.lock())
            self->release();
    };
    // Ends a running pass but keeps the watch, unlike releasing, which drops both. Stopping and
    // starting again therefore leaves the target in place.
    const auto raising = [weak](const auto&) {
        if (auto self = weak.lock())
            ++self->_generation;
    };
    _ref.listen(currentProfileIdProvider, releasing);
    _ref.listen(selectedMapProvider, releasing);
    _ref.listen(patchClashConfigProvider.select([](const PatchClashConfig& config) {
        return std::pair{config.mode, config.tun.enable};
    }),
                releasing);
    _ref.listen(
        networkSettingProvider.select([](const NetworkProps& props) { return props.systemProxy; }),
        releasing);
    _ref.listen(isStartProvider, raising);
    // Only the stored targets count: the home's own layout and onboarding writes (made on its
    // first frames at start) must not drop the start-up pass.
    _ref.listen(
        beginnerHomeProvider.select([](const BeginnerHomeProps& props) { return props.profiles; }),
        raising);
    _ref.listen(currentPageLabelProvider, [weak](const PageLabel& page) {
        auto self = weak.lock();
        if (self && page == PageLabel::dashboard)
            self->release();
    });
    // An empty address also ends the wait: the pass then reads it and stops. Without a pass
    // waiting there is nothing to do.
    _ref.listen(localIpProvider, [weak](const std::optional<QString>& address) {
        auto self = weak.lock();
        if (!self || !address || !self->_addressWaiter)
            return;
        // Taken out of the member before it is completed, so code that runs on completion finds no
        // old waiter and can set a new one.
        Completer<Unit> waiter = *std::exchange(self->_addressWaiter, std::nullopt);
        if (self->_addressTimer)
            scheduler().cancel(*std::exchange(self->_addressTimer, std::nullopt));
        waiter.complete(Unit{});
    });
}

// The flag is set first: a pass woken by the completed waiter then fails _isRunning and ends
// instead of hanging on an address that no longer matters.
void SmartProxyProbeController::_dispose() {
    _disposed = true;
    if (_addressTimer)
        scheduler().cancel(*std::exchange(_addressTimer, std::nullopt));
    if (_addressWaiter)
        std::exchange(_addressWaiter, std::nullopt)->complete(Unit{});
}

// Raises _generation, so a pass that calls this makes its own copy stale and must take the new
// value if it wants to go on.
void SmartProxyProbeController::activate(SmartProxyPolicy policy, BeginnerProxyTarget target) {
    // Delivers a release still pending from a selection change before the new state is set.
    (void)_ref.read(selectedMapProvider);
    ++_generation;
    _policy = policy;
    // Ties the watch to the profile current at this moment. A caller that also changes the profile
    // has to do so first, or _activePolicy finds a mismatch and yields none.
    _activeProfileId = _ref.read(currentProfileIdProvider);
    _target = std::move(target);
}

void SmartProxyProbeController::release() {
    ++_generation;
    _policy.reset();
    _activeProfileId.reset();
    _target.reset();
}

// Stops a running pass and starts the settle time that holds back automatic switches; the watch
// itself stays.
void SmartProxyProbeController::markManualSelect() {
    ++_generation;
    _lastManualMs = scheduler().monotonicMs();
}

std::optional<std::pair<SmartProxyPolicy, BeginnerProxyTarget>> SmartProxyProbeController::watched()
    const {
    if (!_policy || !_target)
        return std::nullopt;
    return std::pair{*_policy, *_target};
}

// One pass at a time: a call during a pass returns at once and is dropped, not queued.
QCoro::Task<> SmartProxyProbeController::probeCurrentMode(SmartProxyProbeEventType event) {
    if (_busy || _disposed)
        co_return;
    // Holds the controller alive while the coroutine is suspended, even if its provider lets go of
    // it meanwhile.
    const std::shared_ptr<SmartProxyProbeController> keep = shared_from_this();
    _busy = true;
    std::exception_ptr error;
    try {
        QCoro::Task<> pass = _probeCurrentMode(event);
        co_await std::move(pass);
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before the exception goes on to the caller; otherwise one failed pass would block
    // all later ones.
    _busy = false;
    if (error)
        std::rethrow_exception(error);
}

// Yields the watched policy just while the settings still match it: same profile, rule mode and
// the matching kind of traffic capture.
std::optional<SmartProxyPolicy> SmartProxyProbeController::_activePolicy() const {
    if (!_policy || !_activeProfileId || _activeProfileId != _ref.read(currentProfileIdProvider))
        return std::nullopt;
    const PatchClashConfig config = _ref.read(patchClashConfigProvider);
    if (config.mode != Mode::rule)
        return std::nullopt;
    // TUN is looked at before the system proxy. With both on, a daily watch counts as inactive and
    // a deep one as active.
    if (config.tun.enable)
        return _policy == SmartProxyPolicy::deep ? _policy : std::nullopt;
    if (_ref.read(networkSettingProvider).systemProxy)
        return _policy == SmartProxyPolicy::daily ? _policy : std::nullopt;
    return std::nullopt;
}

// Needs no watch, unlike _isCurrent, so it can be asked before a plan exists.
bool SmartProxyProbeController::_isRunning() const {
    return !_disposed && _ref.read(isStartProvider);
}

// The check to repeat after a co_await: g must be the generation the caller started with or last
// renewed.
bool SmartProxyProbeController::_isCurrent(qint64 g) const {
    return !_disposed && g == _generation && _ref.read(isStartProvider) &&
           _activePolicy().has_value();
}

// Works from the state at this moment and gives none when a part is missing, which ends the pass
// quietly.
std::optional<SmartProxyProbePlan> SmartProxyProbeController::_buildPlan() const {
    const std::optional<qint64> profileId = _ref.read(currentProfileIdProvider);
    const std::optional<SmartProxyPolicy> policy = _activePolicy();
    if (!profileId || !policy || !_target)
        return std::nullopt;
    const QString p = QString::number(*profileId);
    const std::optional<Group> group =
        GroupsExt::getGroup(_ref.read(groupsProvider), _target->groupName);
    // The group's own current node comes first, as it reflects what the core uses; the saved
    // selection fills in when the group is not found or names no node.
    QString node;
    if (group && group->now && !group->now->isEmpty())
        node = *group->now;
    else
        node = _ref.read(selectedMapProvider).value(_target->groupName);
    if (node.isEmpty())
        return std::nullopt;
    // The node's name is asked before the saved code. With a target of HK, a node "JP 01" gives JP
    // and is rejected below, while "Node 3" gives none and takes HK.
    std::optional<QString> code = inferSmartProxyCountryCode(node);
    if (!code)
        code = _target->countryCode;
    if (!code || code->isEmpty())
        return std::nullopt;
    // The node in use is not of the target's country: neither probed nor switched.
    if (_target->countryCode && _target->countryCode->toUpper() != code->toUpper())
        return std::nullopt;
    // A copy of the target with the node in use put in, so that the saved target in the plan stays
    // as it was stored.
    BeginnerProxyTarget inUse = *_target;
    inUse.proxyName = node;
    inUse.countryCode = code;
    const std::optional<SmartProxyCandidate> current = candidateFromTarget(p, inUse);
    if (!current)
        return std::nullopt;
    // Just the target's group is searched, so a switch stays inside it. Without the group the plan
    // holds the node in use alone.
    const QList<Group> groups = group ? QList<Group>{*group} : QList<Group>{};
    const QList<SmartProxyCandidate> candidates = selectSmartProxyProbeCandidates(
        buildSmartProxyCandidates(current->countryCode, groups, p), *current);
    return SmartProxyProbePlan{
        .target = *_target, .policy = *policy, .current = *current, .candidates = candidates};
}

// A key not seen before passes. A start-up probe recorded at 10'000 refuses the next at 189'999
// and allows it at 190'000.
bool SmartProxyProbeController::_canProbe(const QString& key, SmartProxyProbeEventType event,
                                          qint64 nowMs) const {
    const auto last = _lastProbeMs.constFind(key);
    if (last == _lastProbeMs.constEnd())
        return true;
    return nowMs - *last >= minimumIntervalMs(event);
}

void SmartProxyProbeController::_restoreWatch() {
    // A watch already set wins over the stored targets.
    if (_policy)
        return;
    const std::optional<SmartProxyPolicy> policy = beginnerModeInForce(
        _ref.read(isStartProvider), _ref.read(coreStatusProvider),
        _ref.read(patchClashConfigProvider).mode, _ref.read(realTunEnableProvider),
        _ref.read(networkSettingProvider).systemProxy);
    const std::optional<qint64> profileId = _ref.read(currentProfileIdProvider);
    if (!policy || !profileId)
        return;
    // Stored targets are looked up by the profile's id as decimal text; a profile without an entry
    // leaves the watch unset.
    const BeginnerHomeProps home = _ref.read(beginnerHomeProvider);
    const auto preset = home.profiles.constFind(QString::number(*profileId));
    if (preset == home.profiles.constEnd())
        return;
    const std::optional<BeginnerProxyTarget> target =
        *policy == SmartProxyPolicy::deep ? preset->deep : preset->daily;
    if (target)
        activate(*policy, *target);
}

// Ends through the address listener, the timer or _dispose, whichever comes first, so the wait is
// bounded. A waiter already present is shared instead of starting a second timer.
QCoro::Task<> SmartProxyProbeController::_waitForAddress() {
    if (!_addressWaiter) {
        _addressWaiter = Completer<Unit>();
        const std::weak_ptr<SmartProxyProbeController> weak = weak_from_this();
        _addressTimer = scheduler().schedule(std::chrono::milliseconds(addressWaitMs), [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            // This timer has fired, so its handle is dropped before anyone tries to cancel it.
            self->_addressTimer.reset();
            if (self->_addressWaiter)
                std::exchange(self->_addressWaiter, std::nullopt)->complete(Unit{});
        });
    }
    QCoro::Task<Unit> waiting = _addressWaiter->future();
    co_await std::move(waiting);
}

QCoro::Task<> SmartProxyProbeController::_probeCurrentMode(SmartProxyProbeEventType event) {
    // Must precede the copy of _generation below: activate raises the counter, and a copy taken
    // earlier would be stale at once.
    if (event == SmartProxyProbeEventType::startupProbe)
        _restoreWatch();
    if (!_isRunning())
        co_return;
    const qint64 g = _generation;

    // Offline every node fails: such samples would count against them for hours, and the
    // failover would switch profiles for nothing.
    std::optional<QString> address = _ref.read(localIpProvider);
    if (!address) {
        QCoro::Task<> waiting = _waitForAddress();
        co_await std::move(waiting);
        if (!_isRunning() || g != _generation)
            co_return;
        address = _ref.read(localIpProvider);
    }
    // Empty text stands for offline and ends the pass. An address still absent after the wait is
    // merely unknown, and the probing goes on.
    if (address && address->isEmpty())
        co_return;

    const std::optional<SmartProxyProbePlan> plan = _buildPlan();
    if (!plan)
        co_return;
    // Two clocks read together: the wall time dates the decision, the monotonic time measures
    // intervals and is not moved by a clock change. The pair later converts one into the other.
    const QDateTime now = scheduler().now();
    const qint64 nowMs = scheduler().monotonicMs();
    // For example "3:daily:backgroundProbe:HK". Each event has its own interval, and a change of
    // profile, mode or country can be probed without waiting.
    const QString key = QStringList{plan->current.profileId, enumName(plan->policy),
                                    enumName(event), plan->current.countryCode}
                            .join(QLatin1Char(':'));
    if (!_canProbe(key, event, nowMs))
        co_return;
    // Noted before the tests, so a pass that fails or is cut short still uses up its interval.
    _lastProbeMs.insert(key, nowMs);

    CoreController* core = _ref.read(coreControllerProvider);
    const std::shared_ptr<ProxiesAction> proxies = _ref.read(proxiesActionProvider.notifier());
    const QList<Group> groups = _ref.read(groupsProvider);
    QList<SmartProxyProbeSample> fresh;
    // The pass's samples reach the table in one write (one transaction), also when the pass
    // ends early: those measured stay recorded.
    bool stale = false;
    std::exception_ptr error;
    try {
        // Nodes are tested in turn, the node in use first; the limit of 3 repeats the plan's own.
        for (const SmartProxyCandidate& candidate : plan->candidates.mid(0, 3)) {
            const std::optional<Group> group = GroupsExt::getGroup(groups, candidate.groupName);
            const QString url =
                _ref.read(realTestUrlProvider(group ? group->testUrl : std::nullopt));
            QCoro::Task<Delay> testing = core->getDelay(url, candidate.proxyName);
            const Delay delay = co_await std::move(testing);
            // The result that arrived after a change is thrown away, while samples taken before it
            // are still stored below.
            if (!_isCurrent(g)) {
                stale = true;
                break;
            }
            // A missing value counts as a failure, in the same form as a time-out.
            const qint64 value = delay.value.value_or(-1);
            // 0 marks a test in progress in the table; this one is over.
            proxies->setDelay(
                Delay{.name = candidate.proxyName, .url = url, .value = value == 0 ? -1 : value});
            // Takes the value unchanged: a 0 becomes a failed sample there, in line with the -1
            // shown for the node.
            fresh.append(
                SmartProxyProbeSample::delay(candidate, scheduler().now(), value, event, url));
        }
    } catch (...) {
        // Held back so that the samples measured so far are stored before the caller sees the
        // failure.
        error = std::current_exception();
    }
    if (!fresh.isEmpty() && !_disposed)
        _ref.read(smartProxyProbeStoreProvider.notifier())->addAll(fresh);
    if (error)
        std::rethrow_exception(error);
    // With part of the nodes untested, the samples are no basis for a switch.
    if (stale)
        co_return;
    QCoro::Task<> deciding = _maybeFastFailover(*plan, fresh, now, nowMs, g);
    co_await std::move(deciding);
}

// The arguments are taken by value because the coroutine outlives its suspensions. An automatic
// target may switch within its group; a hand-picked one gets a notice, or moves to its backups
// once its node has failed twice in a row.
QCoro::Task<> SmartProxyProbeController::_maybeFastFailover(SmartProxyProbePlan plan,
                                                            QList<SmartProxyProbeSample> fresh,
                                                            QDateTime now, qint64 nowMs, qint64 g) {
    // After a switch, automatic or by hand, the connection gets the settle time before anything is
    // decided again.
    if ((_lastSwitchMs && nowMs - *_lastSwitchMs < settleMs) ||
        (_lastManualMs && nowMs - *_lastManualMs < settleMs))
        co_return;
    const QList<SmartProxyProbeSample> memory = _ref.read(smartProxyProbeStoreProvider) + fresh;
    // The store may already hold this pass's samples. Without the merge a single failure could
    // count twice and reach the limit of 2 below.
    const QList<SmartProxyProbeSample> merged = mergeSmartProxySamples(memory);
    const SmartProxyScorer scorer = _ref.read(smartProxyScorerProvider);
    const std::shared_ptr<SmartProxyProbeRepository> repository =
        _ref.read(smartProxyProbeRepositoryProvider);
    std::optional<QDateTime> lastSwitchAt;
    // Turns the monotonic time of the switch into a wall time: with nowMs 500'000 and a switch at
    // 200'000 it lies 300 seconds before now.
    if (_lastSwitchMs)
        lastSwitchAt = now.addMSecs(-(nowMs - *_lastSwitchMs));
    SmartProxyRecommendationRequest request{.policy = plan.policy,
                                            .current = plan.current,
                                            .candidates = plan.candidates,
                                            .recentSamples = memory,
                                            .now = now,
                                            .window = std::chrono::seconds(21600),
                                            .lastSwitchAt = lastSwitchAt};
    QCoro::Task<SmartProxyRecommendation> recommending =
        repository->recommend(std::move(request), scorer);
    const SmartProxyRecommendation recommendation = co_await std::move(recommending);
    // The user may have chosen another node while the recommendation was worked out.
    if (!_isCurrent(g))
        co_return;
    const std::optional<SmartProxyCandidate> best =
        recommendation.target ? std::optional(recommendation.target->candidate) : std::nullopt;
    // A recommendation that names the node in use is no reason to switch.
    const bool failover = recommendation.decision == SmartProxyDecisionType::fastFailover && best &&
                          *best != plan.current;

    // Scores on demand, since several paths end without needing the count. A node in use that has
    // no score counts as 0 failures, which prevents a move to another profile.
    const auto currentFailures = [&] {
        const QList<SmartProxyScore> scores =
            scorer.score(plan.candidates, plan.current, now, merged);
        for (const SmartProxyScore& score : scores) {
            if (score.candidate == plan.current)
                return score.consecutiveFailures;
        }
        return qint64(0);
    };

    const bool automatic = plan.target.type == BeginnerProxyTargetType::autoCountry ||
                           plan.target.type == BeginnerProxyTargetType::failover;
    if (automatic) {
        if (failover && hasFreshSuccess(fresh, *best)) {
            // The best node leads and the plan follows. With A in use, B best and C third the
            // order is B, A, B, C; skipping A and the repeat leaves B, then C.
            QList<SmartProxyCandidate> order{*best};
            order += plan.candidates;
            QList<SmartProxyCandidate> tried;
            for (const SmartProxyCandidate& node : order) {
                if (node == plan.current || tried.contains(node))
                    continue;
                tried.append(node);
                if (!hasFreshSuccess(fresh, node))
                    continue;
                // An earlier failed switch has waited on the core, so the state may have changed
                // since the last round.
                if (!_isCurrent(g))
                    co_return;
                QCoro::Task<bool> switching = _switchTo(node, plan, g);
                if (co_await std::move(switching)) {
                    globalState().showNotifier(
                        QStringLiteral("智能护航：已自动切到同国家更稳节点「") + node.proxyName +
                        QStringLiteral("」"));
                    // Has to end here: the successful switch called activate, and g no longer
                    // matches.
                    co_return;
                }
            }
        }
    } else if (failover && (plan.target.failoverTargets.isEmpty() || currentFailures() < 2)) {
        // A hand-picked node is never switched within its profile.
        _notify(QStringLiteral("当前节点「") + plan.current.proxyName +
                QStringLiteral("」似乎不稳定，可在首页切换到「") + best->proxyName +
                QStringLiteral("」"));
        co_return;
    }
    // Moving to another profile is the heavier step and needs 2 failures in a row, even when no
    // node of the group could take over.
    if (!_isCurrent(g) || currentFailures() < 2)
        co_return;
    // A hand-picked node's backups in other profiles take over as an automatic target's do.
    if (!automatic && plan.target.failoverTargets.isEmpty())
        co_return;
    QCoro::Task<std::optional<bool>> vendor = _maybeSameCountryVendorFailover(plan, g);
    const std::optional<bool> result = co_await std::move(vendor);
    // Compared with false on purpose: an absent result means that something else changed
    // meanwhile, which calls for no notice.
    if (result == false) {
        _notify(
            QStringLiteral("智能护航：同一国家暂时没有可用线路，请检查网络或手动更换节点/国家"));
    }
}

// True only after the reloaded groups show the node as selected. On false the caller may try the
// next node.
QCoro::Task<bool> SmartProxyProbeController::_switchTo(SmartProxyCandidate candidate,
                                                       SmartProxyProbePlan plan, qint64 g) {
    if (!_isCurrent(g))
        co_return false;
    const std::shared_ptr<ProxiesAction> proxies = _ref.read(proxiesActionProvider.notifier());
    bool changed = false;
    try {
        QCoro::Task<> changing = proxies->changeProxy(candidate.groupName, candidate.proxyName);
        co_await std::move(changing);
        // Checked between the two steps; after a change from outside, changed stays false and the
        // selection is not saved.
        if (_isCurrent(g)) {
            QCoro::Task<> reloading = proxies->updateGroups();
            co_await std::move(reloading);
            changed = true;
        }
    } catch (...) {
        commonPrint().log(
            QStringLiteral("Smart proxy switch failed: ") + errorText(std::current_exception()),
            LogLevel::warning);
    }
    if (!changed || !_isCurrent(g))
        co_return false;
    const std::optional<Group> group =
        GroupsExt::getGroup(_ref.read(groupsProvider), candidate.groupName);
    // The call returning without an exception is not enough: the group itself must name the node,
    // or the saved selection would differ from what is in use.
    if (!group || group->now != candidate.proxyName)
        co_return false;
    {
        const AutomaticSelection::Scope automatic(_ref.read(automaticSelectionProvider));
        // Writing the selection triggers the release listener, so activate has to follow and set
        // the watch again. The scope spans both, which marks the change as automatic while it is
        // made.
        _ref.read(profilesActionProvider.notifier())
            ->updateCurrentSelectedMap(candidate.groupName, candidate.proxyName);
        // The saved target stays: the next plan reads the new node from the group.
        activate(plan.policy, plan.target);
    }
    // Starts the settle time, counted from the finished switch and not from the start of the pass.
    _lastSwitchMs = scheduler().monotonicMs();
    _addSample(SmartProxyProbeSample::switchMarker(candidate, scheduler().now(),
                                                   QStringLiteral("fastFailover")));
    co_return true;
}

// For each backup: store its node, make its profile current, apply, test, select and read back; on
// failure undo this and take the next. True means switched, false that no backup worked, and none
// that the attempt was overtaken by a change or could not be undone.
QCoro::Task<std::optional<bool>> SmartProxyProbeController::_maybeSameCountryVendorFailover(
    SmartProxyProbePlan plan, qint64 g) {
    const QString country = plan.current.countryCode.toUpper();
    // Same-country backups first, then the others in their stored order.
    const QList<BeginnerProxyTarget> targets =
        orderFailoverTargets(country, plan.target.failoverTargets);
    // Kept for the rollback, and for skipping backups that lie in the profile already in use.
    const std::optional<qint64> original = _ref.read(currentProfileIdProvider);
    const std::shared_ptr<Profiles> profiles = _ref.read(profilesProvider.notifier());
    const std::shared_ptr<SetupAction> setup = _ref.read(setupActionProvider.notifier());
    const std::shared_ptr<ProxiesAction> proxies = _ref.read(proxiesActionProvider.notifier());
    const std::shared_ptr<AutomaticSelection> automatic = _ref.read(automaticSelectionProvider);
    CoreController* core = _ref.read(coreControllerProvider);
    // Captures g by reference, because g is renewed after each activate below; a copy would report
    // the function's own changes as foreign ones.
    const auto valid = [this, &g] { return _isCurrent(g); };

    for (const BeginnerProxyTarget& t : targets) {
        if (!valid())
            co_return std::nullopt;
        if (!t.profileId || *t.profileId == original)
            continue;
        const qint64 id = *t.profileId;
        const std::optional<Profile> stored =
            ProfilesExt::getProfile(_ref.read(profilesProvider), id);
        const std::optional<SmartProxyCandidate> candidate =
            candidateFromTarget(QString::number(id), t);
        // Skips a backup whose profile has been deleted or whose country cannot be told.
        if (!stored || !candidate)
            continue;
        const bool sameCountry = targetCountry(t) == country;

        // Only the one selection entry changes, on the profile as stored at each moment: a
        // subscription update or a deletion meanwhile stays.
        const std::optional<QString> previous =
            stored->selectedMap.contains(t.groupName)
                ? std::optional(stored->selectedMap.value(t.groupName))
                : std::nullopt;
        // Starts from the plan's target, so its type and its list of backups carry over to the new
        // profile.
        BeginnerProxyTarget moved = plan.target;
        moved.groupName = t.groupName;
        moved.proxyName = t.proxyName;
        moved.countryCode = candidate->countryCode;
        moved.profileId = id;
        {
            const AutomaticSelection::Scope scope(automatic);
            // The order counts: the node is stored before its profile becomes current, so the
            // profile is applied with the right selection. Both changes can trigger a release, and
            // activate binds the current profile, so it comes last.
            profiles->updateProfile(id, [&t](const Profile& profile) {
                Profile next = profile;
                next.selectedMap.insert(t.groupName, t.proxyName);
                return next;
            });
            _ref.read(currentProfileIdProvider.notifier())->set(id);
            activate(plan.policy, moved);
        }
        // activate has raised the counter; from here valid() detects changes made by others.
        g = _generation;

        bool ok = false;
        bool failed = false;
        try {
            QCoro::Task<bool> applying = setup->applyProfileChecked(true, true);
            ok = co_await std::move(applying);
            // Leaves without a rollback: someone else has changed the state, and restoring the old
            // profile would overwrite that newer choice.
            if (!valid())
                co_return std::nullopt;
            const std::optional<Group> group =
                ok ? GroupsExt::getGroup(_ref.read(groupsProvider), t.groupName) : std::nullopt;
            // The applied configuration must still hold the saved node; testing a name that is
            // gone would be pointless.
            ok = group && hasMember(*group, t.proxyName);
            if (ok) {
                const QString url = _ref.read(realTestUrlProvider(group->testUrl));
                QCoro::Task<Delay> testing = core->getDelay(url, t.proxyName);
                const Delay delay = co_await std::move(testing);
                if (!valid())
                    co_return std::nullopt;
                // An absent value and 0 both count as failed; a real answer is at least 1 ms.
                ok = delay.value.value_or(-1) >= 1;
            }
            if (ok) {
                QCoro::Task<> changing = proxies->changeProxy(t.groupName, t.proxyName);
                co_await std::move(changing);
                if (!valid())
                    co_return std::nullopt;
                QCoro::Task<> reloading = proxies->updateGroups();
                co_await std::move(reloading);
                if (!valid())
                    co_return std::nullopt;
                // Read again after the reload: the earlier group is a copy from before the change
                // and still names the old node.
                const std::optional<Group> now =
                    GroupsExt::getGroup(_ref.read(groupsProvider), t.groupName);
                ok = now && now->now == t.proxyName;
            }
        } catch (...) {
            failed = true;
            commonPrint().log(QStringLiteral("Smart proxy failover attempt failed: ") +
                                  errorText(std::current_exception()),
                              LogLevel::warning);
        }
        // The language allows no co_await inside a catch block, so the rollback, which waits,
        // follows outside it.
        if (failed) {
            if (!valid())
                co_return std::nullopt;
            // The exception may have come after ok was set, as when the reload of the groups
            // throws once the delay test has passed.
            ok = false;
        }

        if (ok) {
            _lastSwitchMs = scheduler().monotonicMs();
            // Records the move under the backup's own candidate, with a reason that tells the two
            // kinds of move apart.
            _addSample(SmartProxyProbeSample::switchMarker(
                *candidate, scheduler().now(),
                sameCountry ? QStringLiteral("sameCountryVendorFailover")
                            : QStringLiteral("crossCountryVendorFailover")));
            globalState().showNotifier(
                (sameCountry ? QStringLiteral("智能护航：主厂商异常，已切到同国家厂商「")
                             : QStringLiteral("智能护航：同国家线路均不可用，已切到跨国家备用「")) +
                t.proxyName + QStringLiteral("」"));
            co_return true;
        }

        {
            const AutomaticSelection::Scope scope(automatic);
            // Undoes the one entry on the profile as it is now, not from the copy read earlier, so
            // other changes made meanwhile survive.
            profiles->updateProfile(id, [&t, &previous](const Profile& profile) {
                Profile next = profile;
                if (previous)
                    next.selectedMap.insert(t.groupName, *previous);
                else
                    next.selectedMap.remove(t.groupName);
                return next;
            });
            // Same order as on the way in: selection, profile, then the watch on the original
            // target.
            _ref.read(currentProfileIdProvider.notifier())->set(original);
            activate(plan.policy, plan.target);
        }
        // Renewed again, or the check after the rollback would take this function's own activate
        // for a foreign change.
        g = _generation;
        bool restored = false;
        try {
            QCoro::Task<bool> applying = setup->applyProfileChecked(true, true);
            restored = co_await std::move(applying);
        } catch (...) {
            commonPrint().log(QStringLiteral("Smart proxy rollback failed: ") +
                                  errorText(std::current_exception()),
                              LogLevel::warning);
        }
        // If the original profile cannot be brought back, no further backup is tried: the next
        // attempt would have no sound state to return to.
        if (!restored || !valid())
            co_return std::nullopt;
    }
    // Also reached with no backup stored or all of them skipped, so false can mean that nothing
    // was tried.
    if (valid())
        co_return false;
    co_return std::nullopt;
}

// One time limit covers all texts sent through here: a notice within the settle time of the last
// one is dropped, even if its words differ. Messages about a completed switch bypass it.
void SmartProxyProbeController::_notify(const QString& text) {
    const qint64 nowMs = scheduler().monotonicMs();
    if (_lastNoticeMs && nowMs - *_lastNoticeMs < settleMs)
        return;
    _lastNoticeMs = nowMs;
    globalState().showNotifier(text);
}

void SmartProxyProbeController::_addSample(const SmartProxyProbeSample& sample) {
    _ref.read(smartProxyProbeStoreProvider.notifier())->add(sample);
}

const rx::Provider<std::shared_ptr<SmartProxyProbeController>> smartProxyProbeControllerProvider{
    "smartProxyProbeControllerProvider",
    [](rx::Ref& ref) {
        auto controller = std::make_shared<SmartProxyProbeController>(ref);
        // Called after construction because weak_from_this gives nothing until a shared_ptr owns
        // the object.
        controller->_listen();
        // Holds a weak pointer, so the callback does not extend the controller's life.
        ref.onDispose([weak = std::weak_ptr(controller)] {
            if (auto self = weak.lock())
                self->_dispose();
        });
        return controller;
    },
    {rx::keepAlive}};

}  // namespace ostrune
