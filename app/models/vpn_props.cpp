/*
 * Converts both settings groups to and from JSON through their field lists; null is turned into
 * defaults here for VpnProps, not for AccessControlProps.
 */
#include "models/vpn_props.h"

#include "models/record_json.h"

namespace ostrune {

Json AccessControlProps::toJson() const {
    return recordToJson(*this);
}

AccessControlProps AccessControlProps::fromJson(const Json& json) {
    return recordFromJson<AccessControlProps>(json);
}

Json VpnProps::toJson() const {
    return recordToJson(*this);
}

VpnProps VpnProps::fromJson(const Json& json) {
    if (json.is_null())
        return {};
    return recordFromJson<VpnProps>(json);
}

}  // namespace ostrune
