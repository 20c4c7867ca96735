/*
 * Checks what injectLanes adds to a core config for each enabled lane: a proxy group, rule
 * providers, rules ahead of the profile's own, and a sniffer when TUN is on. The fixture holds the
 * config, proxies, rules and exits, and inject() changes them in place, so a second call works on
 * the result of the first. Tests that loop over cases reset the parts they look at. Log lines are
 * caught through the process-wide printer.
 */
#include "builder/lane_injection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <nlohmann/json.hpp>
#include <regex>

#include "common/common_print.h"

using namespace ostrune;
using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;

namespace {

// A null target leaves the lane without one. The extra domains matter only to the test of the
// direct lane.
ProxyLane lane(LaneScene scene, const char* target, QList<QString> extraDomains = {}) {
    ProxyLane lane;
    lane.scene = scene;
    lane.enable = true;
    if (target) {
        BeginnerProxyTarget node;
        node.groupName = QStringLiteral("Proxy");
        node.proxyName = QString::fromUtf8(target);
        lane.target = node;
    }
    lane.extraDomains = std::move(extraDomains);
    return lane;
}

class LaneInjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        commonPrint().setConsole([this](const QString& line) { console.append(line); });
    }
    // The printer outlives the test and its callback holds this, so the callback has to be removed
    // before the fixture goes away.
    void TearDown() override { commonPrint().setConsole({}); }

    void inject(const QList<ProxyLane>& lanes, bool tun = false) {
        injectLanes(config, &proxies, rules, tun, QStringLiteral("/p"), 9, lanes, exits);
    }

    // Only the first entry can be used. The others have an empty name, no map or no name at all,
    // so every test also shows that such entries are passed over.
    Json proxies = Json::parse(R"([{"name": "HK 01", "type": "ss"}, {"name": ""}, "not a map",
                                   {"type": "ss"}])");
    Json config = Json::parse(R"({
        "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["HK 01"]}]
    })");
    Json rules = Json::array({"MATCH,Proxy"});
    QMap<LaneScene, QString> exits;
    QStringList console;
};

// One lane is enabled but has no target, the other has a target but is disabled. TUN is on, and
// still no sniffer is added, because no lane qualifies.
TEST_F(LaneInjectionTest, NothingQualifiesLeavesEverythingAsItWas) {
    ProxyLane off = lane(LaneScene::streaming, "HK 01");
    off.enable = false;
    const Json before = config;
    inject({lane(LaneScene::ai, nullptr), off}, /*tun=*/true);
    EXPECT_EQ(config, before);
    EXPECT_EQ(rules, Json::array({"MATCH,Proxy"}));
    EXPECT_TRUE(exits.isEmpty());
}

// A name found among the proxies, the groups or the built-in targets is listed directly, with
// DIRECT after it unless it is DIRECT itself. An unknown name is looked for in the providers
// through a filter, and without providers only DIRECT is left. An empty provider map counts as
// none.
TEST_F(LaneInjectionTest, GroupMembersFollowWhereTheTargetLives) {
    struct Case {
        const char* target;
        Json providers;  // null: none
        Json members;    // the group without name and type
    };
    const Case cases[] = {
        {"HK 01", nullptr, {{"proxies", {"HK 01", "DIRECT"}}}},
        {"Proxy", nullptr, {{"proxies", {"Proxy", "DIRECT"}}}},
        {"DIRECT", nullptr, {{"proxies", {"DIRECT"}}}},
        {"REJECT", nullptr, {{"proxies", {"REJECT", "DIRECT"}}}},
        {"HK 01", {{"a", Json::object()}}, {{"proxies", {"HK 01", "DIRECT"}}}},
        {"Gone",
         {{"a", Json::object()}, {"b", Json::object()}},
         {{"use", {"a", "b"}}, {"filter", "^Gone$"}}},
        {"Gone", Json::object(), {{"proxies", {"DIRECT"}}}},
        {"Gone", nullptr, {{"proxies", {"DIRECT"}}}},
    };
    const Json initial = config;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " with providers " + c.providers.dump());
        // Starting again from the same config keeps the new group at index 1 with its plain name.
        // The rules are not reset and keep growing, but nothing here looks at them.
        config = initial;
        if (!c.providers.is_null())
            config["proxy-providers"] = c.providers;
        exits.clear();
        inject({lane(LaneScene::ai, c.target)});
        Json expected = {{"name", "Ostrune-AI"}, {"type", "select"}};
        expected.update(c.members);
        ASSERT_EQ(config["proxy-groups"].size(), 2u);
        EXPECT_EQ(config["proxy-groups"][1], expected);
        EXPECT_EQ(exits.value(LaneScene::ai), QStringLiteral("Ostrune-AI"));
    }
}

TEST_F(LaneInjectionTest, FallbackToDirectLogsTheGroupWithoutItsCounter) {
    // The profile already uses the plain name, so the new group becomes "Ostrune-AI (2)" while the
    // log line keeps the name without the number.
    config["proxy-groups"].push_back({{"name", "Ostrune-AI"}, {"type", "select"}});
    inject({lane(LaneScene::ai, "Gone")});
    EXPECT_EQ(config["proxy-groups"].back()["name"], "Ostrune-AI (2)");
    EXPECT_EQ(config["proxy-groups"].back()["proxies"], Json::array({"DIRECT"}));
    EXPECT_THAT(console, ElementsAre(QStringLiteral(
                             "[APP] [lane] 专线节点 \"Gone\" 不在当前配置(换订阅/改名/下线?)，"
                             "Ostrune-AI 组降级直连")));
}

TEST_F(LaneInjectionTest, ProviderFilterMatchesOnlyTheExactName) {
    // The filter is a regular expression, so the characters with a special meaning in this name
    // must be escaped and the whole name anchored. With a bare dot, "01Ax" would match as well.
    const char* name = "香港 (HK) 01.x+[v2]|^$";
    config["proxy-providers"] = {{"airport", Json::object()}};
    inject({lane(LaneScene::ai, name)});
    const std::string filter = config["proxy-groups"].back()["filter"];
    EXPECT_EQ(filter, "^香港 \\(HK\\) 01\\.x\\+\\[v2\\]\\|\\^\\$$");
    const std::regex pattern(filter);
    EXPECT_TRUE(std::regex_match(std::string(name), pattern));
    EXPECT_FALSE(std::regex_match(std::string("香港 (HK) 01Ax+[v2]|^$"), pattern));
    EXPECT_FALSE(std::regex_match(std::string("香港 HK 01.xx[v2]"), pattern));
}

TEST_F(LaneInjectionTest, NamesTakenByTheProfileOrEarlierLanesGetCounters) {
    // The profile holds the plain name and number 2, so the two AI lanes get 3 and 4. For
    // streaming it is a proxy that has the name, which shows that groups and proxies share one set
    // of names. Rule providers are counted separately, with a hyphen: the plain name and -2 are
    // taken, so -3 and -4 follow.
    config["proxy-groups"].push_back({{"name", "Ostrune-AI"}});
    config["proxy-groups"].push_back({{"name", "Ostrune-AI (2)"}});
    proxies.push_back({{"name", "Ostrune-Streaming"}});
    config["rule-providers"] = {{"ostrune-AI-aicn", Json::object()},
                                {"ostrune-AI-aicn-2", Json::object()}};
    inject({lane(LaneScene::ai, "HK 01"), lane(LaneScene::ai, "HK 01"),
            lane(LaneScene::streaming, "HK 01")});
    std::vector<std::string> groups;
    for (const Json& g : config["proxy-groups"])
        groups.push_back(g["name"]);
    EXPECT_THAT(groups, ElementsAre("Proxy", "Ostrune-AI", "Ostrune-AI (2)", "Ostrune-AI (3)",
                                    "Ostrune-AI (4)", "Ostrune-Streaming (2)"));
    EXPECT_EQ(rules[0], "RULE-SET,ostrune-AI-aicn-3,Ostrune-AI (3)");
    EXPECT_EQ(rules[1], "RULE-SET,ostrune-AI-aicn-4,Ostrune-AI (4)");
    EXPECT_EQ(rules[2], "RULE-SET,ostrune-Streaming-netflix,Ostrune-Streaming (2)");
    // There is one exit per scene, so the later of two lanes for the same scene wins.
    EXPECT_EQ(exits.value(LaneScene::ai), QStringLiteral("Ostrune-AI (4)"));
}

TEST_F(LaneInjectionTest, DirectLaneNeedsNoTargetAndAddsNoGroup) {
    // The domains are trimmed and blank ones dropped. Their rules come before the rule set, and
    // all of them before MATCH, which would otherwise catch every connection first.
    inject({lane(LaneScene::direct, nullptr, {"  bank.example ", "", "   ", "pay.example"})},
           /*tun=*/true);
    EXPECT_EQ(exits, (QMap<LaneScene, QString>{{LaneScene::direct, QStringLiteral("DIRECT")}}));
    EXPECT_EQ(config["proxy-groups"].size(), 1u);
    EXPECT_EQ(rules,
              Json::array({"DOMAIN-SUFFIX,bank.example,DIRECT", "DOMAIN-SUFFIX,pay.example,DIRECT",
                           "RULE-SET,ostrune-Direct-cn,DIRECT", "MATCH,Proxy"}));
    // The start of the path is made of the folder "/p" and the profile id 9 that inject() passes.
    EXPECT_EQ(config["rule-providers"]["ostrune-Direct-cn"]["path"],
              "/p/providers/9/rules/cdce28c119f6e2a5895920996f5dae06");
    EXPECT_TRUE(config["sniffer"]["enable"].get<bool>());
}

// A sniffer that the profile has enabled is kept as it is. One that is disabled or is not a map is
// replaced as a whole, so force-dns-mapping is gone afterwards.
TEST_F(LaneInjectionTest, SnifferOnlyWithTunAndOnlyWhenTheProfileHasNoneEnabled) {
    const Json enabled = {{"enable", true}, {"sniff", {{"TLS", {{"ports", {"443"}}}}}}};
    const Json kDefault = Json::parse(R"({"enable": true, "parse-pure-ip": true, "sniff": {
        "TLS": {"ports": ["443", "8443"]}, "QUIC": {"ports": ["443"]},
        "HTTP": {"ports": ["80", "8080"]}}})");
    struct Case {
        bool tun;
        Json sniffer;  // null: absent
        Json expected;
    };
    const Case cases[] = {
        {false, nullptr, nullptr},
        {true, nullptr, kDefault},
        {true, enabled, enabled},
        {true, {{"enable", false}, {"force-dns-mapping", true}}, kDefault},
        {true, "on", kDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sniffer.dump() + (c.tun ? " with TUN" : " without TUN"));
        // The case before may have left a sniffer in the config, and it would now pass for the
        // profile's own.
        config.erase("sniffer");
        if (!c.sniffer.is_null())
            config["sniffer"] = c.sniffer;
        inject({lane(LaneScene::ai, "HK 01")}, c.tun);
        if (c.expected.is_null())
            EXPECT_FALSE(config.contains("sniffer"));
        else
            EXPECT_EQ(config["sniffer"], c.expected);
    }
}

TEST_F(LaneInjectionTest, SectionsOfTheWrongShapeFailTheBuild) {
    const std::pair<const char*, Json> cases[] = {
        {"rule-providers", Json::array()},
        {"proxy-groups", Json::object()},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        // Each case damages a copy, so only one section at a time has the wrong shape.
        Json broken = config;
        broken[key] = value;
        EXPECT_THROW(injectLanes(broken, &proxies, rules, false, "/p", 9,
                                 {lane(LaneScene::ai, "HK 01")}, exits),
                     std::runtime_error);
    }
    // The proxies come in through their own pointer, so their shape is checked apart from the
    // config's.
    const Json notAList = "HK 01";
    EXPECT_THROW(injectLanes(config, &notAList, rules, false, "/p", 9,
                             {lane(LaneScene::ai, "HK 01")}, exits),
                 std::runtime_error);
}

}  // namespace
