#include "common/script_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "common/common_print.h"
#include "run_task.h"

using namespace ostrune;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const char* kTemplate = "const main = (config) => {\n  return config;\n}";

Json evaluate(const std::string& script, Json config,
              std::chrono::milliseconds limit = kScriptTimeLimit) {
    return test::runTask(handleEvaluate(QString::fromStdString(script), config, limit));
}

// The error text of a run that must fail.
std::string failure(const std::string& script, std::chrono::milliseconds limit = kScriptTimeLimit) {
    try {
        evaluate(script, Json{{"mode", "rule"}}, limit);
    } catch (const ScriptError& e) {
        return e.what();
    }
    ADD_FAILURE() << "the script did not fail: " << script;
    return {};
}

TEST(ScriptRunnerTest, MainResults) {
    struct Case {
        const char* name;
        std::string script;
        Json config;
        Json expected;
    };
    const Json base = Json::parse(R"({"mode": "rule", "proxies": [{"name": "a"}]})");
    const Json baseOut =
        Json::parse(R"({"mode": "rule", "proxies": [{"name": "a"}], "proxy-providers": {}})");
    const std::vector<Case> cases = {
        {"template", kTemplate, base, baseOut},
        {"change a key",
         "const main = (c) => { c.mode = 'global'; c.added = [1, 'x', null]; return c; }", base,
         Json::parse(R"({"mode": "global", "proxies": [{"name": "a"}], "proxy-providers": {},
                         "added": [1, "x", null]})")},
        {"function declaration", "function main(config) { config.mode = 'direct'; return config; }",
         base,
         Json::parse(R"({"mode": "direct", "proxies": [{"name": "a"}], "proxy-providers": {}})")},
        {"ends with a line comment", "const main = (c) => c; // done", base, baseOut},
        {"undefined and functions are dropped",
         "const main = () => ({ a: undefined, b: () => 1, c: [1, 'x', null] })", base,
         Json::parse(R"({"c": [1, "x", null]})")},
        {"unicode", "const main = (c) => { c.name += '!'; return c; }",
         Json{{"name", "香港 🇭🇰"}, {"proxy-providers", {{"p", 1}}}},
         Json{{"name", "香港 🇭🇰!"}, {"proxy-providers", {{"p", 1}}}}},
        {"__proto__ stays an own key",
         "const main = (c) => { c.own = Object.keys(c).includes('__proto__'); "
         "c.inherited = c.polluted === 1; return c; }",
         Json::parse(R"({"__proto__": {"polluted": 1}, "mode": "rule"})"),
         Json::parse(R"({"__proto__": {"polluted": 1}, "mode": "rule", "proxy-providers": {},
                         "own": true, "inherited": false})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evaluate(c.script, c.config), c.expected);
    }
}

TEST(ScriptRunnerTest, Failures) {
    struct Case {
        const char* name;
        std::string script;
        ::testing::Matcher<std::string> error;
    };
    const std::vector<Case> cases = {
        {"throw", "const main = (c) => { throw new Error('boom'); }",
         ::testing::AllOf(StartsWith("ERROR: boom \n  at "), HasSubstr("main"))},
        {"throw a text", "const main = () => { throw 'bad'; }", "ERROR: bad"},
        {"syntax error", "const main = (c) => {", StartsWith("ERROR: ")},
        {"no main", "const other = (c) => c;",
         ::testing::AllOf(StartsWith("ERROR: "), HasSubstr("main"))},
        {"main is no function", "const main = 5;", "ERROR: main is not a function"},
        {"top level throws", "throw new TypeError('early'); const main = (c) => c;",
         StartsWith("ERROR: early \n  at ")},
        {"async main", "const main = async (c) => c;", HasSubstr("Promise")},
        {"toJSON gives no map", "const main = () => ({ toJSON() { return 5; } })",
         HasSubstr("TypeError")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(failure(c.script), c.error);
    }
}

// An object is the configuration whatever its text form; every other result fails, so a
// forgotten return cannot pass the configuration on as if the script had run.
TEST(ScriptRunnerTest, OnlyAnObjectIsAConfiguration) {
    struct Case {
        const char* name;
        std::string main;
        std::variant<Json, std::string> outcome;
    };
    const auto notAMap = [](const std::string& kind) {
        return std::string("ERROR: TypeError: main must return an object, not ") + kind;
    };
    const std::vector<Case> cases = {
        {"object", "(c) => { c.mode = 'global'; return c; }",
         Json{{"mode", "global"}, {"proxy-providers", Json::object()}}},
        {"object whose text form is an error",
         "() => ({ mode: 'direct', toString() { return 'ERROR: not me'; } })",
         Json{{"mode", "direct"}}},
        {"text", "() => 'hello'", notAMap("a text")},
        {"error text", "() => 'ERROR: custom'", std::string("ERROR: custom")},
        {"array", "() => [1]", notAMap("an array")},
        {"array whose text form is an error", "() => ['ERROR: x']", notAMap("an array")},
        {"number", "(c) => 42", notAMap("a number")},
        {"null", "(c) => { c.mode = 'x'; return null; }", notAMap("null")},
        {"undefined", "(c) => { c.mode = 'x'; }", notAMap("undefined")},
        {"boolean", "() => true", notAMap("a boolean")},
        {"symbol", "() => Symbol('x')", notAMap("a symbol")},
        {"BigInt", "() => 10n", notAMap("a BigInt")},
        {"function", "() => () => 1", notAMap("a function")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = "const main = " + c.main + ";";
        if (const Json* expected = std::get_if<Json>(&c.outcome))
            EXPECT_EQ(evaluate(script, Json{{"mode", "rule"}}), *expected);
        else
            EXPECT_EQ(failure(script), std::get<std::string>(c.outcome));
    }
}

TEST(ScriptRunnerTest, ScriptsThatNeverReturnAreStopped) {
    const char* kStopped = "ERROR: The script did not finish within 300 ms and was stopped";
    for (const char* script : {
             "for (;;) {}",
             "const main = () => { while (true) {} };",
             "const main = () => ({ toJSON() { for (;;) {} } });",
             "const main = () => { try { for (;;) {} } catch (e) {} return {}; };",
         }) {
        SCOPED_TRACE(script);
        EXPECT_EQ(failure(script, 300ms), kStopped);
    }
}

TEST(ScriptRunnerTest, ProxyProvidersIsAddedToTheCallersConfigEvenWhenTheScriptFails) {
    Json missing{{"mode", "rule"}};
    EXPECT_THROW(test::runTask(handleEvaluate("throw 1", missing)), ScriptError);
    EXPECT_EQ(missing, (Json{{"mode", "rule"}, {"proxy-providers", Json::object()}}));

    Json null{{"proxy-providers", nullptr}};
    test::runTask(handleEvaluate(kTemplate, null));
    EXPECT_EQ(null, (Json{{"proxy-providers", Json::object()}}));

    Json present{{"proxy-providers", {{"p", {{"type", "http"}}}}}};
    const Json before = present;
    test::runTask(handleEvaluate(kTemplate, present));
    EXPECT_EQ(present, before);
}

TEST(ScriptRunnerTest, EachRunGetsAFreshContext) {
    evaluate("globalThis.leak = 1; Object.prototype.polluted = 1; const main = (c) => c;",
             Json::object());
    EXPECT_EQ(
        evaluate("const main = () => ({ leak: typeof leak, polluted: typeof ({}).polluted });",
                 Json::object()),
        (Json{{"leak", "undefined"}, {"polluted", "undefined"}}));
}

TEST(ScriptRunnerTest, ScriptsRunOnAWorkerAndConsoleReachesTheProcessConsole) {
    QStringList interfaceConsole;
    commonPrint().setConsole([&](const QString& line) { interfaceConsole << line; });
    ::testing::internal::CaptureStdout();
    evaluate(
        "const main = (c) => { console.log('hello', 1, {a: 1}); console.error('bad'); return c; }",
        Json::object());
    const std::string out = ::testing::internal::GetCapturedStdout();
    commonPrint().setConsole({});
    EXPECT_THAT(out, HasSubstr("[APP] hello 1 [object Object]\n"));
    EXPECT_THAT(out, HasSubstr("[APP] bad\n"));
    EXPECT_TRUE(interfaceConsole.isEmpty()) << "the script ran on the interface thread";
}

}  // namespace
