#pragma once

#include <QString>
#include <memory>

#include "models/json_fwd.h"

namespace ostrune {

// Any JSON value held by a record (the "data" of core messages, the core's own proxy objects).
// Immutable and shared, so copies are cheap; equality is deep, ignores the key order of
// objects and compares numbers by value, and the hash agrees with it.
class JsonValue {
public:
    JsonValue();  // JSON null
    JsonValue(const Json& json);
    JsonValue(Json&& json);

    const Json& json() const;
    bool isNull() const;

    // The text form of records: {key: value}, [a, b], texts without quotes, doubles as "1.0".
    QString toString() const;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    std::shared_ptr<const Json> _json;
};

size_t qHash(const JsonValue& value, size_t seed) noexcept;

}  // namespace ostrune
