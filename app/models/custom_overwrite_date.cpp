/*
 * Builds the record the overwrite editors look names up in. The provider and sub-rule names become
 * sets, which drops their order and duplicates, while the rule targets stay an ordered list built
 * by ruleTargetsOf.
 */
#include "models/custom_overwrite_date.h"

#include "enum/enum_ext.h"

namespace ostrune {

CustomOverwriteDate CustomOverwriteDate::create(const QList<Proxy>& proxies,
                                                const QList<ProxyGroup>& proxyGroups,
                                                const QList<QString>& proxyProviders,
                                                const QList<QString>& subRules) {
    CustomOverwriteDate date;
    date.proxies = proxies;
    date.proxyGroups = proxyGroups;
    date.proxyProviders = QSet<QString>(proxyProviders.begin(), proxyProviders.end());
    date.ruleTargets = ruleTargetsOf(proxies, proxyGroups);
    date.subRules = QSet<QString>(subRules.begin(), subRules.end());
    return date;
}

QList<QString> CustomOverwriteDate::ruleTargetsOf(const QList<Proxy>& proxies,
                                                  const QList<ProxyGroup>& proxyGroups) {
    QList<QString> targets;
    // The set answers whether a name is already listed without scanning the list, and the list
    // keeps the order. Proxies A, A and groups A, B add just A, then B after the base targets.
    QSet<QString> seen;
    const auto add = [&](const QString& name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            targets.append(name);
        }
    };
    for (const QString& name : baseTargets())
        add(name);
    for (const Proxy& proxy : proxies)
        add(proxy.name);
    for (const ProxyGroup& group : proxyGroups)
        add(group.name);
    return targets;
}

}  // namespace ostrune
