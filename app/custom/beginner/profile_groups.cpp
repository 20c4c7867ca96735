/*
 * Rebuilds a profile's groups from the configuration JSON the core returns and looks up the delays
 * of its nodes. readBeginnerProfileGroups watches the profile record, awaits the configuration and
 * hands it to beginnerGroupsFromConfigMap, which skips malformed entries instead of failing on
 * them. Delays come from the failover store first and from the delay table second.
 * failoverRawDelayIn applies that order to maps the caller holds and failoverRawDelayProvider
 * applies it to watched providers, so a change to the order belongs in both.
 */
#include "custom/beginner/profile_groups.h"

#include <QHash>

#include "core/core_controller.h"
#include "custom/beginner/beginner_failover_tests.h"
#include "enum/enum_info.h"
#include "models/proxy_compute.h"
#include "models/record_json.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"

namespace ostrune {

namespace {

// A scalar as the text a profile means by it; none for null, lists and maps.
std::optional<QString> profileScalarText(const Json& value) {
    // Strings are read directly because dump() would wrap them in quotes. Numbers and booleans
    // dump to bare text, so a node written as 123 is named "123".
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number() || value.is_boolean())
        return QString::fromStdString(value.dump());
    return std::nullopt;
}

std::optional<QString> profileFieldText(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return profileScalarText(*found);
}

QCoro::Task<QList<Group>> readBeginnerProfileGroups(rx::Ref& ref, qint64 profileId) {
    const std::optional<Profile> profile = ref.watch(profileProvider(profileId));
    // A profile without a record gives an empty list, and the core is not asked for its
    // configuration.
    if (!profile)
        co_return QList<Group>();
    CoreController* controller = ref.watch(coreControllerProvider);
    auto reply = controller->getConfig(profileId);
    const Json config = co_await std::move(reply);
    co_return beginner::beginnerGroupsFromConfigMap(config);
}

}  // namespace

namespace beginner {

GroupType parseGroupType(const std::optional<QString>& type) {
    if (!type)
        return GroupType::Selector;
    try {
        // The reader throws on a text it does not know. Catching it here keeps one odd type from
        // costing the profile all its groups.
        return GroupTypeFromCore::read(Json(type->toStdString()));
    } catch (const std::exception&) {
        return GroupType::Selector;
    }
}

QList<Group> beginnerGroupsFromConfigMap(const Json& config) {
    if (!config.is_object())
        return {};
    // Types of the plain nodes by name. An entry lacking a name or a type is left out, and of two
    // entries with one name the later one counts.
    QHash<QString, QString> nodeTypes;
    const auto proxies = config.find("proxies");
    if (proxies != config.end() && proxies->is_array()) {
        for (const Json& entry : *proxies) {
            if (!entry.is_object())
                continue;
            const std::optional<QString> name = profileFieldText(entry, "name");
            const std::optional<QString> type = profileFieldText(entry, "type");
            if (name && type)
                nodeTypes.insert(*name, *type);
        }
    }
    const auto groupsJson = config.find("proxy-groups");
    if (groupsJson == config.end() || !groupsJson->is_array())
        return {};
    // The types of all groups are collected before any group is built, because a group may list
    // another that is declared further down.
    QHash<QString, GroupType> groupTypes;
    for (const Json& entry : *groupsJson) {
        if (!entry.is_object())
            continue;
        if (const std::optional<QString> name = profileFieldText(entry, "name"))
            groupTypes.insert(*name, parseGroupType(profileFieldText(entry, "type")));
    }
    QList<Group> groups;
    for (const Json& entry : *groupsJson) {
        if (!entry.is_object())
            continue;
        const std::optional<QString> name = profileFieldText(entry, "name");
        const auto members = entry.find("proxies");
        // An empty member list still makes a group, a missing one does not. The type of a group
        // dropped here stays in groupTypes, so groups that list it still show it with its type.
        if (!name || members == entry.end() || !members->is_array())
            continue;
        Group group;
        group.type = parseGroupType(profileFieldText(entry, "type"));
        group.now = profileFieldText(entry, "now");
        const auto hidden = entry.find("hidden");
        // The is_boolean test has to come before get<bool>, which throws on other kinds of value.
        // A "hidden" written as the text "true" therefore counts as not hidden.
        group.hidden = hidden != entry.end() && hidden->is_boolean() && hidden->get<bool>();
        group.testUrl = profileFieldText(entry, "url");
        group.name = *name;
        for (const Json& member : *members) {
            // No member is dropped, so all has one entry per listed member in the same order. A
            // list or map becomes its JSON text and null becomes an empty name.
            const QString memberName = profileScalarText(member).value_or(
                member.is_null() ? QString() : QString::fromStdString(member.dump()));
            QString type = nodeTypes.value(memberName);
            // A node's type wins over that of a group with the same name. A name known to neither
            // keeps an empty type, which makes isBuiltInOutbound judge it by name.
            if (!nodeTypes.contains(memberName) && groupTypes.contains(memberName))
                type = enumName(groupTypes.value(memberName));
            group.all.append(Proxy{.name = memberName, .type = type, .now = std::nullopt});
        }
        groups.append(std::move(group));
    }
    return groups;
}

std::optional<qint64> failoverRawDelayIn(const QMap<QString, std::optional<qint64>>& store,
                                         const DelayMap& table, qint64 profileId,
                                         const QString& proxyName, const QString& testUrl) {
    // The test is for presence, not for the number: a stored 0 or negative delay is returned as it
    // is. An entry that holds none is treated like a missing one and falls through to the table.
    if (const std::optional<qint64> stored =
            store.value(failoverDelayKey(profileId, proxyName, testUrl), std::nullopt))
        return stored;
    return table.value(testUrl).value(proxyName, std::nullopt);
}

// The owning profile comes from the profileId argument, not from the candidate's own text id. It
// must be set, since orderFailoverTargets drops targets without one. An empty country code is
// stored as none.
BeginnerProxyTarget targetForFailoverCandidate(const SmartProxyCandidate& candidate,
                                               qint64 profileId) {
    return BeginnerProxyTarget{.groupName = candidate.groupName,
                               .proxyName = candidate.proxyName,
                               .type = BeginnerProxyTargetType::manual,
                               .countryCode = candidate.countryCode.isEmpty()
                                                  ? std::nullopt
                                                  : std::optional<QString>(candidate.countryCode),
                               .profileId = profileId,
                               .failoverTargets = {}};
}

}  // namespace beginner

// Profile 7, URL "u" and node "n" give "7|u|n". Equality and hashing use the fields, so names that
// contain "|" cannot make two queries equal.
QString FailoverDelayQuery::toString() const {
    return QString::number(profileId) + QLatin1Char('|') + testUrl + QLatin1Char('|') + proxyName;
}

const rx::FutureProviderFamily<qint64, QList<Group>> beginnerProfileGroupsProvider{
    "beginnerProfileGroupsProvider",
    [](rx::Ref& ref, const qint64& profileId) { return readBeginnerProfileGroups(ref, profileId); },
    {rx::keepAlive}};

const rx::ProviderFamily<FailoverDelayQuery, std::optional<qint64>> failoverRawDelayProvider{
    "failoverRawDelayProvider", [](rx::Ref& ref, const FailoverDelayQuery& query) {
        const QString key =
            beginner::failoverDelayKey(query.profileId, query.proxyName, query.testUrl);
        // Selecting the single entry means that new delays of other nodes do not recompute this
        // one. The key is captured by value, so the selector does not depend on this call's
        // locals.
        const std::optional<qint64> stored = ref.watch(failoverDelayStoreProvider.select(
            [key](const QMap<QString, std::optional<qint64>>& store) {
                return store.value(key, std::nullopt);
            }));
        if (stored)
            return stored;
        // Reached only while the store has no delay for the node. As long as it has one, the table
        // is not watched and its changes cause no recomputation.
        return ref.watch(
            delayDataSourceProvider.select([query](const DelayMap& table) -> std::optional<qint64> {
                return table.value(query.testUrl).value(query.proxyName, std::nullopt);
            }));
    }};

}  // namespace ostrune
