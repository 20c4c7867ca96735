/*
 * Works out which member a group uses, which node that leads to, and the latency and description
 * to show, as derived providers over the reported groups, the stored choices, the settings and the
 * delay table. Nothing here writes state; a result is recomputed when something it watched
 * changes. The stored choice feeds the group's current member, while latency and description both
 * go through the resolver for nested groups.
 */
#include "providers/proxy_selection.h"

#include "common/string_extension.h"
#include "enum/enum_info.h"
#include "models/group.h"
#include "models/proxy_compute.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// Exact comparison, case included: a type spelled differently counts as a plain proxy and is shown
// without a node.
bool isGroupTypeName(const QString& type) {
    for (const GroupType groupType : enumValues<GroupType>()) {
        if (enumName(groupType) == type)
            return true;
    }
    return false;
}

}  // namespace

QString DelayKey::toString() const {
    // Both arguments go into one arg call, so a "%2" inside a proxy name stays text instead of
    // being filled in.
    return QStringLiteral("(proxyName: %1, testUrl: %2)")
        .arg(proxyName, testUrl.value_or(QStringLiteral("null")));
}

const rx::ProviderFamily<QString, std::optional<QString>> proxyNameProvider{
    "proxyNameProvider", [](rx::Ref& ref, const QString& groupName) {
        // The selector narrows the map to this group's entry, so a choice made in another group
        // wakes no reader.
        return ref.watch(selectedMapProvider.select(
            [groupName](const QMap<QString, QString>& map) -> std::optional<QString> {
                const auto it = map.constFind(groupName);
                if (it == map.cend())
                    return std::nullopt;
                return *it;
            }));
    }};

const rx::ProviderFamily<QString, std::optional<QString>> selectedProxyNameProvider{
    "selectedProxyNameProvider", [](rx::Ref& ref, const QString& groupName) {
        const QString chosen = ref.watch(proxyNameProvider(groupName)).value_or(QString());
        const std::optional<Group> group =
            ref.watch(groupsProvider.select([groupName](const QList<Group>& groups) {
                return GroupsExt::getGroup(groups, groupName);
            }));
        // Without the group there is no member to name, even if a choice is still stored for it.
        if (!group)
            return std::optional<QString>();
        return std::optional<QString>(GroupExt::getCurrentSelectedName(*group, chosen));
    }};

const rx::ProviderFamily<QString, SelectedProxyState> realSelectedProxyStateProvider{
    "realSelectedProxyStateProvider", [](rx::Ref& ref, const QString& name) {
        // A chain can pass through other groups, so the whole list and map are watched, not one
        // entry.
        return computeRealSelectedProxyState(name, ref.watch(groupsProvider),
                                             ref.watch(selectedMapProvider));
    }};

const rx::ProviderFamily<std::optional<QString>, QString> realTestUrlProvider{
    "realTestUrlProvider", [](rx::Ref& ref, const std::optional<QString>& testUrl) {
        const QString setting = ref.watch(
            appSettingProvider.select([](const AppSettingProps& s) { return s.testUrl; }));
        return StringNullExt::takeFirstValid(testUrl, {setting});
    }};

const rx::ProviderFamily<DelayKey, std::optional<qint64>> delayProvider{
    "delayProvider", [](rx::Ref& ref, const DelayKey& key) {
        const QString baseUrl = ref.watch(realTestUrlProvider(key.testUrl));
        const SelectedProxyState resolved =
            ref.watch(realSelectedProxyStateProvider(key.proxyName));
        // With caller URL A, setting S and group URL G the key is G; without G it is A, without
        // both S.
        const QString testUrl = StringNullExt::takeFirstValid(resolved.testUrl, {baseUrl});
        // Only this one entry of the table: other results do not wake the card.
        return ref.watch(delayDataSourceProvider.select(
            [testUrl, name = resolved.proxyName](const DelayMap& table) -> std::optional<qint64> {
                const auto byName = table.constFind(testUrl);
                if (byName == table.cend())
                    return std::nullopt;
                // Looked up by the resolved node, so a group shows the latency of the node it
                // leads to.
                const auto delay = byName->constFind(name);
                if (delay == byName->cend())
                    return std::nullopt;
                return *delay;
            }));
    }};

const rx::ProviderFamily<Proxy, QString> proxyDescProvider{
    "proxyDescProvider", [](rx::Ref& ref, const Proxy& proxy) {
        if (!isGroupTypeName(proxy.type))
            return proxy.type;
        // Reduced to a bool: changes inside the group do not wake this watch, only its appearing
        // or vanishing.
        const bool reported =
            ref.watch(groupsProvider.select([name = proxy.name](const QList<Group>& groups) {
                return GroupsExt::getGroup(groups, name).has_value();
            }));
        if (!reported)
            return proxy.type;
        const QString resolved = ref.watch(realSelectedProxyStateProvider(proxy.name)).proxyName;
        // Type "Selector" resolved to node "A" reads "Selector(A)"; with an empty result it reads
        // "Selector(*)".
        return proxy.type + u'(' + (resolved.isEmpty() ? QStringLiteral("*") : resolved) + u')';
    }};

}  // namespace ostrune
