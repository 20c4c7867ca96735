/*
 * Converts the TUN section to and from JSON and derives the form the core gets.
 */
#include "models/tun.h"

#include "models/record_json.h"

namespace ostrune {

Json Tun::toJson() const {
    return recordToJson(*this);
}

Tun Tun::fromJson(const Json& json) {
    return recordFromJson<Tun>(json);
}

Tun Tun::safeFormJson(const Json& json) {
    return safeRecordFromJson<Tun>(json);
}

Tun TunExt::getRealTun(const Tun& tun, RouteMode /*routeMode*/) {
    // Changes a copy, so the stored autoRoute and routeAddress keep their values.
    Tun real = tun;
    real.autoRoute = true;
    real.routeAddress = {};
    return real;
}

}  // namespace ostrune
