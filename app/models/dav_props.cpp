/*
 * Binds DAVProps to the generic record functions; fields() is what keeps the password unwritten.
 */
#include "models/dav_props.h"

#include "models/record_json.h"

namespace ostrune {

Json DAVProps::toJson() const {
    return recordToJson(*this);
}

DAVProps DAVProps::fromJson(const Json& json) {
    return recordFromJson<DAVProps>(json);
}

}  // namespace ostrune
