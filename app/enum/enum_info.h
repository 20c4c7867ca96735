#pragma once

// Names, wire texts and text forms of the enumerations.
//
// Declare an enumeration with OSTRUNE_ENUM(Name, a, b, c) at namespace ostrune scope: it gives
// `enum class Name { a, b, c }` and the table of names that everything else reads. The wire
// text (what JSON, the database and the core see) is the name unless OSTRUNE_ENUM_WIRE gives
// other texts, in the same order. Positions are only ever used in memory.

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <type_traits>

namespace ostrune {

// Specialised once per enumeration by OSTRUNE_ENUM (or by hand where a name is a C++ keyword):
// `typeName` and `names`, one per value in declaration order.
template <class E>
struct EnumInfo;

// Optional: `texts` (wire texts in declaration order) or `numbers` (wire numbers, for the few
// enumerations exchanged as JSON numbers).
template <class E>
struct EnumWire {};

// Optional: `value`, the value that a wire text matching no value reads as.
template <class E>
struct EnumUnlisted {};

template <class E>
concept Enumeration = std::is_enum_v<E> && requires {
    EnumInfo<E>::typeName;
    EnumInfo<E>::names;
};

namespace detail {

constexpr std::size_t countEnumNames(std::string_view all) {
    std::size_t n = 1;
    for (char c : all)
        n += c == ',' ? 1 : 0;
    return n;
}

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Splits the stringified value list "a, b, c" of OSTRUNE_ENUM.
template <std::size_t N>
constexpr std::array<std::string_view, N> splitEnumNames(std::string_view all) {
    std::array<std::string_view, N> names{};
    std::size_t index = 0;
    while (index < N) {
        const std::size_t comma = all.find(',');
        std::string_view part = all.substr(0, comma);
        while (!part.empty() && isBlank(part.front()))
            part.remove_prefix(1);
        while (!part.empty() && isBlank(part.back()))
            part.remove_suffix(1);
        names[index++] = part;
        if (comma == std::string_view::npos)
            break;
        all.remove_prefix(comma + 1);
    }
    return names;
}

template <class E>
concept HasWireTexts = requires { EnumWire<E>::texts; };
template <class E>
concept HasWireNumbers = requires { EnumWire<E>::numbers; };

inline QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace detail

#define OSTRUNE_ENUM(Name, ...)                                                             \
    enum class Name { __VA_ARGS__ };                                                        \
    template <>                                                                             \
    struct EnumInfo<Name> {                                                                 \
        static constexpr std::string_view typeName = #Name;                                 \
        static constexpr std::string_view all = #__VA_ARGS__;                               \
        static constexpr auto names =                                                       \
            ::ostrune::detail::splitEnumNames<::ostrune::detail::countEnumNames(all)>(all); \
    }

#define OSTRUNE_ENUM_WIRE(Name, ...)                                    \
    template <>                                                         \
    struct EnumWire<Name> {                                             \
        static constexpr std::string_view texts[] = {__VA_ARGS__};      \
        static_assert(std::size(texts) == EnumInfo<Name>::names.size(), \
                      "one wire text per value");                       \
    }

#define OSTRUNE_ENUM_UNLISTED(Name, fallback)         \
    template <>                                       \
    struct EnumUnlisted<Name> {                       \
        static constexpr Name value = Name::fallback; \
    }

template <Enumeration E>
constexpr std::size_t enumCount() {
    return std::size(EnumInfo<E>::names);
}

// Every value in declaration order.
template <Enumeration E>
constexpr std::array<E, enumCount<E>()> enumValues() {
    std::array<E, enumCount<E>()> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<E>(i);
    return values;
}

template <Enumeration E>
constexpr std::size_t enumIndex(E value) {
    return static_cast<std::size_t>(value);
}

// The declared name ("debug"); empty for a value outside the table.
template <Enumeration E>
constexpr std::string_view enumNameView(E value) {
    const std::size_t i = enumIndex(value);
    return i < enumCount<E>() ? EnumInfo<E>::names[i] : std::string_view();
}

template <Enumeration E>
QString enumName(E value) {
    return detail::latin1(enumNameView(value));
}

template <Enumeration E>
QString enumTypeName() {
    return detail::latin1(EnumInfo<E>::typeName);
}

// The text form: "LogLevel.debug".
template <Enumeration E>
QString enumText(E value) {
    return enumTypeName<E>() + QLatin1Char('.') + enumName(value);
}

// The text by which the value is stored and exchanged.
template <Enumeration E>
QString enumWire(E value) {
    const std::size_t i = enumIndex(value);
    if (i >= enumCount<E>())
        return {};
    if constexpr (detail::HasWireTexts<E>) {
        return QString::fromUtf8(EnumWire<E>::texts[i].data(),
                                 static_cast<qsizetype>(EnumWire<E>::texts[i].size()));
    } else if constexpr (detail::HasWireNumbers<E>) {
        return QString::number(EnumWire<E>::numbers[i]);
    } else {
        return enumName(value);
    }
}

template <Enumeration E>
std::optional<E> enumFromName(QStringView name) {
    for (E value : enumValues<E>()) {
        if (name == QLatin1StringView(enumNameView(value).data(),
                                      static_cast<qsizetype>(enumNameView(value).size())))
            return value;
    }
    return std::nullopt;
}

// Exact match on the wire text; no fallback (see EnumUnlisted for readers that have one).
template <Enumeration E>
std::optional<E> enumFromWire(QStringView wire) {
    for (E value : enumValues<E>()) {
        if (wire == enumWire(value))
            return value;
    }
    return std::nullopt;
}

// "debug, info, warning, error, silent": the list that reader errors print.
template <Enumeration E>
QString enumWireList() {
    QString list;
    for (E value : enumValues<E>()) {
        if (enumIndex(value) > 0)
            list += QLatin1String(", ");
        list += enumWire(value);
    }
    return list;
}

// Qt 6.4 has no qHash for scoped enumerations; QSet<KeyboardModifier> needs one.
template <Enumeration E>
constexpr size_t qHash(E value, size_t seed) noexcept {
    return ::qHash(static_cast<quint64>(enumIndex(value)), seed);
}

// GoogleTest prints values by their text form.
template <Enumeration E>
void PrintTo(const E& value, std::ostream* os) {
    const auto text = enumText(value).toStdString();
    *os << text;
}

}  // namespace ostrune
