#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "models/beginner_proxy_target.h"
#include "models/lane_scene_info.h"
#include "models/record.h"

namespace ostrune {

// A per-scene route of one profile.
struct ProxyLane {
    LaneScene scene = LaneScene::ai;
    bool enable = false;
    // The exit node; none for the direct lane.
    std::optional<BeginnerProxyTarget> target;
    // Further domains the user sends through the lane.
    QList<QString> extraDomains;

    bool operator==(const ProxyLane&) const = default;
    OSTRUNE_RECORD(ProxyLane);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(scene), OSTRUNE_FIELD(enable), OSTRUNE_FIELD(target),
                          OSTRUNE_FIELD(extraDomains)};
    }
    Json toJson() const;
    static ProxyLane fromJson(const Json& json);
};

}  // namespace ostrune
