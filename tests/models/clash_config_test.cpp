/*
 * Pins how ClashConfig, ProxyGroup and CustomOverwriteDate turn JSON into records and back. One
 * full profile is read for its values and for its generated ids, while the remaining tests use
 * small inputs that isolate one conversion, one fallback or one error. Reading goes through
 * fromJson, which either gives a complete record or throws JsonReadError with a message and a
 * path; writing goes through toJson, whose dumped text also fixes the key order. Records are
 * mostly compared whole and ids take part in equality, so a generated id must be checked apart and
 * then overwritten, or supplied in the input, before two records can match.
 */
#include "models/clash_config.h"

#include <gtest/gtest.h>

#include <functional>

#include "models/custom_overwrite_date.h"
#include "models/record_json.h"
#include "print.h"

namespace ostrune {
namespace {

// A subscription as the core hands back its parse: full proxy and provider definitions, of
// which the app keeps only what it uses.
const char* const parsedProfile = R"({
  "mixed-port": 7890,
  "mode": "rule",
  "proxies": [
    {"name": "HK 01", "type": "ss", "server": "hk.example.net", "port": 8388,
     "cipher": "aes-128-gcm", "password": "p", "udp": true},
    {"name": "JP 02", "type": "vmess", "server": "jp.example.net", "port": 443,
     "uuid": "b831381d-6324-4d53-ad4f-8cda48b30811", "alterId": 0, "cipher": "auto", "tls": true}
  ],
  "proxy-groups": [
    {"name": "🚀 Proxy", "type": "select", "proxies": ["♻️ Auto", "HK 01", "JP 02", "DIRECT"]},
    {"name": "♻️ Auto", "type": "url-test", "proxies": ["HK 01", "JP 02"],
     "url": "https://www.gstatic.com/generate_204", "interval": 300, "tolerance": 50,
     "lazy": true, "timeout": 5000, "max-failed-times": 5, "id": 1234567890123456789},
    {"name": "Fallback", "type": "fallback", "use": ["airport"], "filter": "(?i)hk|jp",
     "exclude-filter": "expire", "exclude-type": "vmess", "expected-status": "204",
     "disable-udp": false, "include-all-providers": true, "hidden": true,
     "icon": "https://example.net/icon.png", "interval": 600.9}
  ],
  "proxy-providers": {
    "zeta": {"type": "http", "url": "https://example.net/zeta.yaml", "interval": 3600},
    "airport": {"type": "file", "path": "./airport.yaml"}
  },
  "rule-providers": {
    "reject": {"type": "http", "behavior": "domain", "url": "https://example.net/reject.txt"},
    "cncidr": {"type": "http", "behavior": "ipcidr", "url": "https://example.net/cncidr.txt"}
  },
  "sub-rules": {
    "quic": ["NETWORK,UDP,REJECT", "MATCH,DIRECT"]
  },
  "rules": [
    "DOMAIN-SUFFIX,google.com,🚀 Proxy",
    "AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT",
    "RULE-SET,reject,REJECT",
    "RULE-SET,cncidr,DIRECT,no-resolve",
    "SUB-RULE,(DST-PORT,443),quic",
    "GEOIP,CN,DIRECT",
    "MATCH,🚀 Proxy"
  ]
})";

// Goes through the profile section by section. The sizes are asserted with ASSERT rather than
// EXPECT, because the lines that follow index into the lists and must not run when a list is too
// short.
TEST(ClashConfigTest, ReadsWhatTheAppUsesFromAParsedProfile) {
    const ClashConfig config = ClashConfig::fromJson(Json::parse(parsedProfile));

    ASSERT_EQ(config.proxies.size(), 2);
    // Server, port, cipher and the like leave no trace in a Proxy. The third value is `now`, which
    // is empty because the profile has no such key.
    EXPECT_EQ(config.proxies[0], (Proxy{"HK 01", "ss", std::nullopt}));
    EXPECT_EQ(config.proxies[1], (Proxy{"JP 02", "vmess", std::nullopt}));

    ASSERT_EQ(config.proxyGroups.size(), 3);
    // This group has no id in the profile, so it gets a generated one; checking single fields
    // avoids having to know it. Note that the text `select` reads as GroupType::Selector.
    const ProxyGroup& select = config.proxyGroups[0];
    EXPECT_EQ(select.name, "🚀 Proxy");
    EXPECT_EQ(select.type, GroupType::Selector);
    EXPECT_EQ(select.proxies, (QList<QString>{"♻️ Auto", "HK 01", "JP 02", "DIRECT"}));
    // A key the profile leaves out reads as nullopt, which stays distinct from an empty list or a
    // zero.
    EXPECT_EQ(select.use, std::nullopt);
    EXPECT_EQ(select.interval, std::nullopt);
    EXPECT_EQ(select.profileId, std::nullopt);

    ProxyGroup urlTest;
    // The id is above 2^53, so a detour through a double would turn the final 789 into 768.
    // Matching it exactly shows that it is read as an integer.
    urlTest.id = 1234567890123456789;
    urlTest.name = "♻️ Auto";
    urlTest.type = GroupType::URLTest;
    urlTest.proxies = QList<QString>{"HK 01", "JP 02"};
    urlTest.url = "https://www.gstatic.com/generate_204";
    urlTest.interval = 300;
    urlTest.lazy = true;
    urlTest.timeout = 5000;
    urlTest.maxFailedTimes = 5;
    // A key the record does not model is kept, not dropped.
    urlTest.extra = JsonValue(Json::parse(R"({"tolerance": 50})"));
    EXPECT_EQ(config.proxyGroups[1], urlTest);

    // A copy, because config is const and the id has to be changed before the whole record can be
    // compared.
    ProxyGroup fallback = config.proxyGroups[2];
    // Without an id in the JSON the reader makes a positive one. Its value cannot be predicted, so
    // the sign is checked first and the id is then set to 0, the value a freshly built ProxyGroup
    // such as `expected` has.
    EXPECT_GT(fallback.id, 0);
    fallback.id = 0;
    ProxyGroup expected;
    expected.name = "Fallback";
    expected.type = GroupType::Fallback;
    expected.use = QList<QString>{"airport"};
    // The profile says 600.9: the fraction is cut off, not rounded up to 601.
    expected.interval = 600;
    // An explicit false must arrive as false; leaving this line out would expect nullopt, meaning
    // that the key was absent.
    expected.disableUDP = false;
    expected.filter = "(?i)hk|jp";
    expected.excludeFilter = "expire";
    expected.excludeType = "vmess";
    expected.expectedStatus = "204";
    expected.includeAllProviders = true;
    expected.hidden = true;
    expected.icon = "https://example.net/icon.png";
    EXPECT_EQ(fallback, expected);

    // Names in the configuration's order, not sorted.
    EXPECT_EQ(config.proxyProviders, (QList<QString>{"zeta", "airport"}));
    // Sorting would put cncidr before reject, so this also proves that the order is kept.
    EXPECT_EQ(config.ruleProviders, (QList<QString>{"reject", "cncidr"}));
    EXPECT_EQ(config.subRules, (QList<QString>{"quic"}));
    // The map is filled from its own key alone. The types found under `proxies` are not copied
    // into it.
    EXPECT_TRUE(config.proxyTypeMap.isEmpty());

    // The profile is parsed a second time to get the original rule texts, which serve as the
    // expected values for the rebuilt ones.
    const QStringList lines = Json::parse(parsedProfile)["rules"].get<QStringList>();
    ASSERT_EQ(config.rules.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each rule is split into fields by the read and joined again by rawValue, so a lost
        // option, a moved comma or a wrong order shows up as a different text. The list index ties
        // each rule to its line, which also checks the order of the rules.
        EXPECT_EQ(RuleExt::rawValue(config.rules[i]), lines[i]);
        EXPECT_GT(config.rules[i].id, 0);
    }
    // Commas inside parentheses do not separate fields. Cutting this rule at each comma would give
    // six pieces instead of the three it has: AND, the bracketed condition and REJECT.
    EXPECT_EQ(config.rules[1].content, "((DOMAIN,a.com),(NETWORK,UDP))");
    // In `RULE-SET,cncidr,DIRECT,no-resolve` the second field names a rule provider and is stored
    // as such, and the trailing option becomes a flag.
    EXPECT_EQ(config.rules[3].ruleProvider, "cncidr");
    EXPECT_TRUE(config.rules[3].noResolve);
    // The last field of a SUB-RULE line names an entry of `sub-rules`, not a proxy or group, and
    // has a field of its own.
    EXPECT_EQ(config.rules[4].subRule, "quic");
    EXPECT_EQ(config.rules[6].ruleAction, RuleAction::MATCH);
    // MATCH has no condition, so its one argument is found both as content and as target. Code
    // that changes one of them has to keep this pairing in mind.
    EXPECT_EQ(config.rules[6].content, "🚀 Proxy");
    EXPECT_EQ(config.rules[6].ruleTarget, "🚀 Proxy");
}

// Reads the same Json twice. Generated ids identify a rule within one read and cannot be used to
// find the same rule in a later one, while an id written in the JSON is stable.
TEST(ClashConfigTest, EveryReadGivesNewIdsToRulesAndGroupsWithoutOne) {
    const Json json = Json::parse(parsedProfile);
    const ClashConfig a = ClashConfig::fromJson(json);
    const ClashConfig b = ClashConfig::fromJson(json);
    EXPECT_NE(a, b);
    for (qsizetype i = 0; i < a.rules.size(); ++i) {
        EXPECT_NE(a.rules[i].id, b.rules[i].id);
        // Giving the copy the other read's id leaves the remaining fields to be compared, which
        // proves that the id is the sole difference between the two rules.
        Rule sameId = b.rules[i];
        sameId.id = a.rules[i].id;
        EXPECT_EQ(sameId, a.rules[i]);
    }
    // Group 0 has no id in the profile and gets a new one on each read; group 1 carries its own
    // and keeps it.
    EXPECT_NE(a.proxyGroups[0].id, b.proxyGroups[0].id);
    EXPECT_EQ(a.proxyGroups[1].id, b.proxyGroups[1].id);
}

// No section is required. An absent key, a null and an empty object all give the same record as a
// default ClashConfig, without an error.
TEST(ClashConfigTest, EmptyAndNullSectionsReadEmpty) {
    EXPECT_EQ(ClashConfig::fromJson(Json::object()), ClashConfig{});
    EXPECT_EQ(ClashConfig::fromJson(Json::parse(
                  R"({"proxy-groups": null, "rules": null, "proxies": null,
                      "proxy-providers": null, "rule-providers": {}, "sub-rules": null,
                      "proxyTypeMap": null})")),
              ClashConfig{});
    // The map keeps the object's order, not the sorted one.
    const auto withMap = ClashConfig::fromJson(
        Json::parse(R"({"proxyTypeMap": {"HK 01": "Shadowsocks", "Auto": "url-test"}})"));
    // Sorted keys would start with Auto. The dump further down checks that the same order survives
    // writing.
    EXPECT_EQ(withMap.proxyTypeMap.keys(), (QList<QString>{"HK 01", "Auto"}));
    EXPECT_EQ(withMap.proxyTypeMap.value("Auto"), "url-test");
    EXPECT_EQ(withMap.toJson()["proxyTypeMap"].dump(),
              R"({"HK 01":"Shadowsocks","Auto":"url-test"})");
}

// A single bad entry makes fromJson throw, even when valid entries stand before it, so a caller
// never gets a partly filled configuration.
TEST(ClashConfigTest, OneBadEntryFailsTheWholeRead) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The expected text is the message, then ` @ `, then the path of the innermost value that
    // failed. List positions count from zero: in `["HK", ["JP"]]` the first entry is fine and the
    // nested list is reported at proxies[1].
    const QList<Case> cases = {
        // The enumeration's name is not the core's spelling.
        {R"({"proxy-groups": [{"name": "G", "type": "Selector"}]})",
         "`Selector` is not one of the supported values: select, url-test, fallback, "
         "load-balance, relay @ proxy-groups[0].type"},
        {R"({"proxy-groups": [{"name": "G"}]})",
         "A value must be provided. Supported values: select, url-test, fallback, "
         "load-balance, relay @ proxy-groups[0].type"},
        {R"({"proxy-groups": [{"type": "select"}]})",
         "a value must be provided @ proxy-groups[0].name"},
        {R"({"proxy-groups": [{"name": "G", "type": "select", "proxies": "HK"}]})",
         "expected an array, found a text @ proxy-groups[0].proxies"},
        // Values the core does not take in the other form either.
        {R"({"proxy-groups": [{"name": "G", "type": "select", "lazy": "yes"}]})",
         "expected a boolean, found a text @ proxy-groups[0].lazy"},
        {R"({"proxy-groups": [{"name": "G", "type": "select", "interval": "5m"}]})",
         "expected a number, found a text @ proxy-groups[0].interval"},
        // Other bases than ten, which a decimal reading would get wrong.
        {R"({"proxy-groups": [{"name": "G", "type": "select", "interval": "0300"}]})",
         "expected a number, found a text @ proxy-groups[0].interval"},
        {R"({"proxy-groups": [{"name": "G", "type": "select", "timeout": "0x10"}]})",
         "expected a number, found a text @ proxy-groups[0].timeout"},
        {R"({"proxy-groups": [{"name": "G", "type": "select", "timeout": "99999999999999999999"}]})",
         "\"99999999999999999999\" is out of range for an integer @ proxy-groups[0].timeout"},
        {R"({"proxy-groups": [{"name": "G", "type": "select", "expected-status": true}]})",
         "expected a text, found a boolean @ proxy-groups[0].expected-status"},
        {R"({"proxy-groups": [{"name": "G", "type": "select", "expected-status": 2.5}]})",
         "expected a text, found a number @ proxy-groups[0].expected-status"},
        // The wrong shape stays an error.
        {R"({"proxy-groups": [{"name": "G", "type": "select", "interval": {"s": 300}}]})",
         "expected a number, found an object @ proxy-groups[0].interval"},
        {R"({"proxy-groups": [{"name": "G", "type": "select", "use": {"airport": 1}}]})",
         "expected an array, found an object @ proxy-groups[0].use"},
        {R"({"proxy-groups": [{"name": "G", "type": "select", "proxies": ["HK", ["JP"]]}]})",
         "expected a text, found an array @ proxy-groups[0].proxies[1]"},
        {R"({"proxies": [{"name": {"HK": 1}, "type": "ss"}]})",
         "expected a text, found an object @ proxies[0].name"},
        {R"({"proxies": [{"name": "HK"}]})", "a value must be provided @ proxies[0].type"},
        {R"({"rules": ["GEOIP,CN,DIRECT", "MATCH"]})", "Invalid rule: MATCH @ rules[1]"},
        {R"({"rules": ["GEOIP,CN,DIRECT", 3]})", "expected a text, found a number @ rules[1]"},
        {R"({"rules": "MATCH,DIRECT"})", "expected an array, found a text @ rules"},
        {R"({"proxy-providers": ["a"]})", "expected an object, found an array @ proxy-providers"},
        {R"({"proxyTypeMap": {"HK": 1}})", "expected a text, found a number @ proxyTypeMap.HK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            // Has to throw. The failure after it is reached only when the fragment was read
            // without complaint, and it is recorded without ending the loop, so the remaining
            // cases still run.
            ClashConfig::fromJson(Json::parse(c.json));
            ADD_FAILURE() << "read";
        } catch (const JsonReadError& error) {
            EXPECT_EQ(error.message() + " @ " + error.path(), QString::fromUtf8(c.error));
        }
    }
}

// Real profiles write some values in the other form that the core takes as well: a status code or
// a node name as a bare number, an interval in quotes.
TEST(ClashConfigTest, ReadsValuesInEitherFormTheCoreTakes) {
    // One key to set on a minimal group, the value to give it, and the change this makes to the
    // expected record.
    struct Case {
        const char* key;
        Json value;
        std::function<void(ProxyGroup&)> expected;
    };
    // Conversion works both ways. Numbers become text with all their digits, up to
    // 18446744073709551615, the largest unsigned 64-bit value. Quoted decimals become integers
    // with an optional sign, so `+5` gives 5, and 3.7 is cut to 3. Switches take 1 and 0 as well
    // as the words, with `T` and `TRUE` also accepted.
    const QList<Case> cases = {
        {"expected-status", 204, [](ProxyGroup& g) { g.expectedStatus = "204"; }},
        {"expected-status", "200/302", [](ProxyGroup& g) { g.expectedStatus = "200/302"; }},
        {"name", 2024, [](ProxyGroup& g) { g.name = "2024"; }},
        {"url", -1, [](ProxyGroup& g) { g.url = "-1"; }},
        {"filter", 18446744073709551615ULL,
         [](ProxyGroup& g) { g.filter = "18446744073709551615"; }},
        {"interval", "300", [](ProxyGroup& g) { g.interval = 300; }},
        {"interval", 300, [](ProxyGroup& g) { g.interval = 300; }},
        {"timeout", "-5", [](ProxyGroup& g) { g.timeout = -5; }},
        {"timeout", "+5", [](ProxyGroup& g) { g.timeout = 5; }},
        {"max-failed-times", "0", [](ProxyGroup& g) { g.maxFailedTimes = 0; }},
        {"max-failed-times", 3.7, [](ProxyGroup& g) { g.maxFailedTimes = 3; }},
        {"lazy", "false", [](ProxyGroup& g) { g.lazy = false; }},
        {"lazy", "T", [](ProxyGroup& g) { g.lazy = true; }},
        {"hidden", 1, [](ProxyGroup& g) { g.hidden = true; }},
        {"include-all", 0, [](ProxyGroup& g) { g.includeAll = false; }},
        {"disable-udp", "TRUE", [](ProxyGroup& g) { g.disableUDP = true; }},
        {"proxies", Json::array({1234, "DIRECT"}),
         [](ProxyGroup& g) {
             // List entries are converted one by one, so a bare number may stand next to a text.
             g.proxies = QList<QString>{"1234", "DIRECT"};
         }},
        {"use", Json::array({7}), [](ProxyGroup& g) { g.use = QList<QString>{"7"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ": " + c.value.dump());
        // The fixed id keeps the reader from generating one, which would make the comparison below
        // fail.
        Json group = {{"name", "G"}, {"type", "select"}, {"id", 5}};
        // Adds the key under test or, in the case for `name`, replaces the `G` set above.
        group[c.key] = c.value;
        ProxyGroup expected;
        expected.id = 5;
        expected.name = "G";
        c.expected(expected);
        const ClashConfig config = ClashConfig::fromJson(Json{{"proxy-groups", {group}}});
        // value(0) gives a default group when the list is empty, so a lost group fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(config.proxyGroups.value(0), expected);
    }

    const ClashConfig config = ClashConfig::fromJson(Json::parse(
        R"({"proxies": [{"name": 1234, "type": "ss"}, {"name": "G", "type": "Selector", "now": 1234}]})"));
    // The type of a proxy is kept as plain text, so `Selector` is accepted here although a proxy
    // group refuses that spelling.
    EXPECT_EQ(config.proxies,
              (QList<Proxy>{{"1234", "ss", std::nullopt}, {"G", "Selector", "1234"}}));
}

// toJson is not the inverse of fromJson for a whole ClashConfig, so its output must not be stored
// with the aim of reading it again.
TEST(ClashConfigTest, WritesRulesAsObjectsThatDoNotReadBack) {
    const ClashConfig config = ClashConfig::fromJson(Json::parse(R"({"rules": ["MATCH,DIRECT"],
            "proxy-providers": {"b": {}, "a": {}}, "proxies": [{"name": "HK", "type": "ss"}]})"));
    const Json json = config.toJson();
    EXPECT_EQ(json["rules"][0]["ruleAction"], "MATCH");
    // The profile holds providers as an object keyed by name; writing gives just the names, as an
    // array in their original order.
    EXPECT_EQ(json["proxy-providers"].dump(), R"(["b","a"])");
    EXPECT_EQ(json["proxies"].dump(), R"([{"name":"HK","type":"ss","now":null}])");
    // Gathers the keys in iteration order, so the comparison checks the order of the sections as
    // well as their presence.
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"proxy-groups", "rules", "proxies", "proxy-providers",
                                              "rule-providers", "sub-rules", "proxyTypeMap"}));
    // Two sections now have a shape the reader refuses: rules are objects where it wants texts,
    // and proxy-providers is an array where it wants an object.
    EXPECT_THROW(ClashConfig::fromJson(json), JsonReadError);
}

// A single group, unlike the whole configuration, survives writing and reading. Unset fields are
// written as null and come back as nullopt, while the false of includeAll stays a false.
TEST(ProxyGroupTest, WritesEveryKeyAndReadsBackEqual) {
    ProxyGroup group;
    group.profileId = 7;
    group.id = 1234567890123456789;
    group.name = "Balance";
    group.type = GroupType::LoadBalance;
    group.proxies = QList<QString>{"HK 01"};
    group.disableUDP = true;
    group.maxFailedTimes = 3;
    group.includeAll = false;
    group.order = "a0";
    const Json json = group.toJson();
    EXPECT_EQ(json.dump(),
              R"({"profileId":7,"id":1234567890123456789,"name":"Balance","type":"load-balance",)"
              R"("proxies":["HK 01"],"use":null,"interval":null,"lazy":null,"disable-udp":true,)"
              R"("url":null,"timeout":null,"max-failed-times":3,"filter":null,)"
              R"("exclude-filter":null,"exclude-type":null,"expected-status":null,)"
              R"("include-all":false,"include-all-proxies":null,"include-all-providers":null,)"
              R"("hidden":null,"icon":null,"order":"a0"})");
    EXPECT_EQ(ProxyGroup::fromJson(json), group);

    // The id is left at its default of 0 and has to come back as 0. A new id is made for a group
    // without one, not for a group whose id is zero.
    ProxyGroup relay;
    relay.name = "Chain";
    relay.type = GroupType::Relay;
    EXPECT_EQ(ProxyGroup::fromJson(relay.toJson()), relay);
}

// Targets are gathered in a fixed order: the built-in DIRECT and REJECT, then the proxies, then
// the groups. A name already in the list is skipped.
TEST(CustomOverwriteDateTest, RuleTargetsListEachNameOnceAtItsFirstPlace) {
    const QList<Proxy> proxies = {{"HK 01", "Shadowsocks", std::nullopt},
                                  {"JP 02", "Vmess", std::nullopt},
                                  {"DIRECT", "Direct", std::nullopt}};
    ProxyGroup auto_;
    auto_.name = "Auto";
    // Shares its name with a proxy, to provoke a duplicate across the two lists.
    ProxyGroup shadow;
    shadow.name = "HK 01";
    const CustomOverwriteDate date =
        CustomOverwriteDate::create(proxies, {auto_, shadow}, {"b", "a", "b"}, {"quic"});
    // The proxies add HK 01 and JP 02, but not DIRECT, which is already there. Of the groups Auto
    // is added and HK 01 is skipped, which leaves five names.
    EXPECT_EQ(date.ruleTargets, (QList<QString>{"DIRECT", "REJECT", "HK 01", "JP 02", "Auto"}));
    EXPECT_EQ(date.proxyProviders, (QSet<QString>{"a", "b"}));
    EXPECT_EQ(date.subRules, (QSet<QString>{"quic"}));
    // Only the names are merged. Both group records stay, including the one whose name is taken by
    // a proxy.
    EXPECT_EQ(date.proxyGroups.size(), 2);
    EXPECT_EQ(date.proxies, proxies);

    // The two built-in targets are offered even when there are no proxies or groups.
    EXPECT_EQ(CustomOverwriteDate::ruleTargetsOf({}, {}), (QList<QString>{"DIRECT", "REJECT"}));
}

}  // namespace
}  // namespace ostrune
