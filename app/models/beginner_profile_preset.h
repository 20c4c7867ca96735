#pragma once

#include <QList>
#include <optional>
#include <tuple>

#include "models/beginner_proxy_target.h"
#include "models/proxy_lane.h"
#include "models/record.h"

namespace ostrune {

// The beginner-home choices of one profile: the target of each mode and the lanes.
struct BeginnerProfilePreset {
    std::optional<BeginnerProxyTarget> daily;
    std::optional<BeginnerProxyTarget> deep;
    QList<ProxyLane> lanes;

    bool operator==(const BeginnerProfilePreset&) const = default;
    OSTRUNE_RECORD(BeginnerProfilePreset);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(daily), OSTRUNE_FIELD(deep), OSTRUNE_FIELD(lanes)};
    }
    Json toJson() const;
    static BeginnerProfilePreset fromJson(const Json& json);
};

}  // namespace ostrune
