/*
 * Reads and writes a preset through its field list; the reader is strict, so callers filter
 * damaged lanes beforehand.
 */
#include "models/beginner_profile_preset.h"

#include "models/record_json.h"

namespace ostrune {

Json BeginnerProfilePreset::toJson() const {
    return recordToJson(*this);
}

BeginnerProfilePreset BeginnerProfilePreset::fromJson(const Json& json) {
    return recordFromJson<BeginnerProfilePreset>(json);
}

}  // namespace ostrune
