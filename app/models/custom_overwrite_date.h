#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <tuple>

#include "models/proxy.h"
#include "models/proxy_group.h"
#include "models/record.h"

namespace ostrune {

// What the custom-overwrite editors of one profile offer and check names against.
struct CustomOverwriteDate {
    // The profile's parsed proxies.
    QList<Proxy> proxies;
    // The profile's custom groups, in stored order.
    QList<ProxyGroup> proxyGroups;
    QSet<QString> proxyProviders;
    // Each name once, in insertion order: see ruleTargetsOf.
    QList<QString> ruleTargets;
    QSet<QString> subRules;

    bool operator==(const CustomOverwriteDate&) const = default;
    OSTRUNE_RECORD(CustomOverwriteDate);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(proxies), OSTRUNE_FIELD(proxyGroups),
                          OSTRUNE_FIELD(proxyProviders), OSTRUNE_FIELD(ruleTargets),
                          OSTRUNE_FIELD(subRules)};
    }

    // The record with its rule targets filled from the proxies and groups.
    static CustomOverwriteDate create(const QList<Proxy>& proxies,
                                      const QList<ProxyGroup>& proxyGroups,
                                      const QList<QString>& proxyProviders,
                                      const QList<QString>& subRules);
    // "DIRECT" and "REJECT", then every proxy name, then every custom group name; a name
    // already listed keeps its first place. The core's own groups are not targets here: the
    // custom groups replace them.
    static QList<QString> ruleTargetsOf(const QList<Proxy>& proxies,
                                        const QList<ProxyGroup>& proxyGroups);
};

}  // namespace ostrune
