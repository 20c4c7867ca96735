#pragma once

#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/json_value.h"
#include "models/record.h"
#include "models/result.h"

namespace ostrune {

// One reply of the core, or the envelope of an event (empty id).
struct ActionResult {
    ActionMethod method = ActionMethod::message;
    JsonValue data;
    std::optional<QString> id;
    // The JSON number 0 or -1; absent means success, any other number fails the read.
    ResultType code = ResultType::success;

    bool operator==(const ActionResult&) const = default;
    OSTRUNE_RECORD(ActionResult);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(method).required(), OSTRUNE_FIELD(data), OSTRUNE_FIELD(id),
                          OSTRUNE_FIELD(code)};
    }
    Json toJson() const;
    static ActionResult fromJson(const Json& json);

    // An event: the envelope the core pushes without a request, "id" being the empty text.
    bool isEvent() const { return id && id->isEmpty(); }
};

namespace ActionResultExt {
// Success carries the reply's data; an error carries its text form as the message ("null" when
// the core sent none).
Result<JsonValue> toResult(const ActionResult& result);
}  // namespace ActionResultExt

}  // namespace ostrune
