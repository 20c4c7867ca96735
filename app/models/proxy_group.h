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
    // The keys of a configuration's group that the fields above do not model (a url-test's
    // tolerance, a load-balance's strategy...), in their order; null when there are none. Read
    // and written after the modelled keys, so a group keeps how it picks its nodes.
    JsonValue extra;

    bool operator==(const ProxyGroup&) const = default;
    OSTRUNE_RECORD(ProxyGroup);
    // A profile's groups are read as the core reads them (LenientScalar): a bare number where a
    // text belongs, a number written as a text.
    static constexpr auto fields() {
        using Text = LenientScalar<QString>;
        using Integer = LenientScalar<qint64>;
        using Flag = LenientScalar<bool>;
        using Names = LenientScalar<QList<QString>>;
        return std::tuple{
            OSTRUNE_FIELD(profileId).codec<Integer>(),
            OSTRUNE_FIELD(id).codec<ProxyGroupIdCodec>(),
            OSTRUNE_FIELD(name).required().codec<Text>(),
            // Only the core's exact spellings: "select", "url-test", ...
            OSTRUNE_FIELD(type).required(),
            OSTRUNE_FIELD(proxies).codec<Names>(),
            OSTRUNE_FIELD(use).codec<Names>(),
            OSTRUNE_FIELD(interval).codec<Integer>(),
            OSTRUNE_FIELD(lazy).codec<Flag>(),
            OSTRUNE_FIELD(disableUDP).key("disable-udp").codec<Flag>(),
            OSTRUNE_FIELD(url).codec<Text>(),
            OSTRUNE_FIELD(timeout).codec<Integer>(),
            OSTRUNE_FIELD(maxFailedTimes).key("max-failed-times").codec<Integer>(),
            OSTRUNE_FIELD(filter).codec<Text>(),
            OSTRUNE_FIELD(excludeFilter).key("exclude-filter").codec<Text>(),
            OSTRUNE_FIELD(excludeType).key("exclude-type").codec<Text>(),
            OSTRUNE_FIELD(expectedStatus).key("expected-status").codec<Text>(),
            OSTRUNE_FIELD(includeAll).key("include-all").codec<Flag>(),
            OSTRUNE_FIELD(includeAllProxies).key("include-all-proxies").codec<Flag>(),
            OSTRUNE_FIELD(includeAllProviders).key("include-all-providers").codec<Flag>(),
            OSTRUNE_FIELD(hidden).codec<Flag>(),
            OSTRUNE_FIELD(icon).codec<Text>(),
            OSTRUNE_FIELD(order).codec<Text>(),
            OSTRUNE_FIELD(extra).noJson(),
        };
    }
    Json toJson() const;
    static ProxyGroup fromJson(const Json& json);
};

}  // namespace ostrune
