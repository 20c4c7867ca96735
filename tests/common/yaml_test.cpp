/*
 * Checks the YAML encoder in two ways. Most tests compare its output character by character with
 * the expected text, which settles layout, quoting and block headers. One test instead encodes a
 * document full of awkward texts and compares what a YAML reader makes of it with the original.
 * The last test covers values that have no YAML form, for which encode has to throw.
 */
#include "common/yaml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "yaml_reader.h"

using namespace ostrune;
using Json = nlohmann::ordered_json;

namespace {

std::string encode(const Json& value) {
    return yaml.encode(value).toStdString();
}

TEST(YamlTest, ConfigurationLayout) {
    // ordered_json keeps the order of insertion, which the text comparison below relies on.
    const Json config = Json::parse(R"({
        "mixed-port": 7890,
        "allow-lan": false,
        "mode": "rule",
        "log-level": null,
        "ratio": 0.5,
        "whole": 1.0,
        "dns": {"enable": true, "nameserver": ["8.8.8.8", "tls://1.1.1.1"], "fallback": [], "hosts": {}},
        "proxies": [
            {"name": "HK \"01\"", "type": "ss", "port": 443, "plugin-opts": {"mode": "websocket"}},
            {"name": "a\\b", "alpn": ["h2"]}
        ],
        "proxy-groups": [{"name": "PROXY", "proxies": ["HK", "DIRECT"]}],
        "rules": ["MATCH,PROXY"],
        "matrix": [[1, 2], [], [{}], ["x\ny\n"]],
        "true": 1,
        "1": "x",
        "": "empty",
        "script": "line 1\nline 2\n",
        "note": "a\nb"
    })");
    // Text values are quoted, or become blocks if they have line breaks, while keys stay plain
    // unless they would read as something else, like "true" and "1". A list within a list starts
    // on the line of its parent's dash.
    EXPECT_EQ(encode(config),
              R"(mixed-port: 7890
allow-lan: false
mode: "rule"
log-level: null
ratio: 0.5
whole: 1.0
dns:
  enable: true
  nameserver:
    - "8.8.8.8"
    - "tls://1.1.1.1"
  fallback: []
  hosts: {}
proxies:
  - name: "HK \"01\""
    type: "ss"
    port: 443
    plugin-opts:
      mode: "websocket"
  - name: "a\\b"
    alpn:
      - "h2"
proxy-groups:
  - name: "PROXY"
    proxies:
      - "HK"
      - "DIRECT"
rules:
  - "MATCH,PROXY"
matrix:
  - - 1
    - 2
  - []
  - - {}
  - - |
      x
      y
"true": 1
"1": "x"
"": "empty"
script: |
  line 1
  line 2
note: |-
  a
  b
)");
}

TEST(YamlTest, ScalarsAndTopLevelValues) {
    struct Case {
        Json value;
        std::string text;
    };
    // Doubles keep a fraction, as in 1.0 and 1.0e+20, so they do not read back as integers. The
    // lowest 64-bit integer is built by a subtraction because 9223372036854775808 does not fit
    // long long. A lost sign of -0.0 shows only in the text, for -0.0 == 0.0.
    const std::vector<Case> cases = {
        {Json::object(), "{}\n"},
        {Json::array(), "[]\n"},
        {-9223372036854775807LL - 1, "-9223372036854775808\n"},
        {18446744073709551615ULL, "18446744073709551615\n"},
        {1.0, "1.0\n"},
        {0.1, "0.1\n"},
        {-0.0, "-0.0\n"},
        {1e20, "1.0e+20\n"},
        {1.5e-7, "1.5e-07\n"},
        {123456.789, "123456.789\n"},
        {std::numeric_limits<double>::infinity(), ".inf\n"},
        {-std::numeric_limits<double>::infinity(), "-.inf\n"},
        {std::nan(""), ".nan\n"},
        {nullptr, "null\n"},
        // A text at the top stays quoted: there is no key line to hang a block under.
        {"a\nb", "\"a\\nb\"\n"},
        {Json::array({Json::object(), "x"}), "- {}\n- \"x\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode(c.value), c.text);
    }
}

TEST(YamlTest, KeysArePlainOnlyWhenTheyReadBackAsTheSameText) {
    // Some characters matter only by their place: a colon or dash needs a blank or the end after
    // it, and # a blank or the start before it. So a:b, -x and a#b are plain while "a: b", "- x"
    // and "a #b" are quoted.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // plain
        {"mixed-port", "mixed-port"},
        {"a:b", "a:b"},
        {"a#b", "a#b"},
        {"-x", "-x"},
        {"?x", "?x"},
        {"a b", "a b"},
        {"1.1.1.1", "1.1.1.1"},
        {"::1", "::1"},
        {"+.google.com", "+.google.com"},
        {"geosite:cn", "geosite:cn"},
        {"🇭🇰 HK", "🇭🇰 HK"},
        {"a\"b", "a\"b"},
        {"a\\b", "a\\b"},
        {"yesterday", "yesterday"},
        // quoted as the layout demands
        {"", R"("")"},
        {"true", R"("true")"},
        {"false", R"("false")"},
        {"null", R"("null")"},
        {"~", R"("~")"},
        {"?", R"("?")"},
        {":", R"(":")"},
        {"-", R"("-")"},
        {" lead", R"(" lead")"},
        {"trail ", R"("trail ")"},
        {"a\nb", R"("a\nb")"},
        {"a\rb", R"("a\rb")"},
        {"{x", R"("{x")"},
        {"}x", R"("}x")"},
        {"[x", R"("[x")"},
        {"]x", R"("]x")"},
        {">x", R"(">x")"},
        {",x", R"(",x")"},
        {"&x", R"("&x")"},
        {"*x", R"("*x")"},
        {"#x", R"("#x")"},
        {"|x", R"("|x")"},
        {"@x", R"("@x")"},
        {"%x", R"("%x")"},
        {"1", R"("1")"},
        {"-3", R"("-3")"},
        {"1.5", R"("1.5")"},
        {".5", R"(".5")"},
        {"- x", R"("- x")"},
        {"? x", R"("? x")"},
        {"x:", R"("x:")"},
        {"x: ", R"("x: ")"},
        {"a: b", R"("a: b")"},
        {"a #b", R"("a #b")"},
        // quoted because some reader would not give the same text back
        {"True", R"("True")"},
        {"NULL", R"("NULL")"},
        {"yes", R"("yes")"},
        {"Off", R"("Off")"},
        {"<<", R"("<<")"},
        {"+1", R"("+1")"},
        {"1e3", R"("1e3")"},
        {"0x1F", R"("0x1F")"},
        {"0o17", R"("0o17")"},
        {"0b101", R"("0b101")"},
        {"1_000", R"("1_000")"},
        {".inf", R"(".inf")"},
        {"-.Inf", R"("-.Inf")"},
        {".NaN", R"(".NaN")"},
        {"!tag", R"("!tag")"},
        {"'q", R"("'q")"},
        {"\"q", R"("\"q")"},
        {"`b", R"("`b")"},
        {"---", R"("---")"},
        {"--- x", R"("--- x")"},
        {"...", R"("...")"},
        {"a\tb", R"("a\tb")"},
        {"x\x01\x7f", R"("x\x01\x7F")"},
        {"x\u2028", R"("x\u2028")"},
        {"\uFEFFx", R"("\uFEFFx")"},
    };
    for (const auto& [key, written] : cases) {
        SCOPED_TRACE(key);
        // A pair whose first element is a string makes this an object, not a list.
        EXPECT_EQ(encode(Json{{key, 1}}), written + ": 1\n");
    }
}

TEST(YamlTest, TextsAreQuotedOrLiteralBlocks) {
    // The sign after the bar says how the text ends: minus for no line break, nothing for one,
    // plus for further empty lines or a text that is just a break. A 2 gives the indentation where
    // the first line with text begins with a blank or tab, since a reader could not tell it from
    // the content. " lead\nx" thus gets |2- and a line with three blanks, two of them indentation.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", R"("")"},
        {"rule", R"("rule")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\path", R"("C:\\path")"},
        {"香港 🇭🇰", R"("香港 🇭🇰")"},
        {"tab\there", R"("tab\there")"},
        {"cr\rhere", R"("cr\rhere")"},
        {std::string("nul\0", 4) + "\x1b\x7f", R"("nul\x00\x1B\x7F")"},
        {"nel\u0085", R"("nel\x85")"},
        {"ls\u2028ps\u2029", R"("ls\u2028ps\u2029")"},
        {"\uFEFFbom", R"("\uFEFFbom")"},
        // Line breaks that a block cannot carry keep the quoted form.
        {"a\r\nb", R"("a\r\nb")"},
        {"a\nb\x01", R"("a\nb\x01")"},
        {"a\nb", "|-\n  a\n  b"},
        {"a\nb\n", "|\n  a\n  b"},
        {"x\n\ny", "|-\n  x\n  \n  y"},
        {"\ttab\nx", "|2-\n  \ttab\n  x"},
        // Mended: trailing empty lines and a leading blank survive.
        {"a\n\n", "|+\n  a\n  "},
        {"\n", "|+\n  "},
        {" lead\nx", "|2-\n   lead\n  x"},
        {"\n  indented\n", "|2\n  \n    indented"},
    };
    for (const auto& [value, written] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(encode(Json{{"v", value}}), "v: " + written + "\n");
    }
}

TEST(YamlTest, VeryLongKeyUsesTheExplicitForm) {
    // An implicit key may have at most 1024 characters in YAML, so this one needs the question
    // mark form. The inner {1} makes a list of one, which goes on lines of its own below the
    // colon.
    const std::string key(2000, 'k');
    EXPECT_EQ(encode(Json{{key, 1}, {"b", Json{{key, {1}}}}}),
              "? " + key + "\n: 1\nb:\n  ? " + key + "\n  :\n    - 1\n");
}

// The literal "\x01" "ctl" is split because the hex escape would otherwise take in the c.
TEST(YamlTest, HostileKeysAndValuesReadBackUnchanged) {
    // clang-format off
    const std::vector<std::string> hostile = {
        "", " ", "lead ", " trail", "a: b", "a:", "a #b", "#x", "- x", "? x", "-", "?", ":",
        "true", "True", "NULL", "~", "yes", "on", "1", "-1", "+1", "1.5", ".5", "1e3",
        "0x1F", ".inf", ".nan", "<<", "---", "--- x", "...", "!tag", "&anchor", "*alias",
        "'q", "\"q", "`b", "%d", "@a", "{a", "[a", "|a", ">a", ",a", "a\nb", "a\rb",
        "tab\there", "\x01" "ctl", "x\x7f", "é", "emoji 🇭🇰", "\u2028", "\u0085", "\uFEFFbom",
        "a\\b", "a\"b", "a\n", "a\n\n", "\n", "\n\n", " lead\nx", "\tlead\nx", "   \nx",
        "x\n  \n", "x\r\ny", "line\u0085\nx", "a  \nb  ", "# not a comment\n- x",
        "---\n...\n", "\"quoted\"\n'single'", std::string(3000, 'k'),
        std::string(1100, 'a') + ": b", std::string("nul\0byte", 8),
    };
    // clang-format on
    Json doc = Json::object();
    Json list = Json::array();
    Json nested = Json::array();
    for (const auto& s : hostile) {
        doc[s] = s;
        list.push_back(s);
        // Each text also appears deeper down, as a value, a key and a list item, where the
        // indentation differs.
        nested.push_back(Json{{"name", s}, {"inner", Json{{s, Json::array({s, Json{{s, s}}})}}}});
    }
    doc["list"] = list;
    doc["nested"] = nested;
    // 9007199254740993.0 has no double of its own and is already rounded to 9007199254740992 here;
    // 5e-324 is the smallest double above zero.
    doc["numbers"] = Json::array(
        {0.1, 1e300, 5e-324, -0.0, 1e20, 9007199254740993.0, 42, -7, 18446744073709551615ULL});

    const std::string text = encode(doc);
    // The option also reports plain keys that some reader would take for another type.
    EXPECT_EQ(test::readYaml(text, test::PlainKeys::mustStayTexts), doc) << text;
}

TEST(YamlTest, ValuesWithoutYamlFormFail) {
    // Binary data is refused, and the texts are not valid UTF-8: a stray byte, an overlong zero, a
    // cut sequence and a surrogate. The surrogate comes with a line break, so the check is also
    // made on a text that would otherwise be a block.
    EXPECT_THROW(encode(Json{{"k", Json::binary({1, 2})}}), std::runtime_error);
    EXPECT_THROW(encode(Json{{"k", "bad \xff byte"}}), std::runtime_error);
    EXPECT_THROW(encode(Json{{"bad \xc0\x80 key", 1}}), std::runtime_error);
    EXPECT_THROW(encode(Json{{"k", "cut \xe6\xb8"}}), std::runtime_error);
    EXPECT_THROW(encode(Json{{"k", "surrogate \xed\xa0\x80\nx"}}), std::runtime_error);
}

}  // namespace
