/*
 * Derives the state of profiles from the profile list, the settings, the database and the core.
 * The current profile is looked up in the watched list and feeds the selections and the expanded
 * groups. Two coroutines serve the asynchronous providers: one gathers the inputs of an apply
 * according to the overwrite kind, the other has the core parse a profile. Both make their watch
 * calls before the first co_await, so their dependencies are registered ahead of any suspension.
 */
#include "providers/profile_state.h"

#include "core/core_controller.h"
#include "database/database.h"
#include "models/record_json.h"
#include "providers/database_lists.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// The id is taken by value, so the coroutine frame has its own copy to read after a co_await.
QCoro::Task<SetupState> readSetupState(rx::Ref& ref, std::optional<qint64> profileId) {
    // The whole profile is watched, so a change in a field not used here starts the computation
    // again as well.
    const std::optional<Profile> profile = ref.watch(profileProvider(profileId));
    SetupState state;
    state.profileId = profileId;
    if (profile && profile->lastUpdateDate)
        state.profileLastUpdateDate = profile->lastUpdateDate->toMSecsSinceEpoch();
    state.overwriteType = profile ? profile->overwriteType : OverwriteType::standard;
    state.dns =
        ref.watch(patchClashConfigProvider.select([](const PatchClashConfig& c) { return c.dns; }));
    state.overrideDns = ref.watch(overrideDnsProvider);
    // Without an id the DNS settings are still returned. This exit is also what makes each
    // *profileId below valid.
    if (!profileId)
        co_return state;
    Database* database = ref.watch(databaseProvider);
    // Just the fields of the chosen kind are read and the others keep their defaults. An id with
    // no profile counts as standard and still queries the added rules of that id.
    switch (state.overwriteType) {
        case OverwriteType::standard: {
            auto added = database->rulesDao.queryAddedRules(*profileId).get();
            state.addedRules = co_await std::move(added);
            break;
        }
        case OverwriteType::script:
            // A script kind with no script chosen leaves state.script at its default, as does a
            // profile that is missing.
            if (profile && profile->scriptId) {
                auto script = database->scriptsDao.get(*profile->scriptId).getSingleOrNull();
                state.script = co_await std::move(script);
            }
            break;
        case OverwriteType::custom: {
            auto rules = database->rulesDao.queryProfileCustomRules(*profileId).get();
            state.rules = co_await std::move(rules);
            auto groups = database->proxyGroupsDao.query(*profileId).get();
            state.proxyGroups = co_await std::move(groups);
            break;
        }
    }
    co_return state;
}

QCoro::Task<ClashConfig> readClashConfig(rx::Ref& ref, qint64 profileId) {
    CoreController* controller = ref.watch(coreControllerProvider);
    // A refresh or an edit stores a new file under a new date: parse that one.
    ref.watch(profileProvider(profileId).select([](const std::optional<Profile>& profile) {
        return profile ? profile->lastUpdateDate : std::nullopt;
    }));
    auto reply = controller->getConfig(profileId);
    const Json json = co_await std::move(reply);
    ClashConfig config = ClashConfig::fromJson(json);
    OrderedTextMap types;
    for (const Proxy& proxy : config.proxies)
        types.insert(proxy.name, proxy.type);
    // Groups go in after the proxies so that their entry is the one that stays: a proxy and a
    // group both named "A" leave the group's type under "A".
    for (const ProxyGroup& group : config.proxyGroups)
        types.insert(group.name, enumWire(group.type));
    config.proxyTypeMap = std::move(types);
    co_return config;
}

}  // namespace

// Watching the id reruns the body when another profile becomes current, and the selection is then
// made with the new id.
const rx::Provider<std::optional<Profile>> currentProfileProvider{
    "currentProfileProvider", [](rx::Ref& ref) {
        const std::optional<qint64> id = ref.watch(currentProfileIdProvider);
        return ref.watch(profilesProvider.select([id](const QList<Profile>& profiles) {
            return ProfilesExt::getProfile(profiles, id);
        }));
    }};

const rx::ProviderFamily<std::optional<qint64>, std::optional<Profile>> profileProvider{
    "profileProvider", [](rx::Ref& ref, const std::optional<qint64>& id) {
        return ref.watch(profilesProvider.select([id](const QList<Profile>& profiles) {
            return ProfilesExt::getProfile(profiles, id);
        }));
    }};

const rx::ProviderFamily<std::optional<qint64>, OverwriteType> overwriteTypeProvider{
    "overwriteTypeProvider", [](rx::Ref& ref, const std::optional<qint64>& id) {
        // Selecting the kind alone keeps a change of the profile's name or date from reaching the
        // watchers.
        return ref.watch(profileProvider(id).select([](const std::optional<Profile>& profile) {
            return profile ? profile->overwriteType : OverwriteType::standard;
        }));
    }};

// Runs again whenever the current profile is announced as changed, and the stored selections then
// replace the state held so far.
QMap<QString, QString> SelectedMap::build() {
    const std::optional<Profile> profile = ref().watch(currentProfileProvider);
    return profile ? profile->selectedMap : QMap<QString, QString>();
}

QSet<QString> UnfoldSet::build() {
    const std::optional<Profile> profile = ref().watch(currentProfileProvider);
    return profile ? profile->unfoldSet : QSet<QString>();
}

const rx::NotifierProvider<SelectedMap> selectedMapProvider{"selectedMapProvider"};
const rx::NotifierProvider<UnfoldSet> unfoldSetProvider{"unfoldSetProvider"};

const rx::Provider<UpdateParams> updateParamsProvider{
    "updateParamsProvider", [](rx::Ref& ref) {
        const RouteMode routeMode = ref.watch(
            networkSettingProvider.select([](const NetworkProps& n) { return n.routeMode; }));
        // The route mode lives in another settings object, so it is watched first and captured.
        // The selection then compares finished parameters, not whole configurations.
        return ref.watch(patchClashConfigProvider.select(
            [routeMode](const PatchClashConfig& c) { return updateParamsOf(c, routeMode); }));
    }};

const rx::FutureProviderFamily<std::optional<qint64>, SetupState> setupStateProvider{
    "setupStateProvider",
    [](rx::Ref& ref, const std::optional<qint64>& id) { return readSetupState(ref, id); }};

const rx::FutureProviderFamily<qint64, ClashConfig> clashConfigProvider{
    "clashConfigProvider",
    [](rx::Ref& ref, const qint64& profileId) { return readClashConfig(ref, profileId); }};

}  // namespace ostrune
