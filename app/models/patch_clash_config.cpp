/*
 * Converts the core overrides to and from JSON through the generic record functions; read errors
 * reach the caller.
 */
#include "models/patch_clash_config.h"

#include "models/record_json.h"

namespace ostrune {

Json PatchClashConfig::toJson() const {
    return recordToJson(*this);
}

PatchClashConfig PatchClashConfig::fromJson(const Json& json) {
    return recordFromJson<PatchClashConfig>(json);
}

}  // namespace ostrune
