/*
 * Moves replies between JSON and records through one shared field list, then maps the code to a
 * Result: success keeps the data as a value, anything else reduces it to text.
 */
#include "models/action_result.h"

#include "models/record_json.h"

namespace ostrune {

Json ActionResult::toJson() const {
    return recordToJson(*this);
}

ActionResult ActionResult::fromJson(const Json& json) {
    return recordFromJson<ActionResult>(json);
}

Result<JsonValue> ActionResultExt::toResult(const ActionResult& result) {
    if (result.code == ResultType::success)
        return Result<JsonValue>::success(result.data);
    return Result<JsonValue>::error(result.data.toString());
}

}  // namespace ostrune
