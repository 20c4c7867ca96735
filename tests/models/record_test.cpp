/*
 * Checks how records are read from and written to JSON, compared, hashed, shown as text and
 * copied. In the reading tests a JSON literal goes through parse and ExampleProfile::fromJson, and
 * the result is compared with a record from profile, which starts from the defaults and applies
 * one change, so a field that a case does not mention is pinned to its default. readError flattens
 * a failure to text, so message and path are compared as one string. The writing, round-trip, text
 * and copy tests share the mostly non-default record that filled builds.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <functional>

#include "example_records.h"
#include "models/record_json.h"
#include "print.h"

namespace ostrune {
namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

ExampleProfile profile(qint64 id, const std::function<void(ExampleProfile&)>& change = {}) {
    ExampleProfile p;
    p.id = id;
    // Without a second argument change is an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (change)
        change(p);
    return p;
}

// The reader's error as "<message> @ <path>", or "" when it read.
QString readError(const Json& json) {
    try {
        ExampleProfile::fromJson(json);
        return {};
    } catch (const JsonReadError& error) {
        return error.message() + QLatin1String(" @ ") + error.path();
    }
}

// The id has 19 digits, more than a double holds exactly, so a detour through floating point would
// show in the round trip. password stays unset because it is not written to JSON, and a reread
// copy would then differ.
ExampleProfile filled() {
    return profile(1234567890123456789, [](ExampleProfile& p) {
        p.label = "Work";
        p.currentGroupName = "Proxy";
        p.order = 3;
        p.autoUpdate = false;
        p.ratio = 0.25;
        p.mode = ExampleDnsMode::redirHost;
        p.lastMode = ExampleDnsMode::fakeIp;
        p.lookup = ExampleLookup::always;
        p.outcome = ExampleOutcome::error;
        p.tags = {"b", "a"};
        p.unfoldSet = {"g2", "g1"};
        p.selectedMap = {{"Proxy", "HK 01"}, {"Auto", "JP 02"}};
        p.scale = {true, 1.2};
        p.extraScale = ExampleScale{false, 0.8};
        p.history = {{true, 1.0}, {false, 2.0}};
        p.tun.enable = true;
        p.tun.dnsHijack = {};
        p.data = Json::parse(R"({"type": "log", "data": [1, 2.5, null]})");
    });
}

// Comparing the whole dumped text pins key order as well as values. Keys can differ from member
// names: mode is written as enhanced-mode, and outcome as a number under code. An unset optional
// is written as null.
TEST(RecordJsonTest, WritesEveryFieldInDeclarationOrderWithNulls) {
    EXPECT_EQ(profile(7).toJson().dump(),
              R"({"id":7,"label":"","currentGroupName":null,"order":null,"autoUpdate":true,)"
              R"("ratio":0.0,"enhanced-mode":"normal","lastMode":null,"lookup":"off","code":0,)"
              R"("tags":[],"unfoldSet":[],"selectedMap":{},"scale":{"enable":false,"scale":1.0},)"
              R"("extraScale":null,"history":[],"tun":{"enable":false,"device":"Ostrune",)"
              R"("mode":"fake-ip","dns-hijack":["any:53"]},"data":null})");

    const Json json = filled().toJson();
    EXPECT_EQ(json["enhanced-mode"], "redir-host");
    EXPECT_EQ(json["code"], -1);
    // The set was filled as g2, g1, and QSet promises no iteration order, so the writer has to
    // order the members for the text to be reproducible.
    EXPECT_EQ(json["unfoldSet"].dump(), R"(["g1","g2"])");
    EXPECT_EQ(json["selectedMap"].dump(), R"({"Auto":"JP 02","Proxy":"HK 01"})");
    EXPECT_EQ(json["history"].dump(),
              R"([{"enable":true,"scale":1.0},{"enable":false,"scale":2.0}])");
    EXPECT_FALSE(json.contains("password"));
}

TEST(RecordJsonTest, ReadsFragmentsIntoTheExactRecord) {
    struct Case {
        const char* json;
        ExampleProfile expected;
    };
    const QList<Case> cases = {
        {R"({"id": 1})", profile(1)},
        // Null reads exactly like an absent key.
        {R"({"id": 1, "autoUpdate": null, "currentGroupName": null, "scale": null, "tun": null})",
         profile(1)},
        {R"({"id": 2.7, "ratio": 5, "order": -3.9})", profile(2,
                                                              [](auto& p) {
                                                                  p.ratio = 5.0;
                                                                  // Fractions are cut toward zero, not floored: 2.7
                                                                  // gives id 2 and -3.9 gives order -3, where flooring
                                                                  // would give -4.
                                                                  p.order = -3;
                                                              })},
        {R"({"id": 1234567890123456789})", profile(1234567890123456789)},
        {R"({"id": 9223372036854775807})", profile(INT64_MAX)},
        {R"({"id": -9223372036854775808})", profile(INT64_MIN)},
        {R"({"id": 1, "enhanced-mode": "fake-ip", "lastMode": "redir-host", "code": -1})",
         profile(1,
                 [](auto& p) {
                     p.mode = ExampleDnsMode::fakeIp;
                     p.lastMode = ExampleDnsMode::redirHost;
                     p.outcome = ExampleOutcome::error;
                 })},
        // This enumeration names a value for texts it does not list, whatever their type.
        {R"({"id": 1, "lookup": "sometimes"})",
         profile(1, [](auto& p) { p.lookup = ExampleLookup::always; })},
        {R"({"id": 1, "lookup": 4})",
         profile(1, [](auto& p) { p.lookup = ExampleLookup::always; })},
        {R"({"id": 1, "unfoldSet": ["b", "a", "b"], "tags": ["b", "a", "b"]})",
         profile(1,
                 [](auto& p) {
                     // The repeated b collapses in the set, while the list below keeps both the
                     // repeat and the order.
                     p.unfoldSet = {"a", "b"};
                     p.tags = {"b", "a", "b"};
                 })},
        {R"({"id": 1, "scale": {"scale": 2}, "extraScale": {}, "history": [{}, {"enable": true}]})",
         profile(1,
                 [](auto& p) {
                     p.scale.scale = 2.0;
                     // An empty object makes the optional hold a default ExampleScale, which
                     // differs from the null it has when the key is absent.
                     p.extraScale = ExampleScale{};
                     p.history = {ExampleScale{}, ExampleScale{true, 1.0}};
                 })},
        // A damaged section falls back whole, not field by field.
        {R"({"id": 1, "tun": {"enable": true, "mode": "fakeIp"}})", profile(1)},
        {R"({"id": 1, "tun": {"enable": true, "dns-hijack": ["a", 1]}})", profile(1)},
        {R"({"id": 1, "tun": {"enable": true, "dns-hijack": null}})",
         profile(1, [](auto& p) { p.tun.enable = true; })},
        // Unknown keys are ignored; an older stored password is still read.
        {R"({"id": 1, "unknown": [1], "password": "secret"})",
         profile(1, [](auto& p) { p.password = "secret"; })},
        {R"({"id": 1, "data": {"b": 1, "a": [true]}})",
         profile(1, [](auto& p) { p.data = Json::parse(R"({"a": [true], "b": 1.0})"); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A read error becomes a failure of this one case, so the loop goes on to the remaining
        // cases instead of the exception ending the test.
        try {
            EXPECT_EQ(ExampleProfile::fromJson(parse(c.json)), c.expected);
        } catch (const JsonReadError& error) {
            ADD_FAILURE() << error.describe().toStdString();
        }
    }
}

// Paths join members with dots and count list elements from zero, as in history[1].scale for the
// second entry. The id 9223372036854775808 is one past the largest qint64 and must be refused, not
// wrapped. The last case has two wrong fields and reports just id, since reading stops at the
// first failure.
TEST(RecordJsonTest, FailsWithTheFirstErrorAndWhereItHappened) {
    struct Case {
        const char* json;
        const char* error;
    };
    const QList<Case> cases = {
        {R"({})", "a value must be provided @ id"},
        {R"({"id": null})", "a value must be provided @ id"},
        {R"({"id": "1"})", "expected a number, found a text @ id"},
        {R"({"id": 9223372036854775808})",
         "9223372036854775808 is out of range for an integer @ id"},
        {R"({"id": 1e19})", "1e+19 is out of range for an integer @ id"},
        {R"({"id": -1e300})", "-1e+300 is out of range for an integer @ id"},
        {R"({"id": 1, "autoUpdate": "yes"})", "expected a boolean, found a text @ autoUpdate"},
        {R"({"id": 1, "ratio": "0.5"})", "expected a number, found a text @ ratio"},
        {R"({"id": 1, "enhanced-mode": "fakeIp"})",
         "`fakeIp` is not one of the supported values: normal, fake-ip, redir-host @ "
         "enhanced-mode"},
        {R"({"id": 1, "lastMode": 2})",
         "`2` is not one of the supported values: normal, fake-ip, redir-host @ lastMode"},
        {R"({"id": 1, "code": 1})", "`1` is not one of the supported values: 0, -1 @ code"},
        {R"({"id": 1, "code": "0"})", "`0` is not one of the supported values: 0, -1 @ code"},
        {R"({"id": 1, "tags": "a"})", "expected an array, found a text @ tags"},
        {R"({"id": 1, "tags": ["a", null]})", "expected a text, found null @ tags[1]"},
        {R"({"id": 1, "selectedMap": {"Proxy": 1}})",
         "expected a text, found a number @ selectedMap.Proxy"},
        {R"({"id": 1, "history": [{}, {"scale": true}]})",
         "expected a number, found a boolean @ history[1].scale"},
        {R"({"id": 1, "scale": "big"})", "expected an object, found a text @ scale"},
        // The parent decides that a section must be an object at all.
        {R"({"id": 1, "tun": []})", "expected an object, found an array @ tun"},
        {R"({"id": "x", "autoUpdate": "yes"})", "expected a number, found a text @ id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readError(parse(c.json)), QString::fromUtf8(c.error));
    }
    EXPECT_EQ(readError(parse("[]")), "expected an object, found an array @ ");
}

TEST(RecordJsonTest, RequiredEnumerationWithoutDefaultNamesItsValues) {
    try {
        recordFromJson<ExampleBinding>(parse(R"({"key": 4})"));
        FAIL() << "read without an action";
    } catch (const JsonReadError& error) {
        EXPECT_EQ(error.message(), "A value must be provided. Supported values: start, view, mode");
        EXPECT_EQ(error.describe(),
                  "A value must be provided. Supported values: start, view, mode (at action)");
    }
    const auto binding = recordFromJson<ExampleBinding>(
        parse(R"({"action": "view", "alsoFor": ["mode", "start"]})"));
    EXPECT_EQ(binding.action, ExampleAction::view);
    EXPECT_EQ(binding.key, std::nullopt);
    EXPECT_EQ(binding.alsoFor, (QSet<ExampleAction>{ExampleAction::start, ExampleAction::mode}));
    // The set was read as mode, start and is written as start, mode. That is the order of the
    // values in the error message above, neither the input order nor the alphabetical one.
    EXPECT_EQ(recordToJson(binding).dump(),
              R"({"action":"view","key":null,"alsoFor":["start","mode"]})");
}

TEST(RecordJsonTest, FieldCodecsReplaceTheStandardAdapter) {
    const auto board = recordFromJson<ExampleBoard>(parse(R"({"id": 5, "actions": ["mode"]})"));
    EXPECT_EQ(board.id, 5);
    EXPECT_EQ(board.actions, QList<ExampleAction>{ExampleAction::mode});
    // The interval is held in seconds but stored in microseconds: the default of 86400 seconds is
    // written as 86400000000, and 3600000000 reads as 3600 below.
    EXPECT_EQ(recordToJson(board).dump(), R"({"id":5,"actions":["mode"],"interval":86400000000})");

    // Absent ids are made up on every read; null counts as absent.
    const auto first = recordFromJson<ExampleBoard>(parse(R"({"interval": 3600000000})"));
    const auto second = recordFromJson<ExampleBoard>(parse(R"({"id": null})"));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.intervalSeconds, 3600);

    // One unreadable member, x, makes the whole list fall back to the default; the valid mode
    // before it is not kept.
    const auto damaged =
        recordFromJson<ExampleBoard>(parse(R"({"id": 1, "actions": ["mode", "x"]})"));
    EXPECT_EQ(damaged.actions, ExampleBoard{}.actions);
    EXPECT_EQ(recordFromJson<ExampleBoard>(parse(R"({"id": 1, "actions": []})")).actions,
              QList<ExampleAction>{});
    // The fallback covers bad members, not a value of the wrong kind: a text in place of the array
    // still throws.
    EXPECT_THROW(recordFromJson<ExampleBoard>(parse(R"({"id": 1, "actions": "mode"})")),
                 JsonReadError);
}

TEST(RecordJsonTest, RoundTripsAndDropsUnknownKeys) {
    const ExampleProfile original = filled();
    const Json written = original.toJson();
    EXPECT_EQ(ExampleProfile::fromJson(written), original);
    EXPECT_EQ(ExampleProfile::fromJson(Json::parse(written.dump())), original);

    // Works on a copy so that written stays the reference for the last comparison. The unknown key
    // is dropped on reading, while the password is read but not written, so both are gone from
    // rewritten.
    Json withExtra = written;
    withExtra["unknown"] = 1;
    withExtra["password"] = "old";
    const Json rewritten = ExampleProfile::fromJson(withExtra).toJson();
    EXPECT_EQ(rewritten.dump(), written.dump());
}

TEST(RecordJsonTest, TolerantReaderGivesItsFallbackWhole) {
    // Every field differs from the ExampleTun default, so the results show which of the two a
    // value came from.
    const ExampleTun fallback{true, "fallback", ExampleDnsMode::normal, {}};
    EXPECT_EQ(safeRecordFromJson<ExampleTun>(Json(nullptr), fallback), fallback);
    EXPECT_EQ(safeRecordFromJson<ExampleTun>(Json("text"), fallback), fallback);
    // The device is readable but mode is not, and the result takes nothing from the input, not
    // even the device.
    EXPECT_EQ(safeRecordFromJson<ExampleTun>(parse(R"({"device": "utun", "mode": 3})"), fallback),
              fallback);
    // Once the object reads, the fallback plays no part: missing fields get the type's own
    // defaults, so enable is false although the fallback has true.
    EXPECT_EQ(safeRecordFromJson<ExampleTun>(parse(R"({"device": "utun"})"), fallback),
              copyWith(ExampleTun{}, [](auto& t) { t.device = "utun"; }));
}

TEST(RecordEqualityTest, SetsAndMapsIgnoreOrderListsDoNot) {
    const auto a = profile(1, [](auto& p) {
        p.unfoldSet = {"x", "y", "z"};
        p.data = Json::parse(R"({"a": 1, "b": {"c": [1, 2], "d": null}})");
    });
    auto b = profile(1);
    for (const char* member : {"z", "x", "y"})
        b.unfoldSet.insert(member);
    b.data = Json::parse(R"({"b": {"d": null, "c": [1.0, 2]}, "a": 1})");
    EXPECT_EQ(a, b);
    // Equal records must hash alike under the same seed, or a QSet could keep both. Here the set
    // members were inserted in another order, the JSON keys are swapped, and 1.0 stands for the
    // integer 1.
    EXPECT_EQ(qHash(a, 0), qHash(b, 0));
    EXPECT_EQ(qHash(a, 17), qHash(b, 17));

    auto reordered = a;
    reordered.tags = {"1", "2"};
    auto other = a;
    other.tags = {"2", "1"};
    EXPECT_NE(reordered, other);
    EXPECT_NE(qHash(reordered, 0), qHash(other, 0));

    // -0.0 equals 0.0 although their bits differ, so hashing the raw bits of ratio would give
    // equal records different hashes.
    auto negativeZero = a;
    negativeZero.ratio = -0.0;
    EXPECT_EQ(negativeZero, a);
    EXPECT_EQ(qHash(negativeZero, 0), qHash(a, 0));

    // The password is out of JSON and the text form, not out of equality.
    auto withPassword = a;
    withPassword.password = "p";
    EXPECT_NE(withPassword, a);
    EXPECT_NE(qHash(withPassword, 0), qHash(a, 0));

    const QSet<ExampleProfile> set{a, b, reordered};
    EXPECT_EQ(set.size(), 2);
}

TEST(RecordEqualityTest, JsonValuesCompareDeeply) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The large numbers need an exact comparison of integer and double. 18446744073709551615 is
    // 2^64 - 1 while 1.8446744073709552e19 reads as 2^64, and converting the integer to double
    // would make them equal. 9223372036854775808 is 2^63, which a double holds exactly. Casting -1
    // to unsigned would match it with 18446744073709551615. A null member differs from a missing
    // one here, unlike when a record is read.
    const QList<Case> cases = {
        {R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1})", true},
        {"1", "1.0", true},
        {"18446744073709551615", "1.8446744073709552e19", false},
        {"9223372036854775808", "9223372036854775808.0", true},
        {"-1", "18446744073709551615", false},
        {"[1, 2]", "[2, 1]", false},
        {R"({"a": 1})", R"({"a": 1, "b": null})", false},
        {R"("1")", "1", false},
        {"null", "null", true},
        {R"({"a": [{"x": 1, "y": 2}]})", R"({"a": [{"y": 2, "x": 1}]})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const JsonValue a(parse(c.a));
        const JsonValue b(parse(c.b));
        EXPECT_EQ(a == b, c.equal);
        // Different values may share a hash, so hashes are compared just for equal pairs.
        if (c.equal) {
            EXPECT_EQ(qHash(a, 5), qHash(b, 5));
        }
    }
}

// The text uses member names, not JSON keys, so outcome appears where JSON has code. Texts are not
// quoted, and sets get braces where lists get brackets.
TEST(RecordTextTest, ShowsEveryFieldInOrder) {
    EXPECT_EQ(toString(ExampleScale{}), "ExampleScale(enable: false, scale: 1.0)");
    EXPECT_EQ(
        toString(profile(5)),
        "ExampleProfile(id: 5, label: , currentGroupName: null, order: null, autoUpdate: true, "
        "ratio: 0.0, mode: ExampleDnsMode.normal, lastMode: null, lookup: ExampleLookup.off, "
        "outcome: ExampleOutcome.success, tags: [], unfoldSet: {}, selectedMap: {}, "
        "scale: ExampleScale(enable: false, scale: 1.0), extraScale: null, history: [], "
        "tun: ExampleTun(enable: false, device: Ostrune, mode: ExampleDnsMode.fakeIp, "
        "dnsHijack: [any:53]), data: null)");
    const QString text = toString(filled());
    EXPECT_TRUE(text.contains(
        "tags: [b, a], unfoldSet: {g1, g2}, selectedMap: {Auto: JP 02, Proxy: HK 01}"))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains("history: [ExampleScale(enable: true, scale: 1.0), "
                      "ExampleScale(enable: false, scale: 2.0)]"));
    EXPECT_TRUE(text.contains("data: {type: log, data: [1, 2.5, null]}"));
    EXPECT_EQ(
        copyWith(filled(), [](auto& p) { p.password = "hunter2"; }).toJson().dump().find("hunter2"),
        std::string::npos);
    EXPECT_FALSE(
        toString(copyWith(filled(), [](auto& p) { p.password = "hunter2"; })).contains("hunter2"));
}

TEST(RecordTextTest, DoublesAreShortestWithAFraction) {
    // The text is the shortest one that reads back as the same double, hence 17 digits for 0.1 +
    // 0.2. Plain digits reach up to 1e20 and down to 0.000001; 1e21 and 1.5e-7 switch to an
    // exponent, which gets no added .0.
    const QList<std::pair<double, const char*>> cases = {
        {1.0, "1.0"},
        {680, "680.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {-0.0, "-0.0"},
        {123456789.125, "123456789.125"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatDouble(value), text) << value;
}

TEST(RecordCopyTest, CopyChangesOnlyWhatItSets) {
    const ExampleProfile original = filled();
    const auto cleared = copyWith(original, [](auto& p) { p.currentGroupName = std::nullopt; });
    EXPECT_EQ(cleared.currentGroupName, std::nullopt);
    EXPECT_EQ(original.currentGroupName, "Proxy");
    const auto nested = copyWith(original, [](auto& p) { p.tun.device = "utun9"; });
    EXPECT_EQ(nested.tun.device, "utun9");
    EXPECT_EQ(nested.tun.enable, original.tun.enable);
    // filled leaves device at its default, Ostrune, so putting that back undoes the one difference
    // and equality returns.
    EXPECT_EQ(copyWith(nested, [](auto& p) { p.tun.device = "Ostrune"; }), original);
}

TEST(RecordJsonTest, NlohmannConversionsFollowTheSameRules) {
    Json document = Json::object();
    document["name"] = QString("Ostrune");
    document["list"] = QList<QString>{"a", "b"};
    document["mode"] = ExampleDnsMode::fakeIp;
    document["maybe"] = std::optional<qint64>();
    document["scale"] = ExampleScale{true, 1.5};
    EXPECT_EQ(document.dump(),
              R"({"name":"Ostrune","list":["a","b"],"mode":"fake-ip","maybe":null,)"
              R"("scale":{"enable":true,"scale":1.5}})");
    EXPECT_EQ(document["name"].get<QString>(), "Ostrune");
    EXPECT_EQ(document["mode"].get<ExampleDnsMode>(), ExampleDnsMode::fakeIp);
    EXPECT_EQ(document["scale"].get<ExampleScale>(), (ExampleScale{true, 1.5}));
    EXPECT_THROW(document["list"].get<QString>(), JsonReadError);
    EXPECT_EQ((readJson<QMap<QString, qint64>>(parse(R"({"a": 1.9})"))),
              (QMap<QString, qint64>{{"a", 1}}));
    // 2147483648 is one more than a 32-bit int can hold. The range check follows the target type,
    // as the same number would fit qint64.
    EXPECT_THROW(readJson<int>(parse("2147483648")), JsonReadError);
}

}  // namespace
}  // namespace ostrune
