/*
 * Checks the JSON that passes between the app and the core: replies and events coming in, requests
 * going out. checkWire sends a text through the reader and writer of a record and compares both
 * directions, while readError turns a failed read into a text that a table can hold. Incoming
 * records are pinned down to defaults, error wording and error path. For requests, the tests parse
 * the outer message first and then look at its data separately, because a body travels as JSON
 * text inside JSON.
 */
#include <gtest/gtest.h>

#include <functional>

#include "models/action.h"
#include "models/action_result.h"
#include "models/change_proxy_params.h"
#include "models/core_event.h"
#include "models/delay.h"
#include "models/external_provider.h"
#include "models/init_params.h"
#include "models/proxies_data.h"
#include "models/record_json.h"
#include "models/setup_params.h"
#include "models/update_geo_data_params.h"
#include "models/update_params.h"
#include "print.h"

namespace ostrune {
namespace {

// The reader's error as "<message> @ <path>".
template <class T>
QString readError(const char* text) {
    // Only JsonReadError is turned into text. Another exception leaves the function, and gtest
    // reports it as a failure of the running test.
    try {
        T::fromJson(Json::parse(text));
        // Marks a read that did not fail, so a test that expects an error can tell the two
        // outcomes apart.
        return QStringLiteral("<read>");
    } catch (const JsonReadError& error) {
        return error.message() + QLatin1String(" @ ") + error.path();
    }
}

// JSON in, record out, JSON back: the written form is the canonical one given.
template <class T>
struct WireCase {
    // May leave out keys, hold null or carry unknown keys, to show what the reader makes of them.
    const char* in;
    T expected;
    // Compared as text, so key order, explicit nulls and number format all count.
    const char* out;
};

// T needs fromJson, toJson and operator==. The type is given at the call because the braced rows
// alone cannot tell the compiler what T is.
template <class T>
void checkWire(const QList<WireCase<T>>& cases) {
    for (const auto& c : cases) {
        // The rows share the same check lines, so the trace with the input text is what tells
        // which row failed.
        SCOPED_TRACE(c.in);
        const T record = T::fromJson(Json::parse(c.in));
        EXPECT_EQ(record, c.expected);
        EXPECT_EQ(record.toJson().dump(), c.out);
        // Reads back what was just written: a key that the writer drops or renames would show up
        // here even if the expected text had been adjusted to match.
        EXPECT_EQ(T::fromJson(record.toJson()), record);
    }
}

TEST(CoreChannelTest, RepliesAndEventEnvelopesReadAndWriteBack) {
    // An absent code and a null code both read as success and are written as 0. The unknown key x
    // is ignored. An absent id becomes nullopt and is written as null, while an empty id stays an
    // empty text, so the two remain distinguishable.
    checkWire<ActionResult>({
        // getIsInit without "code" is success.
        {R"({"method":"getIsInit","data":true,"id":"getIsInit#1"})",
         {ActionMethod::getIsInit, Json(true), "getIsInit#1", ResultType::success},
         R"({"method":"getIsInit","data":true,"id":"getIsInit#1","code":0})"},
        {R"({"method":"getConfig","data":"no file","id":"getConfig#2","code":-1})",
         {ActionMethod::getConfig, Json("no file"), "getConfig#2", ResultType::error},
         R"({"method":"getConfig","data":"no file","id":"getConfig#2","code":-1})"},
        {R"({"method":"message","data":{"type":"loaded","data":"p1"},"id":"","code":null,"x":1})",
         {ActionMethod::message, Json::parse(R"({"type":"loaded","data":"p1"})"), "",
          ResultType::success},
         R"({"method":"message","data":{"type":"loaded","data":"p1"},"id":"","code":0})"},
        {R"({"method":"shutdown"})",
         {ActionMethod::shutdown, JsonValue(), std::nullopt, ResultType::success},
         R"({"method":"shutdown","data":null,"id":null,"code":0})"},
    });

    // The expected log data lists its keys in the opposite order to the input and must still be
    // equal, yet the written text keeps the order of the input. A missing data key reads as JSON
    // null.
    checkWire<CoreEvent>({
        {R"({"type":"loaded","data":"p1"})",
         {CoreEventType::loaded, Json("p1")},
         R"({"type":"loaded","data":"p1"})"},
        {R"({"type":"log","data":{"LogLevel":"info","Payload":"x"}})",
         {CoreEventType::log, Json::parse(R"({"Payload":"x","LogLevel":"info"})")},
         R"({"type":"log","data":{"LogLevel":"info","Payload":"x"}})"},
        {R"({"type":"crash"})",
         {CoreEventType::crash, JsonValue()},
         R"({"type":"crash","data":null})"},
    });

    // The values -1, 0 and absent must stay three different results: absent is nullopt and is
    // written as null, never as 0.
    checkWire<Delay>({
        {R"({"name":"HK 01","url":"https://t.example/gen_204","value":120})",
         {"HK 01", "https://t.example/gen_204", 120},
         R"({"name":"HK 01","url":"https://t.example/gen_204","value":120})"},
        {R"({"name":"A","url":"u","value":-1})",
         {"A", "u", -1},
         R"({"name":"A","url":"u","value":-1})"},
        {R"({"name":"A","url":"u","value":0})",
         {"A", "u", 0},
         R"({"name":"A","url":"u","value":0})"},
        {R"({"name":"A","url":"u"})",
         {"A", "u", std::nullopt},
         R"({"name":"A","url":"u","value":null})"},
    });

    // Each proxy is kept as raw JSON under its name, so fields the record does not know, such as
    // type, survive the round trip. Empty containers are written as {} and [], not as null.
    checkWire<ProxiesData>({
        {R"({"proxies":{"GLOBAL":{"type":"Selector","all":["HK"]},"HK":{"type":"Shadowsocks"}},)"
         R"("all":["GLOBAL","HK"]})",
         {{{"GLOBAL", Json::parse(R"({"all":["HK"],"type":"Selector"})")},
           {"HK", Json::parse(R"({"type":"Shadowsocks"})")}},
          {"GLOBAL", "HK"}},
         R"({"proxies":{"GLOBAL":{"type":"Selector","all":["HK"]},"HK":{"type":"Shadowsocks"}},)"
         R"("all":["GLOBAL","HK"]})"},
        {R"({"proxies":{},"all":[]})", {}, R"({"proxies":{},"all":[]})"},
    });
}

// Each row breaks one message. A number sent as text is not converted: code "0" fails although the
// number 0 is accepted. The path names the place of the damage, down to the list element, as in
// all[1] for the second entry.
TEST(CoreChannelTest, UnreadableMessagesFailTheRead) {
    const struct {
        // Every row may read a different record type, so the typed call is wrapped in a function
        // with one common signature.
        std::function<QString()> read;
        // nullptr means that the read must fail but its wording is not pinned.
        const char* error;
    } cases[] = {
        {[] { return readError<ActionResult>(R"({"method":"getIsInit","code":1})"); },
         "`1` is not one of the supported values: 0, -1 @ code"},
        {[] { return readError<ActionResult>(R"({"method":"getIsInit","code":"0"})"); },
         "`0` is not one of the supported values: 0, -1 @ code"},
        {[] { return readError<ActionResult>(R"({"method":"noSuchMethod","id":"x"})"); }, nullptr},
        {[] { return readError<ActionResult>(R"({"data":1,"id":"x"})"); }, nullptr},
        {[] { return readError<ActionResult>(R"({"method":"getIsInit","id":5})"); },
         "expected a text, found a number @ id"},
        {[] { return readError<CoreEvent>(R"({"type":"trace","data":"x"})"); },
         "`trace` is not one of the supported values: log, delay, request, loaded, crash @ type"},
        {[] { return readError<CoreEvent>(R"({"data":"x"})"); },
         "A value must be provided. Supported values: log, delay, request, loaded, crash @ type"},
        {[] { return readError<Delay>(R"({"url":"u","value":1})"); }, nullptr},
        {[] { return readError<Delay>(R"({"name":"A","url":7})"); },
         "expected a text, found a number @ url"},
        {[] { return readError<Delay>(R"({"name":"A","url":"u","value":"fast"})"); },
         "expected a number, found a text @ value"},
        {[] { return readError<ProxiesData>(R"({"all":[]})"); }, nullptr},
        {[] { return readError<ProxiesData>(R"({"proxies":[],"all":[]})"); },
         "expected an object, found an array @ proxies"},
        {[] { return readError<ProxiesData>(R"({"proxies":{},"all":["a",1]})"); },
         "expected a text, found a number @ all[1]"},
    };
    for (const auto& c : cases) {
        const QString error = c.read();
        // Checked for every row, including those without an expected text; otherwise a nullptr row
        // would pass even when the read succeeds.
        EXPECT_NE(error, "<read>");
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
}

// The usage section is read with capitalised keys and written with lower-case ones. A written
// provider therefore does not read back to the same usage, and the round trip of checkWire would
// not hold for it.
TEST(CoreChannelTest, ProvidersReadTheCoreUsageKeys) {
    // The trailing proxies key is not part of the record: the read ignores it and the written text
    // below lacks it.
    const char* const reported = R"({"name":"airport","type":"Proxy","path":"./providers/a.yaml",)"
                                 R"("count":42,"subscription-info":{"Upload":1,"Total":100},)"
                                 R"("vehicle-type":"HTTP","update-at":"2025-03-04T05:06:07.5Z",)"
                                 R"("proxies":[]})";
    const ExternalProvider provider = ExternalProvider::fromJson(Json::parse(reported));
    // Download and Expire are missing from the usage and become 0. The fraction .5 in the time
    // means 500 milliseconds, and the Z makes it UTC.
    EXPECT_EQ(provider,
              (ExternalProvider{"airport", "Proxy", "./providers/a.yaml", 42,
                                SubscriptionInfo{1, 0, 100, 0}, "HTTP",
                                QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 500), Qt::UTC)}));
    EXPECT_EQ(ExternalProviderExt::updatingKey(provider), "provider_airport");
    // All four usage numbers are written, even those that were absent, and the time always gets
    // three fraction digits here: .5 comes back as .500.
    EXPECT_EQ(provider.toJson().dump(),
              R"({"name":"airport","type":"Proxy","path":"./providers/a.yaml","count":42,)"
              R"("subscription-info":{"upload":1,"download":0,"total":100,"expire":0},)"
              R"("vehicle-type":"HTTP","update-at":"2025-03-04T05:06:07.500Z"})");

    // A null section gives no usage at all, while a section with only lower-case keys gives usage
    // full of zeros. Inside the section, null counts as 0 and a fraction is cut off, so 2.9
    // becomes 2.
    const struct {
        const char* subscriptionInfo;
        std::optional<SubscriptionInfo> expected;
    } usage[] = {
        {"null", std::nullopt},
        {R"({"Upload":1,"Download":2,"Total":300,"Expire":1767225600})",
         SubscriptionInfo{1, 2, 300, 1767225600}},
        {R"({"upload":1,"total":100})", SubscriptionInfo{}},
        {R"({"Upload":null,"Download":2.9})", SubscriptionInfo{0, 2, 0, 0}},
    };
    for (const auto& c : usage) {
        Json json = Json::parse(reported);
        json["subscription-info"] = Json::parse(c.subscriptionInfo);
        EXPECT_EQ(ExternalProvider::fromJson(json).subscriptionInfo, c.expected)
            << c.subscriptionInfo;
    }
    // Absent is treated like null for these two keys. They are the optional ones; removing count
    // or name makes the read fail, as the next table shows.
    Json absent = Json::parse(reported);
    absent.erase("subscription-info");
    absent.erase("path");
    EXPECT_EQ(ExternalProvider::fromJson(absent).subscriptionInfo, std::nullopt);
    EXPECT_EQ(ExternalProvider::fromJson(absent).path, std::nullopt);

    // One key is damaged per row, so the path in the error can only point to that key. A fault
    // inside the usage section is reported with a dotted path.
    const struct {
        const char* key;
        const char* value;  // nullptr: remove the key
        const char* error;
    } damaged[] = {
        {"name", nullptr, "a value must be provided @ name"},
        {"count", nullptr, "a value must be provided @ count"},
        {"count", R"("42")", "expected a number, found a text @ count"},
        {"vehicle-type", nullptr, "a value must be provided @ vehicle-type"},
        {"update-at", nullptr, "a value must be provided @ update-at"},
        {"update-at", R"("never")", "Invalid date format: never @ update-at"},
        {"subscription-info", R"("1/100")", "expected an object, found a text @ subscription-info"},
        {"subscription-info", R"({"Total":"100"})",
         "expected a number, found a text @ subscription-info.Total"},
    };
    for (const auto& c : damaged) {
        // Starts from a fresh copy each time, so the damage of one row does not carry over to the
        // next.
        Json json = Json::parse(reported);
        if (c.value)
            json[c.key] = Json::parse(c.value);
        else
            json.erase(c.key);
        // The dumped string is a temporary that lives until the whole expression ends, which is
        // long enough because readError returns its own QString.
        EXPECT_EQ(readError<ExternalProvider>(json.dump().c_str()), c.error);
    }
}

// On success the data is handed on as the result. On error the data supplies the message and the
// result carries no data.
TEST(CoreChannelTest, ToResultTurnsErrorDataIntoTheMessage) {
    const ActionResult ok{ActionMethod::getConfig, Json::parse(R"({"mode":"rule"})"), "i",
                          ResultType::success};
    EXPECT_EQ(ActionResultExt::toResult(ok),
              Result<JsonValue>::success(Json::parse(R"({"mode":"rule"})")));

    const ActionResult failed{ActionMethod::getConfig, Json("yaml: line 3"), "i",
                              ResultType::error};
    const auto error = ActionResultExt::toResult(failed);
    EXPECT_EQ(error.type, ResultType::error);
    EXPECT_EQ(error.message, "yaml: line 3");
    EXPECT_FALSE(error.data);

    // An error without data still gets a message: JSON null turns into the text "null", not into
    // an empty one.
    const ActionResult nothing{ActionMethod::getConfig, JsonValue(), "i", ResultType::error};
    EXPECT_EQ(ActionResultExt::toResult(nothing).message, "null");
}

// Two forms are pinned: data given directly is written as it is, whereas withBody first dumps the
// body and sends that text as a JSON string.
TEST(CoreChannelTest, RequestsCarryTheirBodyAsJsonTextInData) {
    const Action plain{ActionMethod::getProxies, JsonValue(), "getProxies#1"};
    EXPECT_EQ(plain.toJson().dump(), R"({"method":"getProxies","data":null,"id":"getProxies#1"})");
    const Action path{ActionMethod::validateConfig, Json("/home/u/p.yaml"), "v#2"};
    EXPECT_EQ(path.toJson().dump(),
              R"({"method":"validateConfig","data":"/home/u/p.yaml","id":"v#2"})");

    // bodyText is the inner text after the outer message has been parsed. The selected map is
    // given as Proxy, Auto but written as Auto, Proxy, since it is sorted by key. Non-ASCII names
    // stay unescaped, and quotes inside a name are escaped once at this level.
    const struct {
        ActionMethod method;
        Json body;
        const char* bodyText;
    } cases[] = {
        {ActionMethod::initClash, InitParams{"/home/u/Ostrune", 14}.toJson(),
         R"({"home-dir":"/home/u/Ostrune","version":14})"},
        {ActionMethod::setupConfig,
         SetupParams{{{"Proxy", "HK 01"}, {"Auto", "JP"}}, "https://t.example/gen_204"}.toJson(),
         R"({"selected-map":{"Auto":"JP","Proxy":"HK 01"},"test-url":"https://t.example/gen_204"})"},
        {ActionMethod::changeProxy, ChangeProxyParams{"Proxy", "节点 \"1\""}.toJson(),
         R"({"group-name":"Proxy","proxy-name":"节点 \"1\""})"},
        {ActionMethod::updateGeoData, UpdateGeoDataParams{"GEOIP", "GEOIP.dat"}.toJson(),
         R"({"geo-type":"GEOIP","geo-name":"GEOIP.dat"})"},
    };
    for (const auto& c : cases) {
        // Dumping and parsing again removes exactly one level of escaping, so data can be compared
        // with the plain body text.
        const Json sent = Json::parse(Action::withBody(c.method, c.body, "id#1").toJson().dump());
        SCOPED_TRACE(sent.dump());
        EXPECT_EQ(sent["method"], enumName(c.method).toStdString());
        // Must stop the test when data is not a string, because get<std::string>() below would
        // throw on another type.
        ASSERT_TRUE(sent["data"].is_string());
        EXPECT_EQ(sent["data"].get<std::string>(), c.bodyText);
        EXPECT_EQ(sent["id"], "id#1");
    }
}

// Compares the keys as an ordered list. Fields left at their defaults, such as allow-lan and ipv6,
// must appear too.
TEST(CoreChannelTest, UpdateConfigBodyKeepsTheCoreKeyOrder) {
    UpdateParams params;
    params.tun = TunExt::getRealTun(Tun{}, RouteMode::config);
    params.mixedPort = 7891;
    params.findProcessMode = FindProcessMode::off;
    params.mode = Mode::global;
    params.logLevel = LogLevel::warning;
    const Json sent = Json::parse(
        Action::withBody(ActionMethod::updateConfig, params.toJson(), "u#1").toJson().dump());
    ASSERT_TRUE(sent["data"].is_string());
    // Second parse: the first one opened the message, this one opens the body carried as text in
    // data.
    const Json body = Json::parse(sent["data"].get<std::string>());
    // The order seen here is the written one, because Json iterates in insertion order rather than
    // sorted; tun comes before allow-lan.
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"tun", "mixed-port", "allow-lan", "find-process-mode",
                                              "mode", "log-level", "ipv6", "tcp-concurrent",
                                              "external-controller", "unified-delay"}));
    // Compared with the record's own output, so this line does not depend on what getRealTun
    // changed.
    EXPECT_EQ(body["tun"], params.tun.toJson());
    EXPECT_EQ(body["mixed-port"], 7891);
    EXPECT_EQ(body["find-process-mode"], "off");
    EXPECT_EQ(body["mode"], "global");
    EXPECT_EQ(body["log-level"], "warning");
    EXPECT_EQ(body["external-controller"], "");

    // The status is written as a listening address, not as its name: the default gives an empty
    // text, open gives host and port.
    params.externalController = ExternalControllerStatus::open;
    EXPECT_EQ(params.toJson()["external-controller"], "127.0.0.1:9090");
}

// Data is compared by content: key order does not matter, list order does.
TEST(CoreChannelTest, DataComparesDeeply) {
    const ActionResult a{ActionMethod::getConfig, Json::parse(R"({"a":1,"b":[1,2]})"), "i",
                         ResultType::success};
    // Differs from a in key order and in writing 2 as 2.0, and must still be equal.
    const ActionResult b{ActionMethod::getConfig, Json::parse(R"({"b":[1,2.0],"a":1})"), "i",
                         ResultType::success};
    EXPECT_EQ(a, b);
    // Equal records need equal hashes, or hashed containers would keep both. The hash must
    // therefore ignore key order and how a number is stored.
    EXPECT_EQ(qHash(a, 1), qHash(b, 1));
    auto c = b;
    c.data = Json::parse(R"({"b":[2,1],"a":1})");
    EXPECT_NE(a, c);
    // A text in data is shown without JSON quotes.
    EXPECT_EQ(toString(CoreEvent{CoreEventType::loaded, Json("p1")}),
              "CoreEvent(type: CoreEventType.loaded, data: p1)");
}

}  // namespace
}  // namespace ostrune
