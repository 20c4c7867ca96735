/*
 * Writes a JSON value as block-style YAML. Yaml::encode hands the value to a Writer, whose node()
 * picks a form by type and recurses through map() and list(), all appending to one string. The
 * caller of node() first puts the cursor where the value starts, and the indent passed down
 * applies only to its further lines. Keys stay plain when the tests at the top find that a reader
 * would take them back as the same text, while string values are quoted or become literal blocks.
 * Malformed UTF-8 in a key or string ends the encoding with an exception.
 */
#include "common/yaml.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrune {

namespace {

using Json = nlohmann::ordered_json;

// Tied to two other places: the indentation digit in block() and the width of "- " in list(). All
// three must change together.
constexpr int kIndent = 2;
// Readers cap implicit keys at 1024 characters; longer ones go in the explicit "? key" form.
constexpr size_t kMaxImplicitKey = 1000;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of the UTF-8 sequence at p with its code point, or 0 when it is malformed.
int decodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    // The first byte is read without a check, so p must be below end.
    const unsigned char c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int n;
    // The smallest code point that needs this length. A smaller result is an overlong form: C0 80
    // decodes to 0, which is below 0x80 and is refused.
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and must be caught before its bytes
    // are read.
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Surrogate halves and values past the end of Unicode are refused even when the byte pattern
    // fits.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

[[noreturn]] void throwInvalidUtf8() {
    throw std::runtime_error("YAML: a text is not valid UTF-8");
}

// Characters YAML does not allow unescaped (control characters, C1, the Unicode line and
// paragraph separators that YAML 1.1 reads as breaks, and byte-order marks).
bool mustEscape(char32_t cp) {
    // Tab and line feed count here too, so a key holding one gets quoted; blockCanHold lets both
    // through before it asks.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF;
}

// Plain words that a YAML 1.1 or 1.2 reader takes for null, a boolean, a merge key, the 1.1
// value key "=" (which safe readers refuse) or syntax.
bool isReservedWord(std::string_view k) {
    static constexpr std::string_view kWords[] = {
        "~",    "?",     ":",     "-",  "<<", "=",   "null", "Null", "NULL", "true", "True",
        "TRUE", "false", "False", "y",  "Y",  "yes", "Yes",  "YES",  "n",    "N",    "no",
        "No",   "NO",    "on",    "On", "ON", "off", "Off",  "OFF",  "FALSE"};
    // The longest word in the table has five characters. A longer entry would never match unless
    // this limit grows with it.
    if (k.size() > 5)
        return false;
    for (auto w : kWords) {
        if (w == k)
            return true;
    }
    return false;
}

// True when a plain reader would take k for an integer or a float (decimal with optional
// fraction and exponent, hex, octal, binary, digit separators, infinities and NaN). A base
// prefix with no digit after it counts too: YAML 1.1 readers match "0x_" as a number and then
// fail to convert it.
bool looksNumeric(std::string_view k) {
    if (!k.empty() && (k[0] == '+' || k[0] == '-'))
        k.remove_prefix(1);
    if (k.empty())
        return false;
    for (auto special : {".inf", ".Inf", ".INF", ".nan", ".NaN", ".NAN"}) {
        if (k == special)
            return true;
    }
    // Setting bit 0x20 lower-cases the letter, so "0X1F" is treated like "0x1F".
    const char prefix = k.size() >= 2 && k[0] == '0' ? static_cast<char>(k[1] | 0x20) : 0;
    if (prefix == 'x' || prefix == 'o' || prefix == 'b') {
        const int base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : 2;
        for (char c : k.substr(2)) {
            if (c == '_')
                continue;
            // 99 is above every base, so any other character makes the text no number: "0x1F"
            // passes, "0x1G" does not.
            int v = isDigit(c)                               ? c - '0'
                    : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                             : 99;
            if (v >= base)
                return false;
        }
        return true;
    }
    if (!isDigit(k[0]) && k[0] != '.')
        return false;
    size_t i = 0;
    // Set only by a real digit, so separators alone do not make a number; the case after the dot
    // below is the exception.
    bool digits = false;
    auto eatDigits = [&] {
        while (i < k.size() && (isDigit(k[i]) || k[i] == '_'))
            digits |= isDigit(k[i++]);
    };
    eatDigits();
    if (i < k.size() && k[i] == '.') {
        ++i;
        const size_t fraction = i;
        eatDigits();
        // YAML 1.1 reads a dot followed by separators alone ("._") as a float.
        digits |= fraction == 1 && i > fraction;
    }
    if (!digits)
        return false;
    if (i < k.size() && (k[i] == 'e' || k[i] == 'E')) {
        ++i;
        if (i < k.size() && (k[i] == '+' || k[i] == '-'))
            ++i;
        const size_t start = i;
        while (i < k.size() && isDigit(k[i]))
            ++i;
        // An exponent needs digits: "1e5" is a number, "1e" stays text.
        if (i == start)
            return false;
    }
    // The whole text must be used up: "1.2.3" stops at its second dot and is no number.
    return i == k.size();
}

// YAML 1.1 base-60 numbers: 1:20 is the integer 80, 1:20.5 a float.
bool looksSexagesimal(std::string_view k) {
    if (!k.empty() && (k[0] == '+' || k[0] == '-'))
        k.remove_prefix(1);
    size_t i = 0;
    if (k.empty() || !isDigit(k[0]))
        return false;
    while (i < k.size() && (isDigit(k[i]) || k[i] == '_'))
        ++i;
    bool groups = false;
    while (i < k.size() && k[i] == ':') {
        // A group has one or two digits, and the first of two is at most 5: "1:60" fails here,
        // while "1:200" leaves a digit over and fails at the end.
        const size_t start = ++i;
        while (i < k.size() && isDigit(k[i]) && i - start < 2)
            ++i;
        if (i == start || (i - start == 2 && k[start] > '5'))
            return false;
        groups = true;
    }
    // Without a colon it is a plain integer, which looksNumeric covers.
    if (!groups)
        return false;
    if (i < k.size() && k[i] == '.') {
        ++i;
        while (i < k.size() && (isDigit(k[i]) || k[i] == '_'))
            ++i;
    }
    return i == k.size();
}

// YAML 1.1 timestamps: 2001-12-14, 2001-12-14t21:59:43.10-05:00, 2001-12-14 21:59:43.10 -5.
// Readers turn them into dates, and fail on impossible ones such as 2001-13-45.
bool looksTimestamp(std::string_view k) {
    size_t i = 0;
    // Takes at most max digits and reports whether there were at least min. It and next() move the
    // shared position, so the order within the conditions below is the grammar itself.
    auto digits = [&](size_t min, size_t max) {
        const size_t start = i;
        while (i < k.size() && isDigit(k[i]) && i - start < max)
            ++i;
        return i - start >= min;
    };
    auto next = [&](char c) {
        if (i >= k.size() || k[i] != c)
            return false;
        ++i;
        return true;
    };
    if (!digits(4, 4) || !next('-') || !digits(1, 2) || !next('-') || !digits(1, 2))
        return false;
    if (i == k.size())
        return true;
    if (k[i] == 'T' || k[i] == 't') {
        ++i;
    } else {
        // Without a T, at least one blank must part date and time, so "2001-12-14x" is no
        // timestamp.
        const size_t blanks = i;
        while (i < k.size() && isBlank(k[i]))
            ++i;
        if (i == blanks)
            return false;
    }
    if (!digits(1, 2) || !next(':') || !digits(2, 2) || !next(':') || !digits(2, 2))
        return false;
    // The result is ignored on purpose: a dot with no digits after it is accepted.
    if (next('.'))
        digits(0, k.size());
    while (i < k.size() && isBlank(k[i]))
        ++i;
    if (i == k.size() || (next('Z') && i == k.size()))
        return true;
    if (!next('+') && !next('-'))
        return false;
    // The zone is one or two digits of hours, with minutes only after a colon: "-5" and "-05:00"
    // pass, "+0530" does not.
    if (!digits(1, 2))
        return false;
    if (next(':') && !digits(2, 2))
        return false;
    return i == k.size();
}

// Whether a key must be written in double quotes to read back as the same text.
bool keyNeedsQuotes(std::string_view k) {
    if (k.empty())
        return true;
    const char c0 = k[0];
    // Fast path for the usual configuration keys.
    if (isAlpha(c0)) {
        // A key that starts with a letter and holds only these characters cannot be a number, a
        // date or syntax, so the word list alone decides. It is pure ASCII, so the UTF-8 check can
        // be skipped as well.
        bool simple = true;
        for (char c : k) {
            if (!(isAlpha(c) || isDigit(c) || c == '-' || c == '_' || c == '.' || c == '/')) {
                simple = false;
                break;
            }
        }
        if (simple)
            return isReservedWord(k);
    }
    if (isReservedWord(k))
        return true;
    // These characters have a meaning only at the start of a plain key, so "a*b" can stay plain
    // while "*a" cannot.
    if (std::string_view("{}[]>,&*#|@%!'\"`").find(c0) != std::string_view::npos)
        return true;
    // Readers trim plain text, so blanks at either edge would be lost.
    if (isBlank(k.front()) || isBlank(k.back()))
        return true;
    // "- a" would read as a list item, while "-a" is ordinary text.
    if ((c0 == '-' || c0 == '?') && k.size() > 1 && isBlank(k[1]))
        return true;
    // Document markers.
    if ((k.starts_with("---") || k.starts_with("...")) && (k.size() == 3 || isBlank(k[3])))
        return true;
    // Unquoted, such a key would come back as a number or a date instead of text.
    if (looksNumeric(k) || looksSexagesimal(k) || looksTimestamp(k))
        return true;
    const auto* p = reinterpret_cast<const unsigned char*>(k.data());
    const auto* end = p + k.size();
    for (size_t i = 0; i < k.size();) {
        const char c = k[i];
        // A colon before a blank or at the end would close the key early: "a: b" needs quotes,
        // "a:b" does not.
        if (c == ':' && (i + 1 == k.size() || isBlank(k[i + 1])))
            return true;
        // A hash after a blank would start a comment and cut the key short.
        if (c == '#' && i > 0 && isBlank(k[i - 1]))
            return true;
        char32_t cp;
        // A plain key is copied byte for byte, so this scan is its only UTF-8 check. The returns
        // above that ask for quotes can come earlier because quoted() checks again.
        const int n = decodeUtf8(p + i, end, cp);
        if (n == 0)
            throwInvalidUtf8();
        if (mustEscape(cp))
            return true;
        i += n;
    }
    return false;
}

// A text with line breaks becomes a literal block unless it holds something a block cannot
// carry verbatim (carriage returns, other control characters, separators).
bool blockCanHold(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x7F) {
            ++p;
            continue;
        }
        // Must come before mustEscape, which would refuse both.
        if (c == '\n' || c == '\t') {
            ++p;
            continue;
        }
        char32_t cp;
        const int n = decodeUtf8(p, end, cp);
        if (n == 0)
            throwInvalidUtf8();
        if (mustEscape(cp))
            return false;
        p += n;
    }
    return true;
}

class Writer {
public:
    std::string out;

    // Writes v where the cursor stands; its further lines start with indent spaces.
    void node(const Json& v, int indent, bool allowBlock = true) {
        switch (v.type()) {
            case Json::value_t::object:
                // Block style has no way to show an empty map or list, so the flow form is used.
                if (v.empty()) {
                    out += "{}";
                } else {
                    map(v.get_ref<const Json::object_t&>(), indent);
                }
                break;
            case Json::value_t::array:
                if (v.empty()) {
                    out += "[]";
                } else {
                    list(v.get_ref<const Json::array_t&>(), indent);
                }
                break;
            case Json::value_t::string:
                text(v.get_ref<const std::string&>(), indent, allowBlock);
                break;
            case Json::value_t::boolean:
                out += v.get<bool>() ? "true" : "false";
                break;
            case Json::value_t::number_integer:
                number(v.get<std::int64_t>());
                break;
            // Kept apart from the signed case so that values above the signed 64-bit maximum come
            // out unchanged.
            case Json::value_t::number_unsigned:
                number(v.get<std::uint64_t>());
                break;
            case Json::value_t::number_float:
                floating(v.get<double>());
                break;
            case Json::value_t::null:
                out += "null";
                break;
            case Json::value_t::binary:
            case Json::value_t::discarded:
                throw std::runtime_error("YAML: the value has no JSON form");
        }
    }

private:
    // Leaves the cursor at column indent, ready for the next key, item or line.
    void newline(int indent) {
        out += '\n';
        out.append(static_cast<size_t>(indent), ' ');
    }

    static bool isNonEmptyContainer(const Json& v) {
        return (v.is_object() || v.is_array()) && !v.empty();
    }

    void map(const Json::object_t& m, int indent) {
        bool first = true;
        for (const auto& [k, child] : m) {
            // The first entry goes where the cursor already stands, which lets a map inside a list
            // begin right after "- ".
            if (!first)
                newline(indent);
            first = false;
            key(k, indent);
            // A filled container starts on its own line, two spaces deeper; scalars and empty
            // containers follow on the key's line. A map a holding b = 1 gives "a:" and below it "
            // b: 1".
            if (isNonEmptyContainer(child)) {
                out += ':';
                newline(indent + kIndent);
            } else {
                out += ": ";
            }
            node(child, indent + kIndent);
        }
    }

    void list(const Json::array_t& items, int indent) {
        bool first = true;
        for (const auto& item : items) {
            if (!first)
                newline(indent);
            first = false;
            // The marker is as wide as kIndent, so later lines of an item line up with its first:
            // a list holding the list 1, 2 gives "- - 1" and then "  - 2".
            out += "- ";
            node(item, indent + kIndent);
        }
    }

    void key(std::string_view k, int indent) {
        // Remembered so that the length is measured on the written form, quotes and escapes
        // included, and so that "? " can still be put in front.
        const size_t start = out.size();
        if (keyNeedsQuotes(k)) {
            quoted(k);
        } else {
            out.append(k);
        }
        // Characters never outnumber bytes, so the count below is needed only for keys long in
        // bytes.
        if (out.size() - start <= kMaxImplicitKey)
            return;
        size_t chars = 0;
        // Continuation bytes are left out: 500 characters of three bytes each are 1500 bytes but
        // count as 500, and the key stays implicit.
        for (size_t i = start; i < out.size(); ++i)
            chars += (out[i] & 0xC0) != 0x80;
        if (chars <= kMaxImplicitKey)
            return;
        out.insert(start, "? ");
        // Puts the colon that map() writes next on a line of its own, as the explicit form needs.
        newline(indent);
    }

    void text(std::string_view s, int indent, bool allowBlock) {
        // A string is never written plain, so the texts "true" and "12" stay texts without the
        // tests made for keys.
        if (allowBlock && s.find('\n') != std::string_view::npos && blockCanHold(s)) {
            block(s, indent);
        } else {
            quoted(s);
        }
    }

    // A literal block. The indentation indicator keeps a first line that starts with white
    // space, and "+" keeps trailing empty lines that plain "|" would drop.
    void block(std::string_view s, int indent) {
        // s must not be empty; text() calls this only when s holds a line feed.
        const bool endsWithBreak = s.back() == '\n';
        // The last line feed is left out because the break written after the block, by newline()
        // or by encode(), supplies it.
        const std::string_view body = endsWithBreak ? s.substr(0, s.size() - 1) : s;
        out += '|';
        const size_t firstChar = body.find_first_not_of('\n');
        // The digit is counted from the parent's indentation, hence the same 2 as kIndent. Without
        // it a reader would take the leading blanks of the text for indentation.
        if (firstChar != std::string_view::npos && isBlank(body[firstChar]))
            out += '2';
        // "a\nb" gets "|-", "a\nb\n" plain "|", and "a\n\n" gets "|+" because its body still ends
        // in a line feed.
        if (!endsWithBreak) {
            out += '-';
        } else if (body.empty() || body.back() == '\n') {
            out += '+';
        }
        size_t start = 0;
        while (true) {
            // One line per round; the last has no line feed after it, and its npos length takes
            // the rest of the body.
            const size_t nl = body.find('\n', start);
            newline(indent);
            out.append(body.substr(start, nl == std::string_view::npos ? nl : nl - start));
            if (nl == std::string_view::npos)
                break;
            start = nl + 1;
        }
    }

    void escape(char32_t cp) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        switch (cp) {
            case '\t':
                out += "\\t";
                return;
            case '\n':
                out += "\\n";
                return;
            case '\r':
                out += "\\r";
                return;
            default:
                break;
        }
        if (cp < 0x100) {
            out += "\\x";
            out += kHex[cp >> 4];
            out += kHex[cp & 0xF];
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(cp >> shift) & 0xF];
        }
    }

    void quoted(std::string_view s) {
        out += '"';
        const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
        const auto* end = begin + s.size();
        const auto* p = begin;
        // Start of the bytes not yet copied. Text that needs no escape only moves p; flush() must
        // run before an escape is added, and run must then move past the escaped character, or
        // bytes would be doubled or out of order.
        const auto* run = p;
        auto flush = [&] { out.append(reinterpret_cast<const char*>(run), p - run); };
        while (p < end) {
            const unsigned char c = *p;
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                ++p;
                continue;
            }
            if (c == '"' || c == '\\') {
                flush();
                out += '\\';
                out += static_cast<char>(c);
                run = ++p;
                continue;
            }
            char32_t cp;
            const int n = decodeUtf8(p, end, cp);
            if (n == 0)
                throwInvalidUtf8();
            // Other characters beyond ASCII stay as they are in the output.
            if (!mustEscape(cp)) {
                p += n;
                continue;
            }
            flush();
            escape(cp);
            p += n;
            run = p;
        }
        // Copies what follows the last escape, or the whole text when there was none.
        flush();
        out += '"';
    }

    template <typename I>
    void number(I value) {
        // The longest 64-bit integer takes 20 characters, sign included, so the conversion cannot
        // run out of room.
        char buf[24];
        const auto result = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, result.ptr);
    }

    // Shortest form that reads back as the same double, always with a fraction part.
    void floating(double d) {
        // NaN and the infinities come first because to_chars would write "nan" and "inf", which
        // YAML reads as words.
        if (std::isnan(d)) {
            out += ".nan";
            return;
        }
        if (std::isinf(d)) {
            out += d > 0 ? ".inf" : "-.inf";
            return;
        }
        char buf[32];
        const auto result = std::to_chars(buf, buf + sizeof buf, d);
        const std::string_view s(buf, result.ptr - buf);
        const size_t e = s.find('e');
        // The fraction has to go before the exponent: 1e+30 becomes "1.0e+30", and 2 becomes
        // "2.0". Without it a whole number would read back as an integer.
        const std::string_view mantissa = s.substr(0, e);
        out.append(mantissa);
        if (mantissa.find('.') == std::string_view::npos)
            out += ".0";
        if (e != std::string_view::npos)
            out.append(s.substr(e));
    }
};

}  // namespace

QByteArray Yaml::encode(const nlohmann::ordered_json& value) const {
    // A fresh writer for each call, so no text or state carries over between calls.
    Writer writer;
    // A text at the top has no parent line to indent a block under.
    writer.node(value, 0, /*allowBlock=*/false);
    writer.out += '\n';
    // Copies the bytes, so the result outlives the writer.
    return QByteArray(writer.out.data(), static_cast<qsizetype>(writer.out.size()));
}

}  // namespace ostrune
