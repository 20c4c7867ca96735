/*
 * Converts core events between their JSON envelope and CoreEvent, with one name table serving both
 * directions. The payload is carried through unread.
 */
#include "core/core_event.h"

#include <array>
#include <stdexcept>

namespace ostrune {

namespace {
// Indexed by the enum's value, so the order must match CoreEventType: "delay" at index 1 is
// CoreEventType::delay. A new type needs its name at the same place.
constexpr std::array<const char*, 5> kNames = {"log", "delay", "request", "loaded", "crash"};
}

QString coreEventTypeName(CoreEventType type) {
    return QString::fromLatin1(kNames[static_cast<size_t>(type)]);
}

std::optional<CoreEventType> coreEventTypeFromName(const std::string& name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i])
            return static_cast<CoreEventType>(i);
    }
    return std::nullopt;
}

CoreEvent CoreEvent::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        throw std::runtime_error("CoreEvent: not an object");
    const auto type = json.find("type");
    if (type == json.end() || !type->is_string())
        throw std::runtime_error("CoreEvent: \"type\" is missing");
    const auto parsed = coreEventTypeFromName(type->get<std::string>());
    if (!parsed)
        throw std::runtime_error("CoreEvent: unknown type " + type->get<std::string>());
    CoreEvent event;
    event.type = *parsed;
    // A missing payload is no error; data then stays null, and toJson writes it as "data": null.
    const auto data = json.find("data");
    if (data != json.end())
        event.data = *data;
    return event;
}

nlohmann::ordered_json CoreEvent::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["type"] = kNames[static_cast<size_t>(type)];
    json["data"] = data;
    return json;
}

}  // namespace ostrune
