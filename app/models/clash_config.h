#pragma once

#include <QList>
#include <QString>
#include <tuple>

#include "models/ordered_text_map.h"
#include "models/proxy.h"
#include "models/proxy_group.h"
#include "models/record.h"
#include "models/rule.h"

namespace ostrune {

// Field readers of the core's parsed configuration (defined in clash_config.cpp).
struct RuleLinesCodec;
struct NameListCodec;

// A profile's configuration as the core parsed it, reduced to what the app uses.
struct ClashConfig {
    QList<ProxyGroup> proxyGroups;
    // Read from rule lines, each with a new id; written as rule objects, so a written
    // configuration does not read back.
    QList<Rule> rules;
    QList<Proxy> proxies;
    // Names only, in the order of the configuration's objects.
    QList<QString> proxyProviders;
    QList<QString> ruleProviders;
    QList<QString> subRules;
    // Proxy or group name to its type, in the profile's order. The core's reply has none; the
    // state layer fills it.
    OrderedTextMap proxyTypeMap;

    bool operator==(const ClashConfig&) const = default;
    OSTRUNE_RECORD(ClashConfig);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(proxyGroups).key("proxy-groups"),
            OSTRUNE_FIELD(rules).codec<RuleLinesCodec>(),
            OSTRUNE_FIELD(proxies),
            OSTRUNE_FIELD(proxyProviders).key("proxy-providers").codec<NameListCodec>(),
            OSTRUNE_FIELD(ruleProviders).key("rule-providers").codec<NameListCodec>(),
            OSTRUNE_FIELD(subRules).key("sub-rules").codec<NameListCodec>(),
            OSTRUNE_FIELD(proxyTypeMap).codec<OrderedTextMapCodec>(),
        };
    }
    Json toJson() const;
    // Throws JsonReadError at the first bad group, proxy, rule line or value.
    static ClashConfig fromJson(const Json& json);
};

}  // namespace ostrune
