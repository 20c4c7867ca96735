/*
 * Converts the core's proxy listing to and from JSON through the generic record functions.
 */
#include "models/proxies_data.h"

#include "models/record_json.h"

namespace ostrune {

Json ProxiesData::toJson() const {
    return recordToJson(*this);
}

ProxiesData ProxiesData::fromJson(const Json& json) {
    return recordFromJson<ProxiesData>(json);
}

}  // namespace ostrune
