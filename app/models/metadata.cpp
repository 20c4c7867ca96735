/*
 * Converts connection details to and from JSON through the shared record helpers.
 */
#include "models/metadata.h"

#include "models/record_json.h"

namespace ostrune {

Json Metadata::toJson() const {
    return recordToJson(*this);
}

Metadata Metadata::fromJson(const Json& json) {
    return recordFromJson<Metadata>(json);
}

}  // namespace ostrune
