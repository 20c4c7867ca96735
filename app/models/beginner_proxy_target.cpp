/*
 * Reads and writes a target through its field list, which also covers the nested backup targets.
 */
#include "models/beginner_proxy_target.h"

#include "models/record_json.h"

namespace ostrune {

Json BeginnerProxyTarget::toJson() const {
    return recordToJson(*this);
}

BeginnerProxyTarget BeginnerProxyTarget::fromJson(const Json& json) {
    return recordFromJson<BeginnerProxyTarget>(json);
}

}  // namespace ostrune
