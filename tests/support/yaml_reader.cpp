/*
 * Turns YAML text into ordered JSON that tests can compare. yaml-cpp builds the node tree and
 * fromNode walks it recursively, using node tags to tell quoted scalars, which stay texts, from
 * plain ones, which are typed by matching the whole string against patterns. The order of the
 * patterns matters, because some of them overlap.
 */
#include "yaml_reader.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <regex>

namespace ostrune::test {

namespace {

using Json = nlohmann::ordered_json;

// Accepts a number only when from_chars consumes the whole string. Overflow and leftover
// characters both give nullopt, which lets the caller try a wider type.
template <class T>
std::optional<T> parseWhole(const std::string& s, int base = 10) {
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// s matches the core schema's real form; from_chars reads it apart from the sign.
double real(const std::string& s) {
    const bool negative = s.starts_with('-');
    // from_chars rejects a leading plus, so the sign is cut off here and a minus is put back at
    // the end.
    const std::string digits = s.starts_with('-') || s.starts_with('+') ? s.substr(1) : s;
    double value = 0;
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: a negative exponent underflows to zero, else infinity.
        const auto e = digits.find_first_of("eE");
        // 1e400 becomes infinity and 1e-400 zero. The value has to be set here because from_chars
        // leaves it untouched when the result is out of range.
        const bool under = e != std::string::npos && digits[e + 1] == '-';
        value = under ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

// A plain scalar as the YAML 1.2 core schema types it.
Json plain(const std::string& s) {
    static const std::regex kNull("null|Null|NULL|~");
    static const std::regex kTrue("true|True|TRUE");
    static const std::regex kFalse("false|False|FALSE");
    static const std::regex kDecimal("[-+]?[0-9]+");
    static const std::regex kOctalOrHex("0o[0-7]+|0x[0-9a-fA-F]+");
    static const std::regex kReal("[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?");
    static const std::regex kInfinity("[-+]?\\.(inf|Inf|INF)");
    static const std::regex kNan("\\.(nan|NaN|NAN)");
    if (s.empty() || std::regex_match(s, kNull))
        return nullptr;
    if (std::regex_match(s, kTrue))
        return true;
    if (std::regex_match(s, kFalse))
        return false;
    // Must come before the real pattern, which matches bare digits too. 9223372036854775807 still
    // fits the signed type, 9223372036854775808 needs the unsigned one, and 18446744073709551616
    // ends up as a double.
    if (std::regex_match(s, kDecimal)) {
        const std::string digits = s.starts_with('+') ? s.substr(1) : s;
        if (const auto value = parseWhole<std::int64_t>(digits))
            return *value;
        if (const auto value = parseWhole<std::uint64_t>(digits))
            return *value;
        return real(s);
    }
    if (std::regex_match(s, kOctalOrHex)) {
        // The two-character prefix is cut off and picks the base: 0x1F reads "1F" in base 16 and
        // gives 31, 0o17 gives 15.
        const auto value = parseWhole<std::uint64_t>(s.substr(2), s[1] == 'o' ? 8 : 16);
        if (!value)
            return s;  // beyond 64 bits
        // Kept signed while it fits, so 0x10 and 16 give the same JSON number type.
        if (*value <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::int64_t(*value);
        return *value;
    }
    if (std::regex_match(s, kReal))
        return real(s);
    if (std::regex_match(s, kInfinity))
        return s.starts_with('-') ? -std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::infinity();
    if (std::regex_match(s, kNan))
        return std::numeric_limits<double>::quiet_NaN();
    return s;
}

// What a core-schema reader, or a YAML 1.1 reader's booleans and merge key, would make of a
// plain scalar other than the same text.
bool plainIsNotText(const std::string& s) {
    // The core schema reads these as texts, so plain() alone would let a key such as NO through,
    // though a YAML 1.1 reader takes it for a boolean.
    static const std::regex kOldBooleansAndMerge(
        "y|Y|yes|Yes|YES|n|N|no|No|NO|on|On|ON|off|Off|OFF|<<");
    return !plain(s).is_string() || std::regex_match(s, kOldBooleansAndMerge);
}

Json fromNode(const YAML::Node& node, PlainKeys keys) {
    switch (node.Type()) {
        case YAML::NodeType::Map: {
            Json object = Json::object();
            for (const auto& entry : node) {
                const std::string key = entry.first.Scalar();
                // A plain null key comes without the plain tag "?".
                const bool isPlain = entry.first.Tag() == "?" || entry.first.IsNull();
                if (keys == PlainKeys::mustStayTexts && isPlain) {
                    // A non-fatal expectation: reading goes on, so later bad keys are reported in
                    // the same run.
                    EXPECT_FALSE(entry.first.IsNull() || plainIsNotText(key))
                        << "plain key reads as a non-text: " << key;
                }
                // If a key repeats, the later value replaces the earlier one.
                object[key] = fromNode(entry.second, keys);
            }
            return object;
        }
        case YAML::NodeType::Sequence: {
            Json array = Json::array();
            for (const auto& item : node)
                array.push_back(fromNode(item, keys));
            return array;
        }
        case YAML::NodeType::Scalar:
            // Quoted and block scalars carry the tag "!".
            return node.Tag() == "!" ? Json(node.Scalar()) : plain(node.Scalar());
        // Null nodes end here, so an empty document or a key without a value gives JSON null.
        default:
            return nullptr;
    }
}

}  // namespace

Json readYaml(const std::string& text, PlainKeys keys) {
    try {
        return fromNode(YAML::Load(text), keys);
    } catch (const YAML::Exception& e) {
        ADD_FAILURE() << "YAML does not read: " << e.what();
        return nullptr;
    }
}

}  // namespace ostrune::test
