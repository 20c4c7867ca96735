/*
 * Derives what the beginner home shows from app state and owns its controller. The mode in force
 * and each mode's stored target feed the node in use, which in turn feeds the delay text; the
 * onboarding progress builds on the same two. Probe samples take a slower path: store changes are
 * gathered into a revision number, and that number, not the store, reruns the recommendation.
 * Values without a profile, target or mode come out as nullopt or as the text for no delay.
 */
#include "custom/beginner/beginner_providers.h"

#include "common/scheduler.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/smart_proxy/beginner_mode_in_force.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "models/group.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune {

const rx::NotifierProvider<BeginnerHomeOperationState> beginnerHomeOperationNotifier{
    "beginnerHomeOperationNotifier", {rx::keepAlive}};

const rx::NotifierProvider<BeginnerApplyPending> beginnerApplyPendingProvider{
    "beginnerApplyPendingProvider", {rx::keepAlive}};

const rx::Provider<std::shared_ptr<BeginnerHomeController>> beginnerHomeControllerProvider{
    "beginnerHomeControllerProvider",
    [](rx::Ref& ref) {
        // Listening starts once a shared_ptr owns the controller, since shared_from_this would
        // throw inside the constructor.
        auto controller = std::make_shared<BeginnerHomeController>(ref);
        controller->_listen();
        // The callback holds a weak pointer, so it does not prolong the controller's life.
        ref.onDispose([weak = std::weak_ptr(controller)] {
            if (auto self = weak.lock())
                self->_dispose();
        });
        return controller;
    },
    {rx::keepAlive}};

// Derived from the live switches and the core's state, not from the last button pressed, so
// changes made elsewhere show up too. The selects keep other config and network fields from
// causing a rebuild.
const rx::Provider<std::optional<BeginnerHomeMode>> beginnerActiveModeProvider{
    "beginnerActiveModeProvider",
    [](rx::Ref& ref) -> std::optional<BeginnerHomeMode> {
        const std::optional<SmartProxyPolicy> policy =
            beginnerModeInForce(ref.watch(isStartProvider), ref.watch(coreStatusProvider),
                                ref.watch(patchClashConfigProvider.select(
                                    [](const PatchClashConfig& config) { return config.mode; })),
                                ref.watch(realTunEnableProvider),
                                ref.watch(networkSettingProvider.select(
                                    [](const NetworkProps& props) { return props.systemProxy; })));
        if (!policy)
            return std::nullopt;
        return beginner::modeOf(*policy);
    },
    {rx::keepAlive}};

// The target stored for the mode in the current profile; nullopt without a profile, without a
// preset for it, or when that mode has no target yet.
const rx::ProviderFamily<BeginnerHomeMode, std::optional<BeginnerProxyTarget>>
    beginnerTargetProvider{
        "beginnerTargetProvider",
        [](rx::Ref& ref, const BeginnerHomeMode& mode) -> std::optional<BeginnerProxyTarget> {
            const std::optional<qint64> id = ref.watch(currentProfileIdProvider);
            if (!id)
                return std::nullopt;
            const QString key = QString::number(*id);
            // Selects this profile's preset alone, so edits to other profiles do not rebuild the
            // target.
            const std::optional<BeginnerProfilePreset> preset =
                ref.watch(beginnerHomeProvider.select(
                    [key](const BeginnerHomeProps& props) -> std::optional<BeginnerProfilePreset> {
                        const auto found = props.profiles.constFind(key);
                        if (found == props.profiles.constEnd())
                            return std::nullopt;
                        return *found;
                    }));
            if (!preset)
                return std::nullopt;
            return mode == BeginnerHomeMode::deep ? preset->deep : preset->daily;
        }};

// While the mode is in force this is the node its group is on now, which can differ from the
// stored one; otherwise it is the stored node.
const rx::ProviderFamily<BeginnerHomeMode, std::optional<QString>> beginnerNodeInUseProvider{
    "beginnerNodeInUseProvider",
    [](rx::Ref& ref, const BeginnerHomeMode& mode) -> std::optional<QString> {
        const std::optional<BeginnerProxyTarget> target = ref.watch(beginnerTargetProvider(mode));
        if (!target)
            return std::nullopt;
        // With no mode in force the optional is empty and also differs, so the stored name is
        // returned.
        if (ref.watch(beginnerActiveModeProvider) != mode)
            return target->proxyName;
        const QString groupName = target->groupName;
        const std::optional<QString> now =
            ref.watch(groupsProvider.select([groupName](const QList<Group>& groups) {
                const std::optional<Group> group = GroupsExt::getGroup(groups, groupName);
                return group ? group->now : std::nullopt;
            }));
        // With "A" stored and the group on "B" the result is "B"; if the group is gone or reports
        // an empty name, it is "A".
        return now && !now->isEmpty() ? *now : target->proxyName;
    }};

const rx::Provider<OnboardingProgress> onboardingProgressProvider{
    "onboardingProgressProvider",
    [](rx::Ref& ref) {
        const bool hasProfile = ref.watch(profilesProvider.select(
            [](const QList<Profile>& profiles) { return !profiles.isEmpty(); }));
        // The deep target is watched just when daily has none. That is enough: losing the daily
        // target rebuilds this and then watches deep.
        const bool hasTarget = ref.watch(beginnerTargetProvider(BeginnerHomeMode::daily)) ||
                               ref.watch(beginnerTargetProvider(BeginnerHomeMode::deep));
        return OnboardingProgress{
            .hasProfile = hasProfile,
            .hasTarget = hasTarget,
            .hasActiveMode = ref.watch(beginnerActiveModeProvider).has_value()};
    },
    {rx::keepAlive}};

// Shows the delay of the node in use, not of the stored target, so the text follows a switch
// inside the group.
const rx::Provider<QString> beginnerActiveDelayTextProvider{
    "beginnerActiveDelayTextProvider",
    [](rx::Ref& ref) {
        const std::optional<BeginnerHomeMode> mode = ref.watch(beginnerActiveModeProvider);
        if (!mode)
            return beginner::delayText(std::nullopt);
        const std::optional<BeginnerProxyTarget> target = ref.watch(beginnerTargetProvider(*mode));
        const std::optional<QString> node = ref.watch(beginnerNodeInUseProvider(*mode));
        if (!target || !node)
            return beginner::delayText(std::nullopt);
        const QString groupName = target->groupName;
        // Delays are keyed by node and test URL together, so the group's own URL is needed to find
        // the matching entry.
        const std::optional<QString> testUrl =
            ref.watch(groupsProvider.select([groupName](const QList<Group>& groups) {
                const std::optional<Group> group = GroupsExt::getGroup(groups, groupName);
                return group ? group->testUrl : std::nullopt;
            }));
        return beginner::delayText(ref.watch(delayProvider(DelayKey{*node, testUrl})));
    },
    {rx::keepAlive}};

// Counts up at most once per throttleMs, however often the store changes. The first change starts
// a timer and those that follow are absorbed until it fires: 50 changes within one period raise
// the revision by 1.
qint64 BeginnerSampleRevision::build() {
    struct Throttle {
        std::optional<Scheduler::TimerId> timer;
    };
    auto throttle = std::make_shared<Throttle>();
    const std::weak_ptr<Throttle> weakThrottle = throttle;
    rx::Ref r = ref();
    r.listen(smartProxyProbeStoreProvider, [this, throttle](const auto&) {
        if (throttle->timer)
            return;
        throttle->timer =
            scheduler().schedule(std::chrono::milliseconds(throttleMs), [this, throttle] {
                // Cleared before the state is set, so a store change during the notification can
                // start the next period.
                throttle->timer.reset();
                if (mounted())
                    set(state() + 1);
            });
    });
    // The timer callback captures this, so a pending one is cancelled on disposal.
    r.onDispose([throttle] {
        if (throttle->timer)
            scheduler().cancel(*std::exchange(throttle->timer, std::nullopt));
    });
    return 0;
}

const rx::NotifierProvider<BeginnerSampleRevision> beginnerSampleRevisionProvider{
    "beginnerSampleRevisionProvider", {rx::keepAlive}};

// Asks the repository whether another node of the same country suits the mode better, judged by
// recent samples.
const rx::FutureProviderFamily<BeginnerHomeMode, std::optional<SmartProxyRecommendation>>
    beginnerSmartRecommendationProvider{
        "beginnerSmartRecommendationProvider",
        [](rx::Ref& ref,
           const BeginnerHomeMode& mode) -> QCoro::Task<std::optional<SmartProxyRecommendation>> {
            const std::optional<qint64> id = ref.watch(currentProfileIdProvider);
            const std::optional<BeginnerProxyTarget> target =
                ref.watch(beginnerTargetProvider(mode));
            if (!id || !target)
                co_return std::nullopt;
            // A target that yields no candidate cannot be compared, so there is no recommendation.
            const std::optional<SmartProxyCandidate> candidate =
                candidateFromTarget(QString::number(*id), *target);
            if (!candidate)
                co_return std::nullopt;
            (void)ref.watch(beginnerSampleRevisionProvider);
            // Limited to the current node's country, so a recommendation does not move the exit
            // abroad.
            const QList<SmartProxyCandidate> candidates =
                ref.watch(smartProxyCandidatesProvider(candidate->countryCode));
            // The samples are read, not watched: watching would rerun the scoring at every new
            // sample, while the revision above does so at a limited rate. The window of 21600
            // seconds is six hours.
            SmartProxyRecommendationRequest request{
                .policy = beginner::policyOf(mode),
                .current = *candidate,
                .candidates = candidates,
                .recentSamples = ref.read(smartProxyProbeStoreProvider),
                .now = scheduler().now(),
                .window = std::chrono::seconds(21600),
                .lastSwitchAt = std::nullopt};
            const SmartProxyScorer scorer = ref.read(smartProxyScorerProvider);
            // The local shared_ptr keeps the repository alive while the recommendation is awaited.
            const std::shared_ptr<SmartProxyProbeRepository> repository =
                ref.read(smartProxyProbeRepositoryProvider);
            QCoro::Task<SmartProxyRecommendation> recommending =
                repository->recommend(std::move(request), scorer);
            co_return co_await std::move(recommending);
        }};

}  // namespace ostrune
