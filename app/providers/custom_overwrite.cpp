/*
 * Gathers the names a profile's custom overwrite may refer to and answers the editors' validity
 * questions from them. customOverwriteDateProvider joins the parsed configuration with the stored
 * groups; the five checks each select one bool out of that record through
 * watchCustomOverwriteCheck. The two notifiers at the end carry the record being edited and have
 * to be overridden with a value before they are read.
 */
#include "providers/custom_overwrite.h"

#include <stdexcept>

#include "providers/database_lists.h"
#include "providers/profile_state.h"

namespace ostrune {

namespace {

using ParsedNames = VM3<QList<Proxy>, QList<QString>, QList<QString>>;

// An absent list and an empty one both pass, since neither names anything that could be missing.
// One unknown name fails the whole list.
template <typename Set>
bool holdsEvery(const Set& set, const std::optional<QList<QString>>& names) {
    if (!names)
        return true;
    for (const QString& name : *names) {
        if (!set.contains(name))
            return false;
    }
    return true;
}

// One answer from the profile's names: its readers hear of a change only when it flips.
template <typename Check>
bool watchCustomOverwriteCheck(rx::Ref& ref, qint64 profileId, Check check) {
    // The selector runs again on each change of the record, but its reader is woken only when the
    // bool differs. The check is kept beyond this call, which is why the callers capture their
    // names by value rather than refer to the key.
    return ref.watch(customOverwriteDateProvider(profileId).select(std::move(check)));
}

}  // namespace

const rx::ProviderFamily<qint64, CustomOverwriteDate> customOverwriteDateProvider{
    "customOverwriteDateProvider", [](rx::Ref& ref, const qint64& profileId) {
        // An AsyncValue keeps its last data while loading again and after a failure.
        const ParsedNames parsed = ref.watch(
            clashConfigProvider(profileId).select([](const rx::AsyncValue<ClashConfig>& value) {
                const ClashConfig* config = value.valueOrNull();
                // Only the three name lists are taken from the configuration, so a change
                // elsewhere in it leaves the record alone. Without a parse all three are empty.
                return config
                           ? ParsedNames{config->proxies, config->subRules, config->proxyProviders}
                           : ParsedNames{};
            }));
        const VM<QList<ProxyGroup>> groups = ref.watch(proxyGroupsProvider(profileId).select(
            [](const rx::AsyncValue<QList<ProxyGroup>>& value) {
                const QList<ProxyGroup>* list = value.valueOrNull();
                return VM<QList<ProxyGroup>>{list ? *list : QList<ProxyGroup>()};
            }));
        // The sub-rules (b) go last and the proxy providers (c) before them. Both are lists of
        // strings, so swapping them would still compile and make the checks test against the wrong
        // names.
        return CustomOverwriteDate::create(parsed.a, groups.a, parsed.c, parsed.b);
    }};

const rx::ProviderFamily<VM2<qint64, std::optional<QString>>, bool>
    customOverwriteProxyProviderIsValidProvider{
        "customOverwriteProxyProviderIsValidProvider",
        [](rx::Ref& ref, const VM2<qint64, std::optional<QString>>& key) {
            return watchCustomOverwriteCheck(
                ref, key.a, [name = key.b](const CustomOverwriteDate& date) {
                    // The optional is tested first: an absent name fails here, unlike an absent
                    // list in holdsEvery.
                    return name.has_value() && date.proxyProviders.contains(*name);
                });
        }};

const rx::ProviderFamily<VM2<qint64, QList<QString>>, bool> customOverwriteUseIsValidProvider{
    "customOverwriteUseIsValidProvider", [](rx::Ref& ref, const VM2<qint64, QList<QString>>& key) {
        return watchCustomOverwriteCheck(ref, key.a,
                                         [names = key.b](const CustomOverwriteDate& date) {
                                             return holdsEvery(date.proxyProviders, names);
                                         });
    }};

const rx::ProviderFamily<VM2<qint64, QList<QString>>, bool> customOverwriteProxiesIsValidProvider{
    "customOverwriteProxiesIsValidProvider",
    [](rx::Ref& ref, const VM2<qint64, QList<QString>>& key) {
        return watchCustomOverwriteCheck(ref, key.a,
                                         [names = key.b](const CustomOverwriteDate& date) {
                                             return holdsEvery(date.ruleTargets, names);
                                         });
    }};

const rx::ProviderFamily<VM2<qint64, ProxyGroup>, bool> customOverwriteGroupIsValidProvider{
    "customOverwriteGroupIsValidProvider", [](rx::Ref& ref, const VM2<qint64, ProxyGroup>& key) {
        return watchCustomOverwriteCheck(ref, key.a,
                                         [group = key.b](const CustomOverwriteDate& date) {
                                             // Both halves must hold. A group with proxies {"HK"}
                                             // and no use list passes once "HK" is a rule target;
                                             // adding an unknown provider to use makes it fail.
                                             return holdsEvery(date.ruleTargets, group.proxies) &&
                                                    holdsEvery(date.proxyProviders, group.use);
                                         });
    }};

const rx::ProviderFamily<VM2<qint64, std::optional<QString>>, bool>
    customOverwriteTargetIsValidProvider{
        "customOverwriteTargetIsValidProvider",
        [](rx::Ref& ref, const VM2<qint64, std::optional<QString>>& key) {
            return watchCustomOverwriteCheck(
                ref, key.a, [name = key.b](const CustomOverwriteDate& date) {
                    return name.has_value() && date.ruleTargets.contains(*name);
                });
        }};

ProxyGroup ProxyGroupProvider::build() {
    // Reached when the provider is read outside a scope that overrides it. Throwing shows the
    // missing override at once, where an empty group would let an editor work on a record nobody
    // gave it.
    throw std::logic_error("Initialization proxyGroupProvider error");
}

Rule RuleProvider::build() {
    throw std::logic_error("Initialization RuleProvider error");
}

const rx::NotifierProvider<ProxyGroupProvider> proxyGroupProvider{"proxyGroupProvider"};
const rx::NotifierProvider<RuleProvider> ruleProvider{"ruleProvider"};

}  // namespace ostrune
