/*
 * Compares, hashes and prints JSON values, and reads single values for record fields. Equality and
 * hashing both reduce numbers through the same canonical form and both ignore the key order of
 * objects, which keeps equal values on equal hashes; a change to one must be mirrored in the
 * other. The readers accept a value by its stored type and otherwise leave through one of the
 * throw helpers. Those helpers raise a JsonReadError that holds only the reason, with its path
 * still empty.
 */
#include "models/record_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

// Explicit instantiation generates this template's code here. The ordered map keeps object keys in
// insertion order.
template class nlohmann::basic_json<nlohmann::ordered_map>;

namespace ostrune {

namespace {

// A number reduced to one form per mathematical value, so 1, 1u and 1.0 compare and hash alike.
struct CanonicalNumber {
    // Selects which value below is meaningful. The other two stay 0, which the defaulted
    // comparison relies on.
    enum Kind { integer, bigUnsigned, fraction } kind;
    std::int64_t integerValue = 0;
    std::uint64_t unsignedValue = 0;
    double doubleValue = 0;

    bool operator==(const CanonicalNumber&) const = default;
};

// Powers of two are exact as doubles, whereas INT64_MAX would round up to 2^63 and let one value
// too many through a <= test.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

// The unsigned test comes first because is_number_integer() is also true for unsigned values.
// Stored as 5u, 5 or 5.0, a number gives integer 5; -0.0 gives integer 0.
CanonicalNumber canonical(const Json& number) {
    if (number.is_number_unsigned()) {
        const auto u = number.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX))
            return {CanonicalNumber::integer, static_cast<std::int64_t>(u)};
        return {CanonicalNumber::bigUnsigned, 0, u};
    }
    if (number.is_number_integer())
        return {CanonicalNumber::integer, number.get<std::int64_t>()};
    const double d = number.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d) {
        // The range is checked before the cast, since converting an out-of-range double to an
        // integer is undefined. The upper bound is exclusive: 2^63 itself goes to bigUnsigned,
        // matching the same number stored as unsigned.
        if (d >= -twoTo63 && d < twoTo63)
            return {CanonicalNumber::integer, static_cast<std::int64_t>(d)};
        if (d >= twoTo63 && d < twoTo64)
            return {CanonicalNumber::bigUnsigned, 0, static_cast<std::uint64_t>(d)};
    }
    // Besides real fractions this takes infinities, NaN and whole numbers outside both integer
    // ranges. A NaN stays unequal to itself.
    return {CanonicalNumber::fraction, 0, 0, d};
}

// Texts and keys are written without quotes or escapes, so the result cannot be parsed back:
// {"a":["x",1]} becomes {a: [x, 1]}.
void appendJsonText(QString& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += QLatin1String("null");
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? QLatin1String("true") : QLatin1String("false");
            break;
        case Json::value_t::number_integer:
            out += QString::number(value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            out += QString::number(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            out += formatDouble(value.get<double>());
            break;
        case Json::value_t::string:
            out += fromStdString(value.get_ref<const std::string&>());
            break;
        case Json::value_t::array: {
            out += QLatin1Char('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first)
                    out += QLatin1String(", ");
                first = false;
                appendJsonText(out, element);
            }
            out += QLatin1Char(']');
            break;
        }
        case Json::value_t::object: {
            out += QLatin1Char('{');
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first)
                    out += QLatin1String(", ");
                first = false;
                out += fromStdString(it.key());
                out += QLatin1String(": ");
                appendJsonText(out, it.value());
            }
            out += QLatin1Char('}');
            break;
        }
        case Json::value_t::binary:
            out += QLatin1String("<binary>");
            break;
    }
}

}  // namespace

bool jsonEquals(const Json& a, const Json& b) {
    // Numbers are compared before the type check, because 1 and 1.0 have different types yet must
    // be equal.
    if (a.is_number() && b.is_number())
        return canonical(a) == canonical(b);
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        // With equal sizes and unique keys, finding each key of a in b proves that the key sets
        // match, whatever their order.
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !jsonEquals(it.value(), *other))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!jsonEquals(a[i], b[i]))
                return false;
        return true;
    }
    return a == b;
}

size_t jsonHash(const Json& value, size_t seed) {
    using detail::hashCombine;
    switch (value.type()) {
        case Json::value_t::boolean:
            return hashCombine(seed, value.get<bool>() ? 1 : 2);
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            // Hashes the canonical number rather than the stored type, as jsonEquals treats 1 and
            // 1.0 as the same.
            const CanonicalNumber number = canonical(value);
            switch (number.kind) {
                case CanonicalNumber::integer:
                    return ::qHash(static_cast<quint64>(number.integerValue), seed);
                case CanonicalNumber::bigUnsigned:
                    // The extra step separates large unsigned values from negative integers with
                    // the same 64 bits, such as 18446744073709551615 and -1.
                    return hashCombine(::qHash(number.unsignedValue, seed), 3);
                case CanonicalNumber::fraction:
                    return ::qHash(number.doubleValue, seed);
            }
            return seed;
        }
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            return qHashBits(text.data(), text.size(), seed);
        }
        case Json::value_t::array: {
            size_t hash = hashCombine(seed, value.size());
            for (const auto& element : value)
                hash = hashCombine(hash, jsonHash(element, 0));
            return hash;
        }
        case Json::value_t::object: {
            // Addition gives the same sum in either key order. Each key is first combined with its
            // own value, so swapping the values of two keys changes the summands.
            size_t sum = 0;
            for (auto it = value.begin(); it != value.end(); ++it)
                sum += hashCombine(qHashBits(it.key().data(), it.key().size(), 0),
                                   jsonHash(it.value(), 0));
            return hashCombine(hashCombine(seed, value.size()), sum);
        }
        default:
            // Null and binary values share one hash; a collision is harmless because jsonEquals
            // still tells them apart.
            return hashCombine(seed, 0x6e756c6cULL);
    }
}

// Equal values may have different texts: 1 prints as "1" and 1.0 as "1.0", so the text cannot
// stand in for jsonEquals.
QString jsonText(const Json& value) {
    QString out;
    appendJsonText(out, value);
    return out;
}

namespace detail {

QString jsonTypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return QStringLiteral("null");
        case Json::value_t::boolean:
            return QStringLiteral("a boolean");
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return QStringLiteral("a number");
        case Json::value_t::string:
            return QStringLiteral("a text");
        case Json::value_t::array:
            return QStringLiteral("an array");
        case Json::value_t::object:
            return QStringLiteral("an object");
        default:
            return QStringLiteral("an unreadable value");
    }
}

// Control never returns from here, which is why readers can end with this call and no return
// value. A text in place of a number reads "expected a number, found a text".
void throwTypeError(const char* expected, const Json& found) {
    throw JsonReadError(QLatin1String("expected ") + QLatin1String(expected) +
                        QLatin1String(", found ") + jsonTypeName(found));
}

// The value is dumped as JSON, so a number that was given as a text keeps its quotes in the
// message.
void throwRangeError(const Json& found) {
    throw JsonReadError(fromStdString(found.dump()) +
                        QLatin1String(" is out of range for an integer"));
}

void throwMissing() {
    throw JsonReadError(QStringLiteral("a value must be provided"));
}

void throwEnumMissing(const QString& supported) {
    throw JsonReadError(QLatin1String("A value must be provided. Supported values: ") + supported);
}

void throwEnumUnlisted(const Json& found, const QString& supported) {
    // A text is shown bare between the backquotes, while dump() would add its own quotes.
    const QString text = found.is_string() ? fromStdString(found.get_ref<const std::string&>())
                                           : fromStdString(found.dump());
    throw JsonReadError(QLatin1Char('`') + text +
                        QLatin1String("` is not one of the supported values: ") + supported);
}

// min and max must be the full range of a signed type: the unsigned branch skips min, and the
// fraction branch derives its upper limit from min alone. For 32 bits, 2147483647.9 truncates to
// 2147483647 and passes, while 2147483648.0 fails.
qint64 readInteger(const Json& value, qint64 min, qint64 max) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(max))
            throwRangeError(value);
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i < min || i > max)
            throwRangeError(value);
        return i;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Truncation toward zero; for a signed type, max + 1 == -min, both exact in a double.
        const double whole = std::trunc(d);
        // NaN and infinities must be rejected before the cast below, which is undefined for them.
        if (!std::isfinite(d) || whole < static_cast<double>(min) ||
            whole >= -static_cast<double>(min))
            throwRangeError(value);
        return static_cast<qint64>(whole);
    }
    throwTypeError("a number", value);
}

// The core's configuration decoder turns an integer into its decimal text where a text belongs;
// other values stay errors.
QString readLenientText(const Json& value) {
    if (value.is_string())
        return fromStdString(value.get_ref<const std::string&>());
    if (value.is_number_unsigned())
        return QString::number(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return QString::number(value.get<std::int64_t>());
    // Fractions fail even when whole: 204 reads as "204", but 204.0 is an error.
    throwTypeError("a text", value);
}

// Numbers as readInteger reads them; a text only when it is a plain decimal integer, since the
// decoder reads "0300" and "0x10" in bases that a decimal reading would get wrong.
qint64 readLenientInteger(const Json& value) {
    if (!value.is_string())
        return readInteger(value, std::numeric_limits<qint64>::min(),
                           std::numeric_limits<qint64>::max());
    const std::string& text = value.get_ref<const std::string&>();
    std::string_view digits(text);
    // Removes one sign at most, so "+-5" still fails the digit test.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    // "0", "-0" and "300" are plain; an empty text, a lone sign, "007" and "3.0" are not.
    const bool plain =
        !digits.empty() && (digits == "0" || digits.front() != '0') &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!plain)
        throwTypeError("a number", value);
    qint64 number = 0;
    // from_chars understands a leading minus but not a plus, so only the plus is skipped. The
    // plain check has already ruled out an empty text, which front() requires.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const auto result = std::from_chars(begin, text.data() + text.size(), number);
    // Only overflow can fail here, since the digits were checked: "9223372036854775808" is out of
    // range, but the same digits after a minus give the lowest qint64.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        throwRangeError(value);
    return number;
}

// The boolean words the decoder takes from a text, and any integer (non-zero is true).
bool readLenientBool(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() != 0;
    if (value.is_number_integer())
        return value.get<std::int64_t>() != 0;
    if (value.is_string()) {
        // Words match whole and in these exact spellings. The number 2 is true, yet the text "2"
        // matches neither list and fails.
        static constexpr std::string_view trueWords[] = {"1", "t", "T", "true", "True", "TRUE"};
        static constexpr std::string_view falseWords[] = {"0", "f", "F", "false", "False", "FALSE"};
        const std::string& text = value.get_ref<const std::string&>();
        if (std::find(std::begin(trueWords), std::end(trueWords), text) != std::end(trueWords))
            return true;
        if (std::find(std::begin(falseWords), std::end(falseWords), text) != std::end(falseWords))
            return false;
    }
    // Reached by unmatched texts as well as by fractions, null, arrays and objects.
    throwTypeError("a boolean", value);
}

}  // namespace detail

}  // namespace ostrune
