/*
 * Writes an outgoing request through its field list; withBody first flattens the body to a JSON
 * string.
 */
#include "models/action.h"

#include "models/record_json.h"

namespace ostrune {

Json Action::toJson() const {
    return recordToJson(*this);
}

Action Action::withBody(ActionMethod method, const Json& body, QString id) {
    return Action{method, JsonValue(Json(body.dump())), std::move(id)};
}

}  // namespace ostrune
