#pragma once

// How to write a record
//
// A record is a plain struct: public fields with their defaults as member initialisers, a
// defaulted operator==, and one field table that drives JSON, the hash and the text form.
//
//   struct TextScale {
//       bool enable = false;
//       double scale = 1.0;
//
//       bool operator==(const TextScale&) const = default;
//       OSTRUNE_RECORD(TextScale);
//       static constexpr auto fields() {
//           return std::tuple{OSTRUNE_FIELD(enable), OSTRUNE_FIELD(scale)};
//       }
//       Json toJson() const;                          // only records that are stored
//       static TextScale fromJson(const Json& json);  // or exchanged; defined in the .cpp
//   };
//
// The .cpp includes "models/record_json.h" and defines the two with recordToJson(*this) and
// recordFromJson<TextScale>(json); keep nlohmann out of headers. Field types: QString, bool,
// qint64, double, enumerations (OSTRUNE_ENUM), records, std::optional<T> for nullable fields,
// QList, QSet, QMap<QString, T>, JsonValue for raw JSON. Field options, chained:
//   .key("mixed-port")  JSON key other than the name    .required()  absent or null fails
//   .notRead() .notWritten() .noJson()                  .hiddenInText()  kept out of toString
//   .codec<C>()  C::read(const Json&) -> T, C::write(const T&) -> Json, C::absent() -> T, each
//                optional; TolerantSection<&T::safeFromJson> is the one for tolerant sections,
//                LenientScalar<T> the one for values of a profile's configuration.
//                Declare codecs in the header, define their functions in the .cpp.
// Readers throw JsonReadError. A tolerant reader: `return safeRecordFromJson<T>(json, fb);`.
// Nested records go through their own fromJson / toJson. A change is a copy:
// `auto c = r; c.scale = 1.2;` or copyWith(r, [](TextScale& c) { c.scale = 1.2; }).
// toString(r) gives "TextScale(enable: false, scale: 1.0)"; qHash(r, seed) agrees with ==.
// Records live in namespace ostrune, where qHash, toString and PrintTo find them.

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <algorithm>
#include <array>
#include <concepts>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "enum/enum_info.h"
#include "models/json_fwd.h"
#include "models/json_value.h"

namespace ostrune {

enum FieldFlag : unsigned {
    fieldRequired = 1u << 0,
    fieldNotRead = 1u << 1,
    fieldNotWritten = 1u << 2,
    fieldHiddenInText = 1u << 3,
};

// One line of a record's field table: the field's name, its JSON key, the member and how the
// generic readers and writers treat it. Codec, when not void, replaces the standard adapter.
template <class R, class T, class Codec = void>
struct FieldDef {
    using RecordType = R;
    using Type = T;
    using CodecType = Codec;

    std::string_view name;
    std::string_view jsonKey;
    T R::*member;
    unsigned flags = 0;

    constexpr FieldDef key(std::string_view jsonKeyText) const {
        FieldDef f = *this;
        f.jsonKey = jsonKeyText;
        return f;
    }
    constexpr FieldDef required() const { return with(fieldRequired); }
    constexpr FieldDef notRead() const { return with(fieldNotRead); }
    constexpr FieldDef notWritten() const { return with(fieldNotWritten); }
    constexpr FieldDef noJson() const { return with(fieldNotRead | fieldNotWritten); }
    constexpr FieldDef hiddenInText() const { return with(fieldHiddenInText); }
    template <class C>
    constexpr FieldDef<R, T, C> codec() const {
        return {name, jsonKey, member, flags};
    }
    constexpr bool has(unsigned flag) const { return (flags & flag) != 0; }

private:
    constexpr FieldDef with(unsigned flag) const {
        FieldDef f = *this;
        f.flags |= flag;
        return f;
    }
};

template <class R, class T>
constexpr FieldDef<R, T> makeField(std::string_view name, T R::*member) {
    return {name, name, member, 0};
}

#define OSTRUNE_RECORD(Name) \
    using Self = Name;       \
    static constexpr std::string_view recordName = #Name

#define OSTRUNE_FIELD(member) ::ostrune::makeField(#member, &Self::member)

template <class T>
concept Record = requires {
    { T::recordName } -> std::convertible_to<std::string_view>;
    T::fields();
};

template <Record T>
inline constexpr auto fieldTable = T::fields();

template <Record T, class F>
constexpr void forEachField(F&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, fieldTable<T>);
}

// Field option for a nested section read by its tolerant reader (`safeFromJson` and kin): the
// value must be an object, else the parent fails; an object that does not read gives the
// section's fallback. Defined in "models/record_json.h".
template <auto SafeReader>
struct TolerantSection;

// Field option for values of a profile's configuration, which the core reads leniently: a text
// also from an integer (expected-status: 204), an integer also from a decimal text
// (interval: "300"), a boolean also from a boolean word or an integer, and a list of texts from
// a list of such texts. Other shapes fail as usual. Defined in "models/record_json.h".
template <class T>
struct LenientScalar;

// Thrown by every JSON reader. what() is the reason alone (the enumeration texts are exact);
// path() says where it happened, "appSettingProps.dashboardWidgets[2]".
class JsonReadError : public std::runtime_error {
public:
    explicit JsonReadError(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
    const QString& path() const { return _path; }
    // "<message> (at <path>)", for logs.
    QString describe() const;

    void prependKey(std::string_view key);
    void prependIndex(qsizetype index);

private:
    QString _path;
};

// The shortest text that reads back as the same double, always with a fraction: "1.0", "680.0".
QString formatDouble(double value);

template <class T, class F>
[[nodiscard]] T copyWith(T value, F&& change) {
    std::forward<F>(change)(value);
    return value;
}

template <Record T>
QString toString(const T& record);

template <Record T>
size_t qHash(const T& record, size_t seed);

namespace detail {

template <class T, template <class...> class Template>
inline constexpr bool isSpecialization = false;
template <template <class...> class Template, class... Args>
inline constexpr bool isSpecialization<Template<Args...>, Template> = true;

template <class T>
inline constexpr bool alwaysFalse = false;

inline QString latin1View(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Sets have no order of their own; sorted members keep written JSON and texts stable.
template <class T>
QList<T> setMembers(const QSet<T>& set) {
    QList<T> members(set.begin(), set.end());
    if constexpr (std::totally_ordered<T>)
        std::sort(members.begin(), members.end());
    return members;
}

template <class T>
void appendText(QString& out, const T& value) {
    if constexpr (std::same_as<T, QString>) {
        out += value;
    } else if constexpr (std::same_as<T, bool>) {
        out += value ? QLatin1String("true") : QLatin1String("false");
    } else if constexpr (std::is_floating_point_v<T>) {
        out += formatDouble(value);
    } else if constexpr (std::is_integral_v<T>) {
        out += QString::number(value);
    } else if constexpr (Enumeration<T>) {
        out += enumText(value);
    } else if constexpr (isSpecialization<T, std::optional>) {
        if (value)
            appendText(out, *value);
        else
            out += QLatin1String("null");
    } else if constexpr (isSpecialization<T, QList>) {
        out += QLatin1Char('[');
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (i > 0)
                out += QLatin1String(", ");
            appendText(out, value[i]);
        }
        out += QLatin1Char(']');
    } else if constexpr (isSpecialization<T, QSet>) {
        out += QLatin1Char('{');
        const auto members = setMembers(value);
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (i > 0)
                out += QLatin1String(", ");
            appendText(out, members[i]);
        }
        out += QLatin1Char('}');
    } else if constexpr (isSpecialization<T, QMap>) {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            appendText(out, it.key());
            out += QLatin1String(": ");
            appendText(out, it.value());
        }
        out += QLatin1Char('}');
    } else if constexpr (Record<T>) {
        out += toString(value);
    } else if constexpr (requires {
                             { value.toString() } -> std::convertible_to<QString>;
                         }) {
        out += value.toString();
    } else {
        static_assert(alwaysFalse<T>, "this field type has no text form");
    }
}

inline size_t hashCombine(size_t seed, size_t hash) {
    return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Follows equality: lists in order, sets and maps regardless of order, -0.0 like 0.0.
template <class T>
size_t hashOf(const T& value, size_t seed) {
    if constexpr (std::same_as<T, bool>) {
        return ::qHash(static_cast<int>(value), seed);
    } else if constexpr (std::is_floating_point_v<T>) {
        const double normalised = value == 0 ? 0.0 : static_cast<double>(value);
        return ::qHash(normalised, seed);
    } else if constexpr (std::is_integral_v<T>) {
        return ::qHash(static_cast<quint64>(value), seed);
    } else if constexpr (isSpecialization<T, std::optional>) {
        return value ? hashOf(*value, seed) : hashCombine(seed, 0x6e756c6cULL);
    } else if constexpr (isSpecialization<T, QList>) {
        size_t hash = hashCombine(seed, static_cast<size_t>(value.size()));
        for (const auto& element : value)
            hash = hashCombine(hash, hashOf(element, 0));
        return hash;
    } else if constexpr (isSpecialization<T, QSet>) {
        size_t sum = 0;
        for (const auto& member : value)
            sum += hashOf(member, 0);
        return hashCombine(hashCombine(seed, static_cast<size_t>(value.size())), sum);
    } else if constexpr (isSpecialization<T, QMap>) {
        size_t sum = 0;
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            sum += hashCombine(hashOf(it.key(), 0), hashOf(it.value(), 0));
        return hashCombine(hashCombine(seed, static_cast<size_t>(value.size())), sum);
    } else {
        // QString, enumerations, records, JsonValue and anything else with a qHash.
        return qHash(value, seed);
    }
}

}  // namespace detail

// "TextScale(enable: false, scale: 1.0)"; fields marked hiddenInText are left out.
template <Record T>
QString toString(const T& record) {
    QString out = detail::latin1View(T::recordName);
    out += QLatin1Char('(');
    bool first = true;
    forEachField<T>([&](const auto& field) {
        if (field.has(fieldHiddenInText))
            return;
        if (!first)
            out += QLatin1String(", ");
        first = false;
        out += detail::latin1View(field.name);
        out += QLatin1String(": ");
        detail::appendText(out, record.*(field.member));
    });
    out += QLatin1Char(')');
    return out;
}

template <Record T>
size_t qHash(const T& record, size_t seed) {
    size_t hash = qHashBits(T::recordName.data(), T::recordName.size(), seed);
    forEachField<T>([&](const auto& field) {
        hash = detail::hashCombine(hash, detail::hashOf(record.*(field.member), 0));
    });
    return hash;
}

// GoogleTest prints records by their text form.
template <Record T>
void PrintTo(const T& record, std::ostream* os) {
    const auto text = toString(record).toStdString();
    *os << text;
}

}  // namespace ostrune
