/*
 * Builds the body sent to a running core from the stored overrides, with the TUN section worked
 * out for the route mode, and writes it as JSON.
 */
#include "models/update_params.h"

#include "models/record_json.h"

namespace ostrune {

Json UpdateParams::toJson() const {
    return recordToJson(*this);
}

UpdateParams updateParamsOf(const PatchClashConfig& config, RouteMode routeMode) {
    // A field left out below would be sent with its struct default.
    UpdateParams params;
    params.tun = TunExt::getRealTun(config.tun, routeMode);
    params.mixedPort = config.mixedPort;
    params.allowLan = config.allowLan;
    params.findProcessMode = config.findProcessMode;
    params.mode = config.mode;
    params.logLevel = config.logLevel;
    params.ipv6 = config.ipv6;
    params.tcpConcurrent = config.tcpConcurrent;
    params.externalController = config.externalController;
    params.unifiedDelay = config.unifiedDelay;
    return params;
}

}  // namespace ostrune
