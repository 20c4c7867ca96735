#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// Gives a group read without "id" a new Snowflake id (defined in proxy_group.cpp).
struct ProxyGroupIdCodec;

// One custom proxy group of a profile: a row of the proxy groups table and, written as JSON, an
// entry of "proxy-groups" in the core's configuration. Every optional field left absent is
// left to the core's own default.
struct ProxyGroup {
    std::optional<qint64> profileId;
    qint64 id = 0;
    QString name;
    GroupType type = GroupType::Selector;
    std::optional<QList<QString>> proxies;
    // Proxy providers whose proxies join the group.
    std::optional<QList<QString>> use;
    std::optional<qint64> interval;
    std::optional<bool> lazy;
    std::optional<bool> disableUDP;
    std::optional<QString> url;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    std::optional<QString> expectedStatus;
    std::optional<bool> includeAll;
    std::optional<bool> includeAllProxies;
    std::optional<bool> includeAllProviders;
    std::optional<bool> hidden;
    std::optional<QString> icon;
    // Fractional order key among the profile's custom groups.
    std::optional<QString> order;

    bool operator==(const ProxyGroup&) const = default;
    OSTRUNE_RECORD(ProxyGroup);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(profileId),
            OSTRUNE_FIELD(id).codec<ProxyGroupIdCodec>(),
            OSTRUNE_FIELD(name).required(),
            // Only the core's exact spellings: "select", "url-test", ...
            OSTRUNE_FIELD(type).required(),
            OSTRUNE_FIELD(proxies),
            OSTRUNE_FIELD(use),
            OSTRUNE_FIELD(interval),
            OSTRUNE_FIELD(lazy),
            OSTRUNE_FIELD(disableUDP).key("disable-udp"),
            OSTRUNE_FIELD(url),
            OSTRUNE_FIELD(timeout),
            OSTRUNE_FIELD(maxFailedTimes).key("max-failed-times"),
            OSTRUNE_FIELD(filter),
            OSTRUNE_FIELD(excludeFilter).key("exclude-filter"),
            OSTRUNE_FIELD(excludeType).key("exclude-type"),
            OSTRUNE_FIELD(expectedStatus).key("expected-status"),
            OSTRUNE_FIELD(includeAll).key("include-all"),
            OSTRUNE_FIELD(includeAllProxies).key("include-all-proxies"),
            OSTRUNE_FIELD(includeAllProviders).key("include-all-providers"),
            OSTRUNE_FIELD(hidden),
            OSTRUNE_FIELD(icon),
            OSTRUNE_FIELD(order),
        };
    }
    Json toJson() const;
    static ProxyGroup fromJson(const Json& json);
};

}  // namespace ostrune
