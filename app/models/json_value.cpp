/*
 * Holds JSON behind a shared pointer to a constant value, with JSON null stored as no pointer at
 * all. The constructors keep that rule, isNull relies on it, and json() turns the empty pointer
 * back into a null value for text, equality and hash.
 */
#include "models/json_value.h"

#include "models/record_json.h"

namespace ostrune {

namespace {

const Json& nullJson() {
    // Static, because json() returns a reference to it.
    static const Json null;
    return null;
}

}  // namespace

JsonValue::JsonValue() = default;

JsonValue::JsonValue(const Json& json)
    : _json(json.is_null() ? nullptr : std::make_shared<const Json>(json)) {}

JsonValue::JsonValue(Json&& json)
    : _json(json.is_null() ? nullptr : std::make_shared<const Json>(std::move(json))) {}

const Json& JsonValue::json() const {
    return _json ? *_json : nullJson();
}

bool JsonValue::isNull() const {
    return !_json;
}

QString JsonValue::toString() const {
    return jsonText(json());
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    // Copies share one pointer, so they compare equal without the deep walk; two nulls do too.
    return a._json == b._json || jsonEquals(a.json(), b.json());
}

size_t qHash(const JsonValue& value, size_t seed) noexcept {
    return jsonHash(value.json(), seed);
}

}  // namespace ostrune
