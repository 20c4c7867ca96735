#pragma once

#include <QString>
#include <optional>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// One proxy or group as the core lists it.
struct Proxy {
    QString name;
    // The core's own type name ("Shadowsocks", "Selector", ...).
    QString type;
    // The selected member, for a group.
    std::optional<QString> now;

    bool operator==(const Proxy&) const = default;
    OSTRUNE_RECORD(Proxy);
    static constexpr auto fields() {
        // Read as the core reads a profile's values: a node may be named by a bare number.
        using Text = LenientScalar<QString>;
        return std::tuple{OSTRUNE_FIELD(name).required().codec<Text>(),
                          OSTRUNE_FIELD(type).required().codec<Text>(),
                          OSTRUNE_FIELD(now).codec<Text>()};
    }
    Json toJson() const;
    static Proxy fromJson(const Json& json);
};

}  // namespace ostrune
