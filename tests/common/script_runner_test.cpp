/*
 * Runs user scripts through handleEvaluate, which hands them to a separate helper process, and
 * checks what comes back: the configuration that main returned, or a ScriptError whose text starts
 * with "ERROR: ". Most tests go through evaluate() or failure(), which wait for the task to end.
 * The later tests feed scripts that loop, eat memory or return huge results, and read this
 * process's memory figures from /proc to show that the cost stayed in the helper. Console output
 * is caught through commonPrint(), whose callbacks each test has to take off again.
 */
#include "common/script_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "common/common_print.h"
#include "run_task.h"
#include "test_paths.h"

using namespace ostrune;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Returns its input unchanged. Tests run it after a failing script to show that the next run still
// works.
const char* kTemplate = "const main = (config) => {\n  return config;\n}";

// Every evaluation runs in the helper this build made.
const bool kHelperSet = [] {
    // Runs while the globals are initialised, so the path is set before the first test starts; the
    // constant exists for this side effect.
    setScriptHelperPath(ostrune::test::scriptHelper());
    return true;
}();

// Takes config by value, because handleEvaluate adds to the object it is given and the caller's
// copy should stay as it was. The wait is 20 s longer than the script's limit (300 ms gives 20,300
// ms), so a script that hangs ends by the runner's own limit and not by the test's.
Json evaluate(const std::string& script, Json config,
              std::chrono::milliseconds limit = kScriptTimeLimit) {
    return test::runTask(handleEvaluate(QString::fromStdString(script), config, limit), nullptr,
                         int(limit.count()) + 20000);
}

// The error text of a run that must fail.
std::string failure(const std::string& script, std::chrono::milliseconds limit = kScriptTimeLimit) {
    try {
        evaluate(script, Json{{"mode", "rule"}}, limit);
    } catch (const ScriptError& e) {
        return e.what();
    }
    // Does not end the test: the empty text returned next also fails the caller's comparison.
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
    // The runner adds an empty "proxy-providers" before main sees the configuration. ordered_json
    // compares members in order, so the expected texts also pin where that key stands: after the
    // caller's own keys and before those the script adds.
    const Json base = Json::parse(R"({"mode": "rule", "proxies": [{"name": "a"}]})");
    const Json baseOut =
        Json::parse(R"({"mode": "rule", "proxies": [{"name": "a"}], "proxy-providers": {}})");
    // A script that returns a new object gets no "proxy-providers", since the key is added to the
    // input and not to the result. The case ending in a line comment would break if anything were
    // joined to the script on its last line. In the __proto__ case the key has to arrive as plain
    // data: if it set the prototype instead, c.polluted would read 1 and inherited would be true.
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
    // A plain text in the last column must match the whole error. A thrown Error brings its
    // message and a stack, while a thrown text brings just itself. An async main fails because its
    // result is a Promise, and the toJSON case because an object's JSON form can still be
    // something other than a map.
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
        // A Json is the expected result, a std::string the expected error. Texts have to be given
        // as std::string, since a Json can be built from text too and a bare literal would fit
        // both.
        std::variant<Json, std::string> outcome;
    };
    const auto notAMap = [](const std::string& kind) {
        return std::string("ERROR: TypeError: main must return an object, not ") + kind;
    };
    // A returned text that starts with "ERROR: " becomes the error as it stands, but an array
    // whose text form looks the same is still refused as an array. The null and undefined cases
    // change the configuration first, to show that the change does not count without a return.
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
    // The loops sit at the top level, in main, in toJSON while the result is turned into text, and
    // inside a try block. In the last one main would return {} if the script could catch the stop.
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
    // The configuration is passed by reference, so it has to live until runTask returns. The key
    // is there although the script threw, which shows that it is added before the script's outcome
    // is known.
    EXPECT_THROW(test::runTask(handleEvaluate("throw 1", missing)), ScriptError);
    EXPECT_EQ(missing, (Json{{"mode", "rule"}, {"proxy-providers", Json::object()}}));

    // A null value counts as missing and is replaced by an empty map.
    Json null{{"proxy-providers", nullptr}};
    test::runTask(handleEvaluate(kTemplate, null));
    EXPECT_EQ(null, (Json{{"proxy-providers", Json::object()}}));

    Json present{{"proxy-providers", {{"p", {{"type", "http"}}}}}};
    const Json before = present;
    test::runTask(handleEvaluate(kTemplate, present));
    EXPECT_EQ(present, before);
}

TEST(ScriptRunnerTest, EachRunGetsAFreshContext) {
    // The first run leaves a global and a changed Object.prototype behind; the second has to see
    // neither.
    evaluate("globalThis.leak = 1; Object.prototype.polluted = 1; const main = (c) => c;",
             Json::object());
    EXPECT_EQ(
        evaluate("const main = () => ({ leak: typeof leak, polluted: typeof ({}).polluted });",
                 Json::object()),
        (Json{{"leak", "undefined"}, {"polluted", "undefined"}}));
}

// Reads one figure from a line such as "VmHWM:   1234 kB": the field name is cut off, the blanks
// trimmed, and the first word, 1234, is the value. The field must include its colon. Gives -1 when
// the file cannot be opened or has no such line.
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The highest resident memory this process has had, in kB. It does not fall when memory is freed,
// so a short spike between two readings still shows.
long peakKb() {
    return statusKb("VmHWM:");
}

// Whatever a script does, the caller gets its error (or its result) and the process goes on:
// the next script runs, and the memory the script took was never the application's.
TEST(ScriptRunnerTest, HostileScriptsEndWithAnErrorAndTheNextScriptRuns) {
    using ::testing::AnyOf;
    using ::testing::Eq;
    const std::string stoppedAfter1s =
        "ERROR: The script did not finish within 1 s and was stopped";
    const std::string outOfMemory =
        "ERROR: The script used more than 1024 MB of memory and was stopped";
    // Scripts have no WebAssembly object, so the run ends on the missing name before any of this
    // code is started.
    const std::string wasmLoop =
        "const main = () => { const code = new Uint8Array([0,97,115,109,1,0,0,0,1,4,1,96,0,0,"
        "3,2,1,0,7,5,1,1,102,0,0,10,9,1,7,0,3,64,12,0,11,11]);"
        "new WebAssembly.Instance(new WebAssembly.Module(code)).exports.f(); };";
    struct Case {
        const char* name;
        std::string script;
        std::chrono::milliseconds limit;
        ::testing::Matcher<std::string> outcome;
    };
    // The limits decide which stop comes first. Typed arrays take 16 MiB a step, so 64 of them
    // reach 1024 MB, and 20 s leaves time for that; with small objects in 1 s either stop may win.
    // The shared arrays are only 31 objects in memory but 2^30 copies of [1, 2, 3] when written
    // out. The 64 MiB text passes the result limit through the few characters around it. A thrown
    // message is cut to 65,536 characters, "ERROR: " included.
    const std::vector<Case> cases = {
        {"endless loop", "const main = () => { for (;;) {} };", 1s, Eq(stoppedAfter1s)},
        {"endless loop in WebAssembly", wasmLoop, 1s,
         StartsWith("ERROR: Can't find variable: WebAssembly")},
        // The engine's own conversion of this result runs far past the limit.
        {"result of shared arrays",
         "const main = () => { let a = [1, 2, 3]; for (let i = 0; i < 30; i++) a = [a, a];"
         " return {a}; };",
         1s, Eq(stoppedAfter1s)},
        {"typed arrays without end",
         "const main = () => { const a = []; for (;;) a.push(new Uint8Array(1 << 24).fill(1)); };",
         20s, Eq(outOfMemory)},
        {"objects without end",
         "const main = () => { const a = []; for (;;) a.push({n: a.length, s: 'v' + a.length}); };",
         1s, AnyOf(Eq(stoppedAfter1s), Eq(outOfMemory))},
        {"result over 64 MiB", "const main = () => ({ s: 'x'.repeat(64 << 20) });", 10s,
         Eq("ERROR: The result of main is larger than 67108864 bytes")},
        {"huge thrown message", "const main = () => { throw new Error('x'.repeat(1 << 24)); };",
         10s, ::testing::AllOf(StartsWith("ERROR: xxxxxxxx"), ::testing::SizeIs(65536))},
        {"huge console line",
         "const main = (c) => { console.log('x'.repeat(1 << 24)); return {done: true}; };", 10s,
         Eq(R"({"done":true})")},
        {"deep recursion", "const main = () => { const f = (n) => f(n + 1) + 1; return f(0); };",
         10s, StartsWith("ERROR: Maximum call stack size exceeded.")},
        {"deeply nested result",
         "const main = () => { let o = {}; for (let i = 0; i < 5000; i++) o = {o}; return o; };",
         10s, Eq("ERROR: The result of main is nested deeper than 512 levels")},
    };
    // Swallows the output of the case that prints 16 MiB.
    commonPrint().setConsole([](const QString&) {});
    const long before = peakKb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outcome;
        try {
            // Written out as text so that one matcher can judge results and errors alike.
            outcome = evaluate(c.script, Json{{"mode", "rule"}}, c.limit).dump();
        } catch (const ScriptError& e) {
            outcome = e.what();
        }
        EXPECT_TRUE(c.outcome.Matches(outcome))
            << outcome.substr(0, 200) << " (" << outcome.size() << " bytes)";
        // Run after every case, so a helper left broken by one script is noticed at that script
        // and not later.
        EXPECT_EQ(evaluate(kTemplate, Json{{"mode", "rule"}}),
                  (Json{{"mode", "rule"}, {"proxy-providers", Json::object()}}));
    }
    commonPrint().setConsole({});
    // The figures are in kB, so this allows 64 MiB. They cover this process alone; if scripts ran
    // inside it, the case that reaches 1024 MB would go far past that. Where /proc is missing both
    // readings are -1 and the check passes.
    EXPECT_LT(peakKb() - before, 64 * 1024) << "the application's own memory grew";
}

// "{"a":[item,item,...]}" with n > 0 items.
std::string listOf(std::string_view item, size_t n) {
    const std::string unit = std::string(item) + ',';
    std::string items;
    items.reserve(unit.size() * n);
    // Doubles the text until it is long enough, with the last copy cut to fit: five items of "0,"
    // grow through 2, 4, 8 and 10 characters. This keeps lists of millions of items quick to
    // build. The comma left at the end is then removed.
    items = unit;
    while (items.size() < unit.size() * n)
        items.append(items, 0, std::min(items.size(), unit.size() * n - items.size()));
    items.pop_back();
    return R"({"a":[)" + items + "]}";
}

// The peak of the memory in use from now on, and what is in use now.
long resetPeakKb() {
    // On Linux, writing 5 to clear_refs sets the peak back to the memory now in use. Where that is
    // not possible the result is -1, and callers skip their memory check.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    // QFile buffers the write, so closing sends it to the kernel. It has to happen before the
    // figure below is read.
    clear.close();
    return statusKb("VmRSS:");
}

// "{"k0":0,"k1":0,...}" with n > 0 keys.
std::string mapOf(size_t n) {
    std::string text = "{";
    for (size_t i = 0; i < n; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return text + "}";
}

// A result whose tree would take the application many times its size, or whose maps would take
// it minutes to fill, is refused before the tree exists: the application's memory stays near
// where it was. Large real configurations pass.
TEST(ScriptRunnerTest, ResultsTooLargeForTheApplicationAreRefused) {
    const std::string tooLarge = "ERROR: The script's result is too large";
    // The map, its key and its list are three values: the list holds the rest of the count.
    const size_t items = 1'500'000 - 3;
    // The texts are functions so that each large one is built in its turn and freed before the
    // next. Both map cases need just over 200 million key comparisons: 20,001 x 20,000 / 2 =
    // 200,010,000, and 101 x 1,999,000 = 201,899,000. Each {"k":0} is three values, so 500,000 of
    // them and the three around them make 1,500,003. The last text has 8 characters around its
    // content and comes to 48 MiB plus one byte.
    const struct {
        const char* name;
        std::function<std::string()> text;
    } refused[] = {
        {"21 million empty lists (63 MB)", [] { return listOf("[]", 21'000'000); }},
        {"15.6 million empty maps (47 MB)", [] { return listOf("{}", 15'600'000); }},
        {"one value past the count", [&] { return listOf("0", items + 1); }},
        {"keys count too", [&] { return listOf(R"({"k":0})", items / 3 + 1); }},
        {"a map of 20,001 keys", [] { return mapOf(20'001); }},
        {"101 maps of 2,000 keys",
         [] {
             const std::string map = mapOf(2'000);
             return listOf(map, 101);
         }},
        {"a text past 48 MiB",
         [] { return R"({"s":")" + std::string((size_t(48) << 20) - 7, 'x') + R"("})"; }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text();
        // Taken after the text is built, so that the text itself is part of the starting figure
        // and only what reading adds is measured.
        const long before = resetPeakKb();
        try {
            readScriptResult(text);
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.what(), tooLarge);
        }
        if (before >= 0)
            EXPECT_LT(peakKb() - before, 16 * 1024) << "a tree was built";
    }

    std::string proxies;
    for (int i = 0; i < 5000; ++i) {
        proxies += std::string(i ? "," : "") + R"({"name":"node )" + std::to_string(i) +
                   R"(","type":"ss","server":"n.example.com","port":443,"udp":true})";
    }
    // substr(1) drops the opening brace of listOf's text, so its "a" list becomes the last member
    // of this map and its closing brace ends the whole. With 11 values for each proxy this holds
    // 255,007 values, well under the count refused above.
    const Json config =
        readScriptResult(R"({"mode":"rule","proxies":[)" + proxies + "]," +
                         listOf(R"("DOMAIN-SUFFIX,example.com,Proxy")", 200'000).substr(1));
    EXPECT_EQ(config["proxies"].size(), 5000u);
    EXPECT_EQ(config["proxies"][4999]["name"], "node 4999");
    EXPECT_EQ(config["a"].size(), 200'000u);

    // Through the helper: the run fails as any script error does, and the next script runs. A
    // result past 48 MiB (three bytes a character here) is refused before it is read. A first
    // run maps the code of running the helper, which the peak below must not count.
    ASSERT_EQ(failure("const main = () => ({a: new Array(1500000).fill(0)});", 60s), tooLarge);
    // The first result has 1,500,003 values, three too many; the second is 17 Mi characters of
    // three bytes, 51 MiB.
    for (const char* script : {"const main = () => ({a: new Array(1500000).fill(0)});",
                               "const main = () => ({s: '\u4e2d'.repeat(17 << 20)});"}) {
        const long before = resetPeakKb();
        EXPECT_EQ(failure(script, 60s), tooLarge) << script;
        if (before >= 0)
            EXPECT_LT(peakKb() - before, 16 * 1024) << script;
        EXPECT_EQ(evaluate(kTemplate, Json{{"mode", "rule"}}),
                  (Json{{"mode", "rule"}, {"proxy-providers", Json::object()}}));
    }
}

// What scripts print goes to the console, never to the in-app log list, and a script cannot
// flood it.
TEST(ScriptRunnerTest, ConsoleReachesOnlyTheConsoleAndIsBounded) {
    QStringList console;
    QStringList logList;
    commonPrint().setConsole([&](const QString& line) { console << line; });
    commonPrint().attach([&](LogLevel, const QString& line, const QDateTime&) { logList << line; });
    evaluate(
        "const main = (c) => { console.log('hello', 1, {a: 1}); console.error('bad');"
        "  console.warn('x'.repeat(1 << 20));"
        "  for (let i = 0; i < 10000; i++) console.log('line ' + i + ' ' + 'y'.repeat(200));"
        "  return c; }",
        Json::object());
    // Both callbacks refer to lists local to this test, so they are taken off before it ends.
    commonPrint().setConsole({});
    commonPrint().attach({});
    EXPECT_TRUE(logList.isEmpty()) << logList.join('\n').toStdString();
    ASSERT_GE(console.size(), 4);
    // Arguments are turned into text as JavaScript's String() does it and joined with blanks.
    EXPECT_EQ(console[0], "[APP] hello 1 [object Object]");
    EXPECT_EQ(console[1], "[APP] bad");
    EXPECT_TRUE(console[2].startsWith("[APP] xxxxxxxx"));
    EXPECT_TRUE(console[2].endsWith("x [cut]"));
    // "[APP] " and " [cut]" are six characters each, around the 8192 that are kept of a long line.
    EXPECT_EQ(console[2].size(), 6 + 8192 + 6);
    // The loop writes about 2 MB, twice what is let through, so the notice has to come and nothing
    // may follow it.
    EXPECT_EQ(console.last(), "[APP] console output stopped: more than 1048576 bytes were written");
    qsizetype printed = 0;
    for (const QString& line : console)
        printed += line.size() - 6;  // without "[APP] "
    // The 100 extra characters leave room for the notice itself, which is 60 long, and for the cut
    // mark.
    EXPECT_LE(printed, (1 << 20) + 100);
}

}  // namespace
