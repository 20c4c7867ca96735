/*
 * Converts the network switches to and from JSON through the generic record functions, with null
 * read as the defaults.
 */
#include "models/network_props.h"

#include "models/record_json.h"

namespace ostrune {

Json NetworkProps::toJson() const {
    return recordToJson(*this);
}

NetworkProps NetworkProps::fromJson(const Json& json) {
    if (json.is_null())
        return {};
    return recordFromJson<NetworkProps>(json);
}

}  // namespace ostrune
