#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <tuple>

#include "models/json_value.h"
#include "models/record.h"

namespace ostrune {

// The core's reply to getProxies: every proxy and group of the running configuration.
struct ProxiesData {
    // By name, each as the core's own object (its "type" and, for groups, its members).
    QMap<QString, JsonValue> proxies;
    // The names in the core's order.
    QList<QString> all;

    bool operator==(const ProxiesData&) const = default;
    OSTRUNE_RECORD(ProxiesData);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(proxies).required(), OSTRUNE_FIELD(all).required()};
    }
    Json toJson() const;
    static ProxiesData fromJson(const Json& json);
};

}  // namespace ostrune
