#pragma once

#include <QString>
#include <tuple>

#include "enum/enum.h"
#include "models/json_value.h"
#include "models/record.h"

namespace ostrune {

// One request to the core: {"method", "data", "id"}. Only sent, so it has no reader.
struct Action {
    ActionMethod method = ActionMethod::message;
    // Null, a text, a boolean, or a request body as JSON text (withBody).
    JsonValue data;
    // "<method name>#<unique id>"; the reply carries it back.
    QString id;

    bool operator==(const Action&) const = default;
    OSTRUNE_RECORD(Action);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(method), OSTRUNE_FIELD(data), OSTRUNE_FIELD(id)};
    }
    Json toJson() const;

    // A request whose body object travels as JSON text inside "data", as the core expects.
    static Action withBody(ActionMethod method, const Json& body, QString id);
};

}  // namespace ostrune
