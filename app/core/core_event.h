#pragma once

// An event pushed by the core: its type and its raw payload, as it came in the envelope.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace ostrune {

enum class CoreEventType { log, delay, request, loaded, crash };

QString coreEventTypeName(CoreEventType type);
std::optional<CoreEventType> coreEventTypeFromName(const std::string& name);

struct CoreEvent {
    CoreEventType type = CoreEventType::log;
    nlohmann::ordered_json data;

    bool operator==(const CoreEvent&) const = default;

    // Reads {"type", "data"}; throws std::runtime_error on a missing or unknown type.
    static CoreEvent fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

}  // namespace ostrune
