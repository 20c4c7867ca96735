/*
 * Binds Delay to the generic record reader and writer, adding no checks.
 */
#include "models/delay.h"

#include "models/record_json.h"

namespace ostrune {

Json Delay::toJson() const {
    return recordToJson(*this);
}

Delay Delay::fromJson(const Json& json) {
    return recordFromJson<Delay>(json);
}

}  // namespace ostrune
