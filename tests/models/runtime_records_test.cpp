/*
 * Pins down how the records are read from JSON, written back, filtered, sorted and turned into
 * text. Many tests are tables: a loop feeds each row to one function and compares the result, with
 * the row traced where a failure would be hard to place. Failed reads go through readError, which
 * folds message and key path into one string. Written JSON is often compared as dumped text, so
 * key order and number format count as part of the result.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <functional>

#include "models/app_state.h"
#include "models/delay_state.h"
#include "models/group.h"
#include "models/ip_info.h"
#include "models/log.h"
#include "models/logs_state.h"
#include "models/record_json.h"
#include "models/result.h"
#include "models/script.h"
#include "models/tracker_info.h"
#include "models/tracker_infos_state.h"
#include "models/traffic.h"
#include "print.h"

namespace ostrune {
namespace {

// Returns "message @ path" for a failed read and "<read>" for a successful one, so an input that
// is wrongly accepted shows up as a plain mismatch. Only JsonReadError is caught; another
// exception escapes and fails the test.
template <class T>
QString readError(const Json& json) {
    try {
        T::fromJson(json);
        return QStringLiteral("<read>");
    } catch (const JsonReadError& error) {
        return error.message() + QLatin1String(" @ ") + error.path();
    }
}

// ---- Log ----

TEST(LogTest, ReaderStampsTheTimeOfReading) {
    // The real clock is read before and after both reads, which bounds the stamp without needing
    // to know the exact second.
    const QString before = _logDateTime();
    const Log plain = Log::fromJson(Json::parse(R"({"LogLevel":"warning","Payload":"x"})"));
    const Log stored = Log::fromJson(
        Json::parse(R"({"LogLevel":"warning","Payload":"x","dateTime":"2000-01-01 00:00:00"})"));
    const QString after = _logDateTime();

    // The stored record carries a date in 2000, which would fall below the lower bound if the
    // reader kept it.
    for (const Log& log : {plain, stored}) {
        EXPECT_EQ(log.logLevel, LogLevel::warning);
        EXPECT_EQ(log.payload, "x");
        // The stamp's form sorts like time, so it must lie between the two readings.
        EXPECT_GE(log.dateTime, before);
        EXPECT_LE(log.dateTime, after);
    }
    EXPECT_TRUE(QDateTime::fromString(plain.dateTime, "yyyy-MM-dd HH:mm:ss").isValid());

    // Both keys are optional: an empty object gives level info and an empty payload. A key that is
    // present with a bad value is still an error, as the next checks show.
    const Log bare = Log::fromJson(Json::object());
    EXPECT_EQ(bare.logLevel, LogLevel::info);
    EXPECT_EQ(bare.payload, "");

    EXPECT_EQ(readError<Log>(Json::parse(R"({"LogLevel":"trace","Payload":"x"})")),
              "`trace` is not one of the supported values: debug, info, warning, error, silent "
              "@ LogLevel");
    EXPECT_EQ(readError<Log>(Json::parse(R"({"LogLevel":"info","Payload":3})")),
              "expected a text, found a number @ Payload");
}

TEST(LogTest, ExportLineAndJsonForm) {
    const Log line{LogLevel::error, "[APP] x", "2025-03-04 05:06:07"};
    EXPECT_EQ(toString(line),
              "Log(logLevel: LogLevel.error, payload: [APP] x, dateTime: 2025-03-04 05:06:07)");
    // The JSON keys keep their mixed capitalisation, and dateTime is written even though the
    // reader does not take it back.
    EXPECT_EQ(line.toJson().dump(),
              R"({"LogLevel":"error","Payload":"[APP] x","dateTime":"2025-03-04 05:06:07"})");
    EXPECT_EQ(logDateTimeText(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7))), "2025-03-04 05:06:07");

    const Log app = Log::app("[APP] started");
    EXPECT_EQ(app.logLevel, LogLevel::info);
    EXPECT_EQ(app.payload, "[APP] started");
    // A stamp of the form yyyy-MM-dd HH:mm:ss has 19 characters; the time itself is not fixed
    // here, so only the length is checked.
    EXPECT_EQ(app.dateTime.size(), 19);
}

TEST(LogTest, ListFiltersByLevelKeywordsAndQuery) {
    const QList<Log> logs = {
        {LogLevel::info, "Dial HK", "t"},       // 0
        {LogLevel::error, "dial failed", "t"},  // 1
        {LogLevel::info, "started", "t"},       // 2
        {LogLevel::warning, "Info page", "t"},  // 3
        {LogLevel::debug, "", "t"},             // 4
    };
    const struct {
        QList<QString> keywords;
        QString query;
        QList<int> expected;
    } cases[] = {
        {{}, "", {0, 1, 2, 3, 4}},
        {{"info", "error"}, "", {}},
        {{"error"}, "", {1}},
        {{"info", "info"}, "", {0, 2}},
        {{}, "DIAL", {0, 1}},
        // The level's name matches too, whatever the payload.
        {{}, "INFO", {0, 2, 3}},
        {{"info"}, "dial", {0}},
        // Not trimmed: the blank must occur.
        {{}, " hk", {0}},
        {{}, "hk ", {}},
        {{"Info"}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString() + " / " + c.keywords.join(',').toStdString());
        // Rows name lines by index; copying them in that order also checks that filtering keeps
        // the original order.
        QList<Log> expected;
        for (int i : c.expected)
            expected.append(logs[i]);
        EXPECT_EQ(LogsStateExt::list(LogsState{logs, c.keywords, c.query}), expected);
    }
}

// ---- Traffic ----

TEST(TrafficTest, ReadsWholeAndRealNumbers) {
    // Values may be fractional, yet whole ones are written without a decimal part: 1536 stays
    // 1536, not 1536.0. The value 12345678901 does not fit in 32 bits, and missing keys count as
    // 0.
    const struct {
        const char* in;
        Traffic expected;
        const char* out;
    } cases[] = {
        {R"({"up":1536,"down":0})", {1536, 0}, R"({"up":1536,"down":0})"},
        {R"({"up":0.5,"down":12345678901})",
         {0.5, 12345678901.0},
         R"({"up":0.5,"down":12345678901})"},
        {R"({})", {}, R"({"up":0,"down":0})"},
    };
    for (const auto& c : cases) {
        const Traffic t = Traffic::fromJson(Json::parse(c.in));
        EXPECT_EQ(t, c.expected) << c.in;
        EXPECT_EQ(t.toJson().dump(), c.out);
    }
    EXPECT_EQ(readError<Traffic>(Json::parse(R"({"up":"1"})")),
              "expected a number, found a text @ up");
}

// ---- Latency sort ----

TEST(DelayStateTest, SortsReachableThenUntestedThenFailed) {
    // Positive delays come first in ascending order, then zeros, then negatives, also ascending.
    // So 80, -1, 0, 120, -5, 0 becomes 80, 120, 0, 0, -5, -1; a plain numeric sort would put the
    // failures on top.
    QList<DelayState> states;
    for (qint64 d : {80, -1, 0, 120, -5, 0})
        states.append({d, true});
    // std::stable_sort needs a strict ordering, so the three-way result counts as "less" only when
    // it is below zero; equal entries keep their places.
    std::stable_sort(states.begin(), states.end(), [](const DelayState& a, const DelayState& b) {
        return DelayStateExt::compareTo(a, b) < 0;
    });
    QList<qint64> order;
    for (const auto& s : states)
        order.append(s.delay);
    EXPECT_EQ(order, (QList<qint64>{80, 120, 0, 0, -5, -1}));

    // With equal delays the entry whose flag is true goes first, and swapping the arguments swaps
    // the sign.
    EXPECT_LT(DelayStateExt::compareTo({0, true}, {0, false}), 0);
    EXPECT_GT(DelayStateExt::compareTo({0, false}, {0, true}), 0);
    EXPECT_EQ(DelayStateExt::compareTo({-3, true}, {-3, true}), 0);
    // The delay outranks the flag: a slow 5000 with false still precedes an untested 0 with true.
    EXPECT_LT(DelayStateExt::compareTo({5000, false}, {0, true}), 0);
}

// ---- Groups ----

TEST(GroupTest, ReadsTheCoreSpellingsOfTheType) {
    // Case and the hyphen do not matter for the accepted names, but a blank in place of the hyphen
    // does. A row with nullopt is one the reader must refuse.
    const struct {
        const char* type;
        std::optional<GroupType> expected;
    } cases[] = {
        {"Selector", GroupType::Selector},
        {"select", GroupType::Selector},
        {"URLTest", GroupType::URLTest},
        {"Url-Test", GroupType::URLTest},
        {"fallback", GroupType::Fallback},
        {"LoadBalance", GroupType::LoadBalance},
        {"load-balance", GroupType::LoadBalance},
        {"Relay", GroupType::Relay},
        {"Shadowsocks", std::nullopt},
        {"url test", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Json json = Json::parse(R"({"name":"Proxy","all":[{"name":"HK","type":"Shadowsocks"}]})");
        json["type"] = c.type;
        if (c.expected) {
            const Group group = Group::fromJson(json);
            EXPECT_EQ(group.type, *c.expected);
            // Writing uses a single spelling for each type, whatever was read: both "URLTest" and
            // "Url-Test" become "url-test". The next check makes sure that the reader accepts this
            // spelling again.
            EXPECT_EQ(group.toJson()["type"], enumWire(*c.expected).toStdString());
            EXPECT_EQ(Group::fromJson(group.toJson()), group);
        } else {
            // The message quotes the type as it was given, so the empty string appears as two
            // backticks with nothing between them.
            EXPECT_EQ(readError<Group>(json),
                      QString("`%1` is not one of the supported values: select, url-test, "
                              "fallback, load-balance, relay @ type")
                          .arg(c.type));
        }
    }
}

TEST(GroupTest, ReadsTheCoreGroupAndWritesItBack) {
    const Group group = Group::fromJson(Json::parse(
        R"({"type":"URLTest","name":"Auto","now":"JP","hidden":true,"testUrl":"https://t/204",)"
        R"("all":[{"name":"HK","type":"Shadowsocks"},{"name":"JP","type":"Vmess","now":null}],)"
        R"("udp":true})"));
    // The initialiser follows the field order: type, members, now, hidden, testUrl, icon, name. A
    // member's now is nullopt whether the key is missing, as for HK, or null, as for JP.
    EXPECT_EQ(group, (Group{GroupType::URLTest,
                            {{"HK", "Shadowsocks", std::nullopt}, {"JP", "Vmess", std::nullopt}},
                            "JP",
                            true,
                            "https://t/204",
                            "",
                            "Auto"}));
    // The unknown key udp is dropped on writing, while an unset now is written as null and the
    // missing icon as an empty text.
    EXPECT_EQ(group.toJson().dump(),
              R"({"type":"url-test","all":[{"name":"HK","type":"Shadowsocks","now":null},)"
              R"({"name":"JP","type":"Vmess","now":null}],"now":"JP","hidden":true,)"
              R"("testUrl":"https://t/204","icon":"","name":"Auto"})");

    // Both name and type are required, but a missing type has its own message that lists the
    // accepted values.
    EXPECT_EQ(readError<Group>(Json::parse(R"({"type":"Selector"})")),
              "a value must be provided @ name");
    EXPECT_EQ(readError<Group>(Json::parse(R"({"name":"A"})")),
              "A value must be provided. Supported values: select, url-test, fallback, "
              "load-balance, relay @ type");
    // The path includes the index of the faulty list entry, so an error deep in a long group can
    // be located.
    EXPECT_EQ(readError<Group>(Json::parse(R"({"type":"Selector","name":"A","all":["HK"]})")),
              "expected an object, found a text @ all[0]");
    EXPECT_EQ(readError<Group>(Json::parse(R"({"type":"Selector","name":"A","hidden":"no"})")),
              "expected a boolean, found a text @ hidden");
}

TEST(GroupTest, SelectedNameAndLookup) {
    auto group = [](GroupType type, std::optional<QString> now) {
        return Group{type, {}, now, std::nullopt, std::nullopt, "", "G"};
    };
    // For Selector and Relay the chosen name wins, and now is used only when nothing is chosen.
    // For URLTest and Fallback it is the reverse: a non-empty now wins, so "A" beats the chosen
    // "B", and an empty or absent now falls back to the choice. With neither, the result is an
    // empty text.
    const struct {
        Group group;
        QString chosen;
        QString expected;
    } cases[] = {
        {group(GroupType::Selector, "A"), "", "A"},
        {group(GroupType::Selector, "A"), "B", "B"},
        {group(GroupType::Selector, std::nullopt), "", ""},
        {group(GroupType::Relay, "A"), "B", "B"},
        {group(GroupType::URLTest, "A"), "B", "A"},
        {group(GroupType::URLTest, ""), "B", "B"},
        {group(GroupType::URLTest, std::nullopt), "B", "B"},
        {group(GroupType::Fallback, "A"), "B", "A"},
        {group(GroupType::Fallback, std::nullopt), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GroupExt::getCurrentSelectedName(c.group, c.chosen), c.expected)
            << toString(c.group).toStdString() << " / " << c.chosen.toStdString();
    }

    auto named = [](QString name, GroupType type) {
        return Group{type, {}, std::nullopt, std::nullopt, std::nullopt, "", name};
    };
    const QList<Group> groups{named("Proxy", GroupType::Selector),
                              named("Auto", GroupType::URLTest),
                              named("Proxy", GroupType::Fallback)};
    // Names need not be unique: the first of the two groups called Proxy is returned.
    EXPECT_EQ(GroupsExt::getGroup(groups, "Proxy"), groups[0]);
    // Lookup is case-sensitive, and a name that is not found gives nullopt.
    EXPECT_EQ(GroupsExt::getGroup(groups, "auto"), std::nullopt);
}

// ---- Start-up state ----

TEST(AppStateTest, StartUpValues) {
    AppState state = AppState::startUp(14, Brightness::dark);
    EXPECT_EQ(state.coreStatus, CoreStatus::connecting);
    EXPECT_EQ(state.pageLabel, PageLabel::home);
    EXPECT_EQ(state.totalTraffic, (Traffic{0, 0}));
    EXPECT_EQ(state.runTime, std::nullopt);
    EXPECT_FALSE(state.isInit);
    EXPECT_EQ(state.version, 14);
    EXPECT_EQ(state.brightness, Brightness::dark);
    EXPECT_EQ(state.systemUiOverlayStyle, SystemUiOverlayStyle{});
    EXPECT_EQ(state.viewSize, QSizeF(0, 0));
    // The histories are bounded from the start; the loop below fills one of them past its limit.
    EXPECT_EQ(state.logs.maxLength(), 1000);
    EXPECT_EQ(state.traffics.maxLength(), 30);

    // Adding 1001 entries to a list that holds 1000 pushes out the oldest, so id "1" is gone, "2"
    // is at index 0 and "1001" at index 999.
    for (int i = 1; i <= 1001; ++i) {
        TrackerInfo info;
        info.id = QString::number(i);
        state.requests.add(info);
    }
    EXPECT_EQ(state.requests.size(), 1000);
    EXPECT_EQ(state.requests[0].id, "2");
    EXPECT_EQ(state.requests[999].id, "1001");
}

// ---- Connections ----

const char* const kConnection = R"({
    "id": "6d0b-44",
    "upload": 2048.9,
    "download": 10240,
    "start": "2025-03-04T05:06:07.123456789+08:00",
    "metadata": {
        "network": "tcp", "type": "HTTPS", "sourceIP": "198.18.0.1", "sourcePort": "50123",
        "destinationIP": "142.250.1.1", "destinationPort": "443", "host": "www.example.com",
        "dnsMode": "fake-ip", "uid": 501, "process": "Safari",
        "processPath": "/Applications/Safari.app/Contents/MacOS/Safari",
        "remoteDestination": "142.250.1.1", "sourceGeoIP": null, "destinationGeoIP": ["US"],
        "destinationIPASN": "AS15169", "sourceIPASN": "", "specialRules": "", "specialProxy": ""
    },
    "chains": ["HK 01", "Proxy"],
    "rule": "RuleSet",
    "rulePayload": "google",
    "downloadSpeed": 512
})";

TEST(TrackerInfoTest, ReadsTheCoreConnectionAndWritesItBack) {
    const TrackerInfo info = TrackerInfo::fromJson(Json::parse(kConnection));
    EXPECT_EQ(info.id, "6d0b-44");
    // A fractional byte count is cut, not rounded: 2048.9 reads as 2048.
    EXPECT_EQ(info.upload, 2048);
    EXPECT_EQ(info.download, 10240);
    // Two conversions meet here: 05:06:07 at +08:00 is 21:06:07 UTC on the day before, and the
    // nine fractional digits are cut to the milliseconds that QDateTime can hold, .123.
    EXPECT_EQ(info.start.toUTC(), QDateTime(QDate(2025, 3, 3), QTime(21, 6, 7, 123), Qt::UTC));
    EXPECT_EQ(info.metadata.uid, 501);
    EXPECT_EQ(info.metadata.dnsMode, DnsMode::fakeIp);
    // A null list reads as an empty one, so users of the record need no separate case for it.
    EXPECT_EQ(info.metadata.sourceGeoIP, QList<QString>{});
    EXPECT_EQ(info.metadata.destinationGeoIP, QList<QString>{"US"});
    EXPECT_EQ(info.chains, (QList<QString>{"HK 01", "Proxy"}));
    EXPECT_EQ(info.downloadSpeed, 512);
    // A missing speed stays nullopt, which keeps "not reported" apart from a reported 0.
    EXPECT_EQ(info.uploadSpeed, std::nullopt);

    const Json written = info.toJson();
    // The original offset survives the round trip; the time is not rewritten as UTC or local time.
    EXPECT_EQ(written["start"], "2025-03-04T05:06:07.123+08:00");
    EXPECT_EQ(written["metadata"]["dnsMode"], "fake-ip");
    // The metadata key type has no field in the record, so it is lost on writing. The comparison
    // below still holds because it compares records, not JSON texts.
    EXPECT_FALSE(written["metadata"].contains("type"));
    EXPECT_EQ(TrackerInfo::fromJson(written), info);

    EXPECT_EQ(TrackerInfoExt::progressText(info), "Safari(501)");
    // With both present, host and address are joined by a slash.
    EXPECT_EQ(TrackerInfoExt::desc(info), "tcp://www.example.com/142.250.1.1:443");
}

TEST(TrackerInfoTest, MissingOrDamagedKeysFailTheRead) {
    // Each row damages one key of an otherwise valid connection and gives the exact error. Null
    // counts as missing for a required text such as rulePayload, and faults inside metadata carry
    // the nested path, as in metadata.uid.
    const struct {
        std::function<void(Json&)> damage;
        const char* error;
    } cases[] = {
        {[](Json& j) { j.erase("id"); }, "a value must be provided @ id"},
        {[](Json& j) { j.erase("start"); }, "a value must be provided @ start"},
        {[](Json& j) { j["start"] = "yesterday"; }, "Invalid date format: yesterday @ start"},
        {[](Json& j) { j["start"] = 1700000000; }, "expected a text, found a number @ start"},
        {[](Json& j) { j.erase("metadata"); }, "a value must be provided @ metadata"},
        {[](Json& j) { j["metadata"]["dnsMode"] = "mapping"; },
         "`mapping` is not one of the supported values: normal, fake-ip, redir-host, hosts "
         "@ metadata.dnsMode"},
        {[](Json& j) { j["metadata"]["uid"] = "501"; },
         "expected a number, found a text @ metadata.uid"},
        {[](Json& j) { j.erase("chains"); }, "a value must be provided @ chains"},
        {[](Json& j) { j.erase("rule"); }, "a value must be provided @ rule"},
        {[](Json& j) { j["rulePayload"] = nullptr; }, "a value must be provided @ rulePayload"},
        {[](Json& j) { j["upload"] = "1"; }, "expected a number, found a text @ upload"},
    };
    for (const auto& c : cases) {
        // The text is parsed afresh for each row, because damage changes the object in place and
        // faults would otherwise pile up.
        Json json = Json::parse(kConnection);
        c.damage(json);
        EXPECT_EQ(readError<TrackerInfo>(json), c.error);
    }

    // The metadata object itself is required in a connection, but its own keys are not: an empty
    // object reads as the default record.
    const Metadata empty = Metadata::fromJson(Json::object());
    EXPECT_EQ(empty, Metadata{});
    EXPECT_EQ(empty.uid, 0);
    EXPECT_EQ(empty.dnsMode, std::nullopt);
}

TEST(TrackerInfoTest, ProgressTextAndDescriptionLeaveOutWhatIsEmpty) {
    TrackerInfo info;
    info.metadata.network = "udp";
    info.metadata.destinationPort = "53";
    // Without host and address the separator between them is dropped too, but the port and its
    // colon stay.
    EXPECT_EQ(TrackerInfoExt::desc(info), "udp://:53");
    EXPECT_EQ(TrackerInfoExt::progressText(info), "");
    info.metadata.destinationIP = "1.1.1.1";
    EXPECT_EQ(TrackerInfoExt::desc(info), "udp://1.1.1.1:53");
    info.metadata.host = "dns.example";
    info.metadata.destinationIP = "";
    EXPECT_EQ(TrackerInfoExt::desc(info), "udp://dns.example:53");
    // The blanks around the name are deliberate: they show at which point trimming takes place.
    info.metadata.process = " mDNSResponder ";
    EXPECT_EQ(TrackerInfoExt::progressText(info), "mDNSResponder");
    info.metadata.uid = 65;
    // Trimming applies to the finished text, not to the name alone, so the name's trailing blank
    // survives before the bracket: " mDNSResponder (65)" becomes "mDNSResponder (65)". The uid is
    // appended only when it is not 0, which is why the check above has no bracket.
    EXPECT_EQ(TrackerInfoExt::progressText(info), "mDNSResponder (65)");
}

TEST(TrackerInfoTest, ListFiltersByKeywordsAndQuery) {
    // Sets just the fields that the filter cases below rely on; id and the rest keep their
    // defaults, so entries differ only in what is searched.
    auto entry = [](QString network, QString host, QString ip, QString process,
                    QList<QString> chains) {
        TrackerInfo info;
        info.metadata.network = network;
        info.metadata.host = host;
        info.metadata.destinationIP = ip;
        info.metadata.process = process;
        info.chains = chains;
        return info;
    };
    const QList<TrackerInfo> infos = {
        entry("tcp", "www.Example.com", "10.1.2.3", "Safari", {"HK 01", "Proxy"}),  // 0
        entry("udp", "", "8.8.8.8", "mDNSResponder", {"DIRECT"}),                   // 1
        entry("tcp", "api.test", "10.9.9.9", "curl", {"JP", "Proxy"}),              // 2
    };
    // Every keyword must equal a chain entry or the process name, case included: Proxy with curl
    // leaves entry 2, while Proxy with DIRECT leaves none, since no entry has both. The query
    // ignores case and needs only a part of the network, host, address, process or joined chain.
    // "01proxy" matches across the join of "HK 01" and "Proxy".
    const struct {
        QList<QString> keywords;
        QString query;
        QList<int> expected;
    } cases[] = {
        {{}, "", {0, 1, 2}},
        {{"Proxy"}, "", {0, 2}},
        {{"proxy"}, "", {}},
        {{"Proxy", "curl"}, "", {2}},
        {{"Proxy", "DIRECT"}, "", {}},
        {{}, "EXAMPLE", {0}},
        {{}, "UDP", {1}},
        {{}, "8.8.8", {1}},
        // Matches only the address: a surrounding blank drops the entry.
        {{}, " 8.8.8", {}},
        // Names are matched trimmed.
        {{}, "  safari ", {0}},
        // Chain entries are joined without a separator.
        {{}, "01proxy", {0}},
        {{}, "jpprox", {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.query.toStdString() + "' / " + c.keywords.join(',').toStdString());
        QList<TrackerInfo> expected;
        for (int i : c.expected)
            expected.append(infos[i]);
        EXPECT_EQ(TrackerInfosStateExt::list(TrackerInfosState{infos, c.keywords, c.query}),
                  expected);
    }
}

// ---- Public address ----

TEST(IpInfoTest, EachReaderTakesItsOwnKeys) {
    using Reader = IpInfo (*)(const Json&);
    // The readers are held as function pointers so that one loop can try each of them, including
    // on JSON shaped for another reader. Extra keys such as city are ignored, but the address and
    // the country must both be texts: a number, null or an object is refused just like a missing
    // key, and so is a root that is not an object.
    const struct {
        Reader read;
        const char* json;
        const char* expected;  // "ip/country", or the error text
    } cases[] = {
        {&IpInfo::fromCountryCodeJson, R"({"ip":"1.2.3.4","country_code":"DE","city":"B"})",
         "1.2.3.4/DE"},
        {&IpInfo::fromCcJson, R"({"ip":"1.2.3.4","cc":"JP"})", "1.2.3.4/JP"},
        {&IpInfo::fromQueryJson, R"({"status":"success","query":"2001:db8::1","countryCode":"US"})",
         "2001:db8::1/US"},
        {&IpInfo::fromCountryJson, R"({"ip":"1.2.3.4","country":"SG"})", "1.2.3.4/SG"},
        // Another reader's shape is no match.
        {&IpInfo::fromCcJson, R"({"ip":"1.2.3.4","country_code":"DE"})", "invalid json"},
        {&IpInfo::fromQueryJson, R"({"ip":"1.2.3.4","countryCode":"US"})", "invalid json"},
        {&IpInfo::fromCountryCodeJson, R"({"ip":16909060,"country_code":"DE"})", "invalid json"},
        {&IpInfo::fromCountryJson, R"({"ip":"1.2.3.4"})", "invalid json"},
        {&IpInfo::fromCountryJson, R"({"ip":"1.2.3.4","country":null})", "invalid json"},
        {&IpInfo::fromCountryJson, R"({"ip":"1.2.3.4","country":{"code":"SG"}})", "invalid json"},
        {&IpInfo::fromCountryJson, R"(["1.2.3.4","SG"])", "invalid json"},
        {&IpInfo::fromCountryJson, R"("1.2.3.4")", "invalid json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        QString got;
        // Success and failure both end up as a text, so one expected column covers the two. The
        // error path is left out because just the message is compared.
        try {
            const IpInfo info = c.read(Json::parse(c.json));
            got = info.ip + "/" + info.countryCode;
        } catch (const JsonReadError& error) {
            got = error.message();
        }
        EXPECT_EQ(got, c.expected);
    }
}

// ---- Results and scripts ----

TEST(ResultTest, NamesItsTypeAndComparesData) {
    using TextResult = Result<QString>;
    EXPECT_EQ(TextResult::success("x"), TextResult::success("x"));
    EXPECT_NE(TextResult::success("x"), TextResult::success("y"));
    // Success and error differ even when both are built from an empty text, so the kind takes part
    // in the comparison.
    EXPECT_NE(TextResult::success(""), TextResult::error(""));
    // Equal results must hash alike under the same seed, or they could not be found again in a
    // QHash or QSet.
    EXPECT_EQ(qHash(TextResult::success("x"), 2), qHash(TextResult::success("x"), 2));
    // Results of different data types are different types: they never compare equal.
    static_assert(!std::equality_comparable_with<Result<QString>, Result<JsonValue>>);
    // The data type enters the hash as well: both hold the number 1 and use the seed 0, yet the
    // hashes differ.
    EXPECT_NE(qHash(Result<qint64>::success(1), 0), qHash(Result<JsonValue>::success(Json(1)), 0));

    // The printed type names are String, int, List and Map rather than the C++ names, and nested
    // types are spelled out in full.
    EXPECT_EQ(TextResult::success("x").toString(),
              "Result<String>(data: x, type: ResultType.success, message: )");
    using MapResult = Result<QMap<QString, JsonValue>>;
    // An error has no data, so null is printed in its place and the text goes to message.
    EXPECT_EQ(MapResult::error("boom").toString(),
              "Result<Map<String, dynamic>>(data: null, type: ResultType.error, message: boom)");
    EXPECT_EQ(Result<QList<qint64>>::success({1, 2}).toString(),
              "Result<List<int>>(data: [1, 2], type: ResultType.success, message: )");
}

TEST(ScriptTest, WritesIsoTimeAndFindsById) {
    // The id lies far above 2^53, so it would lose digits if it passed through a double on its way
    // to JSON; it still fits in a signed 64-bit integer. The time has no zone suffix, and its
    // milliseconds are written even when they are zero.
    const Script script{7394826153846153216, "Rename nodes",
                        QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7))};
    EXPECT_EQ(script.toJson().dump(), R"({"id":7394826153846153216,"label":"Rename nodes",)"
                                      R"("lastUpdateTime":"2025-03-04T05:06:07.000"})");

    const Script other{2, "b", {}};
    const QList<Script> scripts{other, script, {7394826153846153216, "duplicate", {}}};
    // Two scripts share this id, and the one earlier in the list is returned, not the one labelled
    // "duplicate".
    EXPECT_EQ(ScriptsExt::get(scripts, 7394826153846153216), script);
    EXPECT_EQ(ScriptsExt::get(scripts, 2), other);
    EXPECT_EQ(ScriptsExt::get(scripts, 3), std::nullopt);
    // Looking up no id is allowed and gives the same answer as an unknown id, so a caller with an
    // optional selection can pass it straight through.
    EXPECT_EQ(ScriptsExt::get(scripts, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace ostrune
