#pragma once

#include <tuple>

#include "enum/enum.h"
#include "models/json_value.h"
#include "models/record.h"

namespace ostrune {

// An event pushed by the core, the "data" of an envelope with the empty id. By type, data is:
// log, a Log object; delay, a Delay object; request, a TrackerInfo object (one finished
// connection); loaded, the provider's name; crash, the reason.
struct CoreEvent {
    CoreEventType type = CoreEventType::log;
    JsonValue data;

    bool operator==(const CoreEvent&) const = default;
    OSTRUNE_RECORD(CoreEvent);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(type).required(), OSTRUNE_FIELD(data)};
    }
    Json toJson() const;
    static CoreEvent fromJson(const Json& json);
};

}  // namespace ostrune
