/*
 * Converts hotkey bindings to and from JSON by passing the whole record to the shared record
 * helpers.
 */
#include "models/hot_key_action.h"

#include "models/record_json.h"

namespace ostrune {

Json HotKeyAction::toJson() const {
    return recordToJson(*this);
}

HotKeyAction HotKeyAction::fromJson(const Json& json) {
    return recordFromJson<HotKeyAction>(json);
}

}  // namespace ostrune
