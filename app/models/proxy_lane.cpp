/*
 * Converts a lane to and from JSON purely through its field table.
 */
#include "models/proxy_lane.h"

#include "models/record_json.h"

namespace ostrune {

Json ProxyLane::toJson() const {
    return recordToJson(*this);
}

ProxyLane ProxyLane::fromJson(const Json& json) {
    return recordFromJson<ProxyLane>(json);
}

}  // namespace ostrune
