#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum_info.h"
#include "models/record.h"

namespace ostrune {

// How a target was chosen: one node by hand, the best node of a country, a node with backups.
OSTRUNE_ENUM(BeginnerProxyTargetType, manual, autoCountry, failover);

// A node that a beginner mode or a lane sends traffic to.
struct BeginnerProxyTarget {
    // The profile's proxy group that holds the node.
    QString groupName;
    QString proxyName;
    BeginnerProxyTargetType type = BeginnerProxyTargetType::manual;
    // Two-letter country code, when known.
    std::optional<QString> countryCode;
    // The profile that holds the node; none means the current profile.
    std::optional<qint64> profileId;
    // Backups in order, possibly in other profiles.
    QList<BeginnerProxyTarget> failoverTargets;

    bool operator==(const BeginnerProxyTarget&) const = default;
    OSTRUNE_RECORD(BeginnerProxyTarget);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(groupName).required(),
            OSTRUNE_FIELD(proxyName).required(),
            OSTRUNE_FIELD(type),
            OSTRUNE_FIELD(countryCode),
            OSTRUNE_FIELD(profileId),
            OSTRUNE_FIELD(failoverTargets),
        };
    }
    Json toJson() const;
    static BeginnerProxyTarget fromJson(const Json& json);
};

}  // namespace ostrune
