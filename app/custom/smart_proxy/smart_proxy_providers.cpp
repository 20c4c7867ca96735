/*
 * Wires the candidate lists, the scorer and the probe storage into the provider graph. Candidates
 * of the current profile are worked out synchronously from the group state, while those of a given
 * profile id come from a coroutine that waits for the core's reply. The scorer is a plain value;
 * the store and the repository are marked keepAlive, as is the per-profile family.
 */
#include "custom/smart_proxy/smart_proxy_providers.h"

#include "core/core_controller.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "models/record_json.h"
#include "providers/profile_state.h"
#include "providers/proxies_view.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// The id is taken by value because the coroutine outlives the caller's reference to it. Everything
// that needs ref or the profile record, the label included, is done before the co_await, so
// nothing touches ref after the suspension.
QCoro::Task<QList<SmartProxyCandidate>> readProfileCandidates(rx::Ref& ref, qint64 profileId) {
    const std::optional<Profile> profile = ref.watch(profileProvider(profileId));
    if (!profile)
        co_return QList<SmartProxyCandidate>();
    CoreController* controller = ref.watch(coreControllerProvider);
    const QString label = ProfileExtension::realLabel(*profile);
    auto reply = controller->getConfig(profileId);
    const Json config = co_await std::move(reply);
    co_return buildSmartProxyCandidatesFromConfigMap(config, QString::number(profileId), label);
}

}  // namespace

const rx::ProviderFamily<std::optional<QString>, QList<SmartProxyCandidate>>
    smartProxyCandidatesProvider{
        "smartProxyCandidatesProvider",
        [](rx::Ref& ref, const std::optional<QString>& countryCode) {
            // Both providers are watched before the id is tested, so the dependencies are the same
            // with and without a current profile.
            const std::optional<qint64> profileId = ref.watch(currentProfileIdProvider);
            const GroupsState& groups = ref.watch(currentGroupsStateProvider);
            if (!profileId)
                return QList<SmartProxyCandidate>();
            return buildSmartProxyCandidates(countryCode, groups.value,
                                             QString::number(*profileId));
        }};

const rx::FutureProviderFamily<qint64, QList<SmartProxyCandidate>>
    smartProxyProfileCandidatesProvider{
        "smartProxyProfileCandidatesProvider",
        [](rx::Ref& ref, const qint64& profileId) { return readProfileCandidates(ref, profileId); },
        {rx::keepAlive}};

const rx::Provider<SmartProxyScorer> smartProxyScorerProvider{
    "smartProxyScorerProvider", [](rx::Ref&) { return SmartProxyScorer(); }};

const rx::NotifierProvider<SmartProxyProbeStore> smartProxyProbeStoreProvider{
    "smartProxyProbeStoreProvider", {rx::keepAlive}};

const rx::Provider<std::shared_ptr<SmartProxyProbeRepository>> smartProxyProbeRepositoryProvider{
    "smartProxyProbeRepositoryProvider",
    [](rx::Ref& ref) {
        return std::make_shared<SmartProxyProbeRepository>(*ref.watch(databaseProvider));
    },
    {rx::keepAlive}};

}  // namespace ostrune
