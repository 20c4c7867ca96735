/*
 * Converts a proxy to and from JSON through the generic record functions.
 */
#include "models/proxy.h"

#include "models/record_json.h"

namespace ostrune {

Json Proxy::toJson() const {
    return recordToJson(*this);
}

Proxy Proxy::fromJson(const Json& json) {
    return recordFromJson<Proxy>(json);
}

}  // namespace ostrune
