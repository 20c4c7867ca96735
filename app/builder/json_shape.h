#pragma once

// Shape checks of the builder's working map. The builder trusts the profile's values to have the
// core's shapes; where one does not, the build fails with a message that names the key.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "models/json_fwd.h"

namespace ostrune::builder {

[[noreturn]] inline void throwShape(std::string_view key, std::string_view wanted,
                                    const Json& value) {
    throw std::runtime_error("Invalid configuration: \"" + std::string(key) + "\" is " +
                             value.type_name() + ", not " + std::string(wanted));
}

// The map under key: created empty when missing or null.
inline Json& objectAt(Json& parent, std::string_view key) {
    Json& value = parent[std::string(key)];
    if (value.is_null())
        value = Json::object();
    else if (!value.is_object())
        throwShape(key, "a map", value);
    return value;
}

// The list under key: created empty when missing or null.
inline Json& arrayAt(Json& parent, std::string_view key) {
    Json& value = parent[std::string(key)];
    if (value.is_null())
        value = Json::array();
    else if (!value.is_array())
        throwShape(key, "a list", value);
    return value;
}

// The value under key, or nullptr when missing or null.
inline const Json* present(const Json& parent, std::string_view key) {
    if (!parent.is_object())
        return nullptr;
    const auto it = parent.find(key);
    if (it == parent.end() || it->is_null())
        return nullptr;
    return &*it;
}

inline bool isTrue(const Json& parent, std::string_view key) {
    const Json* value = present(parent, key);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace ostrune::builder
