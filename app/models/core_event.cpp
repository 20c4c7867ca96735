/*
 * Binds CoreEvent to the generic record reader and writer, adding no checks.
 */
#include "models/core_event.h"

#include "models/record_json.h"

namespace ostrune {

Json CoreEvent::toJson() const {
    return recordToJson(*this);
}

CoreEvent CoreEvent::fromJson(const Json& json) {
    return recordFromJson<CoreEvent>(json);
}

}  // namespace ostrune
