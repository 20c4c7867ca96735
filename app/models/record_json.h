#pragma once

// JSON reading and writing of records and of every type a record field may have. Heavy: include
// it in .cpp files and tests only, never in a header.
//
// The one set of rules: null reads like an absent key; integers are exact 64-bit values, a
// fraction is truncated toward zero and a number out of range fails; enumerations travel as their
// wire texts; a value of the wrong JSON type fails the reader with a JsonReadError.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <cmath>
#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/library_text.h"
#include "models/json_value.h"
#include "models/record.h"

// Instantiated once, in record_json.cpp, instead of in every file that reads or writes JSON.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace ostrune {

// Deep equality that ignores the key order of objects and compares numbers by value.
bool jsonEquals(const Json& a, const Json& b);
// Agrees with jsonEquals.
size_t jsonHash(const Json& value, size_t seed = 0);
// The text form of records for a raw JSON value.
QString jsonText(const Json& value);

namespace detail {

// "a text", "a number", ...: the JSON type as error messages name it.
QString jsonTypeName(const Json& value);
[[noreturn]] void throwTypeError(const char* expected, const Json& found);
[[noreturn]] void throwRangeError(const Json& found);
[[noreturn]] void throwMissing();
[[noreturn]] void throwEnumMissing(const QString& supported);
[[noreturn]] void throwEnumUnlisted(const Json& found, const QString& supported);

// Reads an integer exactly; a double is truncated toward zero. Range checks against [min, max].
qint64 readInteger(const Json& value, qint64 min, qint64 max);

// The lenient readers behind LenientScalar.
QString readLenientText(const Json& value);
qint64 readLenientInteger(const Json& value);
bool readLenientBool(const Json& value);

}  // namespace detail

// The adapter of one value type: static Json write(const T&) and static T read(const Json&).
// Null never reaches read() for a field (absent and null are handled by the field), but does
// for list elements, where only std::optional elements accept it. Types without an adapter
// have none of these (the primary template is left undefined).
template <class T>
struct JsonAdapter;

template <class T>
concept JsonAdaptable = requires(const T& value, const Json& json) {
    JsonAdapter<T>::write(value);
    JsonAdapter<T>::read(json);
};

template <class T>
Json writeJson(const T& value);
template <class T>
T readJson(const Json& json);

}  // namespace ostrune

// So that `Json json = record;` and `json.get<QString>()` work, under the rules above, in code
// that builds JSON documents. Plain numbers and booleans keep nlohmann's own conversions; a
// JsonValue converts through json() (its constructors take a Json, which would recurse here).
namespace nlohmann {

template <class T>
    requires(!std::is_arithmetic_v<T> && !std::same_as<T, ostrune::JsonValue> &&
             ostrune::JsonAdaptable<T>)
struct adl_serializer<T, void> {
    static void to_json(ordered_json& json, const T& value) { json = ostrune::writeJson(value); }
    static T from_json(const ordered_json& json) { return ostrune::readJson<T>(json); }
};

}  // namespace nlohmann

namespace ostrune {

template <>
struct JsonAdapter<bool> {
    static Json write(bool value) { return value; }
    static bool read(const Json& json) {
        if (!json.is_boolean())
            detail::throwTypeError("a boolean", json);
        return json.get<bool>();
    }
};

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct JsonAdapter<T> {
    static_assert(std::is_signed_v<T>, "record integers are signed");
    static Json write(T value) { return static_cast<std::int64_t>(value); }
    static T read(const Json& json) {
        return static_cast<T>(detail::readInteger(json, std::numeric_limits<T>::min(),
                                                  std::numeric_limits<T>::max()));
    }
};

template <std::floating_point T>
struct JsonAdapter<T> {
    static Json write(T value) { return static_cast<double>(value); }
    static T read(const Json& json) {
        if (!json.is_number())
            detail::throwTypeError("a number", json);
        return static_cast<T>(json.get<double>());
    }
};

template <>
struct JsonAdapter<QString> {
    static Json write(const QString& value) { return value.toStdString(); }
    static QString read(const Json& json) {
        if (!json.is_string())
            detail::throwTypeError("a text", json);
        return fromStdString(json.get_ref<const std::string&>());
    }
};

template <>
struct JsonAdapter<JsonValue> {
    static Json write(const JsonValue& value) { return value.json(); }
    static JsonValue read(const Json& json) { return JsonValue(json); }
};

// By wire text, or wire number for the enumerations exchanged as numbers; never by position.
template <Enumeration E>
struct JsonAdapter<E> {
    static Json write(E value) {
        if constexpr (detail::HasWireNumbers<E>) {
            return static_cast<std::int64_t>(EnumWire<E>::numbers[enumIndex(value)]);
        } else {
            return enumWire(value).toStdString();
        }
    }
    static E read(const Json& json) {
        if constexpr (detail::HasWireNumbers<E>) {
            if (json.is_number_integer()) {
                for (E value : enumValues<E>()) {
                    const auto number = EnumWire<E>::numbers[enumIndex(value)];
                    if (json.is_number_unsigned()
                            ? number >= 0 &&
                                  json.get<std::uint64_t>() == static_cast<std::uint64_t>(number)
                            : json.get<std::int64_t>() == number)
                        return value;
                }
            }
        } else if (json.is_string()) {
            if (auto value = enumFromWire<E>(fromStdString(json.get_ref<const std::string&>())))
                return *value;
        }
        if constexpr (requires { EnumUnlisted<E>::value; }) {
            return EnumUnlisted<E>::value;
        } else {
            detail::throwEnumUnlisted(json, enumWireList<E>());
        }
    }
};

template <class T>
struct JsonAdapter<std::optional<T>> {
    static Json write(const std::optional<T>& value) {
        return value ? JsonAdapter<T>::write(*value) : Json(nullptr);
    }
    static std::optional<T> read(const Json& json) {
        if (json.is_null())
            return std::nullopt;
        return JsonAdapter<T>::read(json);
    }
};

template <class T>
struct JsonAdapter<QList<T>> {
    static Json write(const QList<T>& list) {
        Json array = Json::array();
        for (const auto& element : list)
            array.push_back(JsonAdapter<T>::write(element));
        return array;
    }
    static QList<T> read(const Json& json) {
        if (!json.is_array())
            detail::throwTypeError("an array", json);
        QList<T> list;
        list.reserve(static_cast<qsizetype>(json.size()));
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                list.append(JsonAdapter<T>::read(json[i]));
            } catch (JsonReadError& error) {
                error.prependIndex(static_cast<qsizetype>(i));
                throw;
            }
        }
        return list;
    }
};

template <class T>
struct JsonAdapter<QSet<T>> {
    static Json write(const QSet<T>& set) {
        return JsonAdapter<QList<T>>::write(detail::setMembers(set));
    }
    static QSet<T> read(const Json& json) {
        const QList<T> list = JsonAdapter<QList<T>>::read(json);
        return QSet<T>(list.begin(), list.end());
    }
};

template <class T>
struct JsonAdapter<QMap<QString, T>> {
    static Json write(const QMap<QString, T>& map) {
        Json object = Json::object();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = JsonAdapter<T>::write(it.value());
        return object;
    }
    static QMap<QString, T> read(const Json& json) {
        if (!json.is_object())
            detail::throwTypeError("an object", json);
        QMap<QString, T> map;
        for (auto it = json.begin(); it != json.end(); ++it) {
            try {
                map.insert(fromStdString(it.key()), JsonAdapter<T>::read(it.value()));
            } catch (JsonReadError& error) {
                error.prependKey(it.key());
                throw;
            }
        }
        return map;
    }
};

template <class T>
concept HasOwnToJson = requires(const T& value) {
    { value.toJson() } -> std::same_as<Json>;
};
template <class T>
concept HasOwnFromJson = requires(const Json& json) {
    { T::fromJson(json) } -> std::same_as<T>;
};

template <Record T>
Json recordToJson(const T& record);
template <Record T>
T recordFromJson(const Json& json);

// A nested record goes through its own toJson / fromJson where it declares them (one
// instantiation, in its own .cpp), else through the field table directly. Types without a field
// table but with hand-written toJson / fromJson nest the same way.
template <class T>
    requires Record<T> || HasOwnToJson<T> || HasOwnFromJson<T>
struct JsonAdapter<T> {
    static Json write(const T& value) {
        if constexpr (HasOwnToJson<T>) {
            return value.toJson();
        } else {
            return recordToJson(value);
        }
    }
    static T read(const Json& json) {
        if constexpr (HasOwnFromJson<T>) {
            return T::fromJson(json);
        } else {
            return recordFromJson<T>(json);
        }
    }
};

// Entry points for any adaptable type.
template <class T>
Json writeJson(const T& value) {
    return JsonAdapter<T>::write(value);
}
template <class T>
T readJson(const Json& json) {
    return JsonAdapter<T>::read(json);
}

namespace detail {

template <class C, class T>
concept CodecReads = requires(const Json& json) {
    { C::read(json) } -> std::convertible_to<T>;
};
template <class C, class T>
concept CodecWrites = requires(const T& value) {
    { C::write(value) } -> std::convertible_to<Json>;
};
template <class C, class T>
concept CodecAbsent = requires {
    { C::absent() } -> std::convertible_to<T>;
};

template <Record T>
consteval bool uniqueJsonKeys() {
    return std::apply(
        [](const auto&... field) {
            const std::array<std::string_view, sizeof...(field)> keys{field.jsonKey...};
            const std::array<bool, sizeof...(field)> inJson{
                (!field.has(fieldNotRead) || !field.has(fieldNotWritten))...};
            for (std::size_t i = 0; i < keys.size(); ++i)
                for (std::size_t j = i + 1; j < keys.size(); ++j)
                    if (inJson[i] && inJson[j] && keys[i] == keys[j])
                        return false;
            return true;
        },
        fieldTable<T>);
}

template <class FieldT>
Json writeField(const typename FieldT::Type& value) {
    using T = typename FieldT::Type;
    using C = typename FieldT::CodecType;
    if constexpr (CodecWrites<C, T>) {
        return C::write(value);
    } else {
        return JsonAdapter<T>::write(value);
    }
}

template <class FieldT>
void readField(const Json& object, typename FieldT::RecordType& record, const FieldT& field) {
    using T = typename FieldT::Type;
    using C = typename FieldT::CodecType;
    const std::string key(field.jsonKey);
    try {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if constexpr (CodecAbsent<C, T>) {
                record.*(field.member) = C::absent();
            } else if (field.has(fieldRequired)) {
                if constexpr (Enumeration<T>)
                    throwEnumMissing(enumWireList<T>());
                else
                    throwMissing();
            }
            return;
        }
        if constexpr (CodecReads<C, T>) {
            record.*(field.member) = C::read(*it);
        } else {
            record.*(field.member) = JsonAdapter<T>::read(*it);
        }
    } catch (JsonReadError& error) {
        error.prependKey(field.jsonKey);
        throw;
    }
}

}  // namespace detail

// Every field in declaration order, nulls written as null.
template <Record T>
Json recordToJson(const T& record) {
    static_assert(detail::uniqueJsonKeys<T>(), "two fields share a JSON key");
    Json object = Json::object();
    forEachField<T>([&](const auto& field) {
        using FieldT = std::remove_cvref_t<decltype(field)>;
        if (field.has(fieldNotWritten))
            return;
        object[std::string(field.jsonKey)] = detail::writeField<FieldT>(record.*(field.member));
    });
    return object;
}

// Starts from the default record; fields whose key is absent or null keep their default.
template <Record T>
T recordFromJson(const Json& json) {
    static_assert(detail::uniqueJsonKeys<T>(), "two fields share a JSON key");
    if (!json.is_object())
        detail::throwTypeError("an object", json);
    T record{};
    forEachField<T>([&](const auto& field) {
        if (field.has(fieldNotRead))
            return;
        detail::readField(json, record, field);
    });
    return record;
}

// The tolerant reader: no object gives the fallback, and so does any failure inside; nothing
// partial survives.
template <class T>
T safeRecordFromJson(const Json& json, const T& fallback = T{}) {
    if (!json.is_object())
        return fallback;
    try {
        if constexpr (Record<T>)
            return recordFromJson<T>(json);
        else
            return readJson<T>(json);
    } catch (const std::exception&) {
        return fallback;
    }
}

template <>
struct LenientScalar<QString> {
    static QString read(const Json& json) { return detail::readLenientText(json); }
};

template <>
struct LenientScalar<qint64> {
    static qint64 read(const Json& json) { return detail::readLenientInteger(json); }
};

template <>
struct LenientScalar<bool> {
    static bool read(const Json& json) { return detail::readLenientBool(json); }
};

template <class T>
struct LenientScalar<QList<T>> {
    static QList<T> read(const Json& json) {
        if (!json.is_array())
            detail::throwTypeError("an array", json);
        QList<T> list;
        list.reserve(static_cast<qsizetype>(json.size()));
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                list.append(LenientScalar<T>::read(json[i]));
            } catch (JsonReadError& error) {
                error.prependIndex(static_cast<qsizetype>(i));
                throw;
            }
        }
        return list;
    }
};

template <auto SafeReader>
struct TolerantSection {
    static auto read(const Json& json) {
        if (!json.is_object())
            detail::throwTypeError("an object", json);
        return SafeReader(json);
    }
};

}  // namespace ostrune
