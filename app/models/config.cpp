/*
 * Passes Config to the generic record reader and writer, and handles null before the reader sees
 * it.
 */
#include "models/config.h"

#include "models/record_json.h"

namespace ostrune {

Json Config::toJson() const {
    return recordToJson(*this);
}

Config Config::fromJson(const Json& json) {
    return recordFromJson<Config>(json);
}

Config Config::realFromJson(const Json& json) {
    if (json.is_null())
        return {};
    return fromJson(json);
}

}  // namespace ostrune
