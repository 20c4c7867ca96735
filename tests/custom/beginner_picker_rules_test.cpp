// The rules of the beginner sheets without a window: which names and types are nodes, which
// delays stay, the groups, rows and counts of the picker's tabs, the order of the lane node
// sheet, other profiles' groups from a configuration map, their delays, and the advice texts.
#include <gtest/gtest.h>

#include <QStringList>

#include "custom/beginner/beginner_failover_tests.h"
#include "custom/beginner/picker_rules.h"
#include "custom/beginner/profile_groups.h"
#include "custom/beginner/smart_proxy_advice.h"
#include "models/record_json.h"
#include "providers/runtime.h"
#include "rx/container.h"

namespace ostrune::test {
namespace {

using namespace ostrune::beginner;

// Builds a group whose members all have the type Shadowsocks, so a test that needs another member
// type or a selected member sets it on the result. An omitted `hidden` or `testUrl` stays unset,
// which is different from false or an empty string.
Group pickerGroup(const QString& name, const QStringList& members,
                  GroupType type = GroupType::Selector, std::optional<bool> hidden = {},
                  std::optional<QString> testUrl = {}) {
    Group g;
    g.name = name;
    g.type = type;
    g.hidden = hidden;
    g.testUrl = testUrl;
    for (const QString& m : members)
        g.all.append(Proxy{m, QStringLiteral("Shadowsocks"), std::nullopt});
    return g;
}

QStringList names(const QList<Group>& groups) {
    QStringList out;
    for (const Group& g : groups)
        out << g.name;
    return out;
}

// Each row states the two name rules and the visibility separately, so a hidden row shows what hid
// it. "香港 01" of type URLTest matches neither name rule, which leaves its type as the reason.
TEST(BeginnerSheetsRules, VisibilityOfNamesAndTypes) {
    struct Case {
        QString name;
        QString type;
        bool automation;
        bool metadata;
        bool visible;
    };
    // The name rules ignore case and surrounding spaces and find their words inside longer names:
    // "  AUTO SELECT - 香港 " and "HK url-test 01" both count as automation. "autoselect" written as
    // one word does not, and stays visible. An empty or blank name counts as metadata. Types are
    // matched without regard to case too, as "loadbalance" shows, while Selector stays visible and
    // Relay does not. Markup and a line break in a name do not hide a node.
    const QList<Case> cases = {
        {"自动选择", "Shadowsocks", true, false, false},
        {"  AUTO SELECT - 香港 ", "Shadowsocks", true, false, false},
        {"Auto", "Shadowsocks", true, false, false},
        {"HK url-test 01", "Shadowsocks", true, false, false},
        {"autoselect", "Shadowsocks", false, false, true},
        {"剩余流量：120 GB", "Shadowsocks", false, true, false},
        {"EXPIRE DATE: 2027-01-01", "Shadowsocks", false, true, false},
        {"官网 example", "Shadowsocks", false, true, false},
        {"", "Shadowsocks", false, true, false},
        {"   ", "Shadowsocks", false, true, false},
        {"香港 01", "URLTest", false, false, false},
        {"香港 02", "loadbalance", false, false, false},
        {"香港 03", "Selector", false, false, true},
        {"香港 04", "Relay", false, false, false},
        {"<b>JP</b>\n01", "Trojan", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.type.toStdString());
        EXPECT_EQ(isSubscriptionAutomationGroupName(c.name), c.automation);
        EXPECT_EQ(isSubscriptionMetadataProxyName(c.name), c.metadata);
        EXPECT_EQ(isBeginnerProxyVisible(Proxy{c.name, c.type, std::nullopt}), c.visible);
    }
}

TEST(BeginnerSheetsRules, DelayRuleAndRank) {
    // No result and 0 both keep a node, since neither says that it failed. A negative value drops
    // it, and the upper limit is inclusive: 500 stays, 501 goes.
    const QList<std::pair<std::optional<qint64>, bool>> keeps = {
        {std::nullopt, true}, {0, true}, {-1, false}, {1, true}, {500, true}, {501, false}};
    for (const auto& [delay, kept] : keeps)
        EXPECT_EQ(keepsByDelay(delay), kept) << delay.value_or(-999);
    // A lower rank is better. A measured 500 ms ranks before 0, and 0 before no result at all, so
    // a plain numeric comparison that puts 0 first would break this order.
    EXPECT_GT(delayRank(std::nullopt), delayRank(0));
    EXPECT_GT(delayRank(0), delayRank(500));
}

// The first pass wants visible, non-empty selector groups without an automation name. If one such
// group exists, the automatic ones are left out; otherwise they are taken instead of showing an
// empty picker. Hidden and empty groups are dropped in both passes.
TEST(BeginnerSheetsRules, PickerGroupsTakeTheSecondPassOnlyWhenTheFirstKeepsNothing) {
    const Group hidden = pickerGroup("Hidden", {"a"}, GroupType::Selector, true);
    const Group empty = pickerGroup("Empty", {});
    const Group auto1 = pickerGroup("Auto Select", {"a"});
    const Group urltest = pickerGroup("Fast", {"a"}, GroupType::URLTest);
    const Group fallback = pickerGroup("Backup", {"a"}, GroupType::Fallback);
    const Group manual = pickerGroup("节点选择", {"a"});
    // "节点选择" satisfies the first pass, so "Auto Select" (by its name) and "Fast" (by its type) are
    // left out although they have members.
    EXPECT_EQ(names(manualGroupsForBeginnerPicker({hidden, auto1, empty, manual, urltest})),
              QStringList{"节点选择"});
    EXPECT_EQ(names(manualGroupsForBeginnerPicker({hidden, auto1, empty, urltest, fallback})),
              (QStringList{"Auto Select", "Fast", "Backup"}));
    // The second pass does not bring back hidden or empty groups, so callers must be prepared for
    // an empty list.
    EXPECT_TRUE(manualGroupsForBeginnerPicker({hidden, empty}).isEmpty());
}

TEST(BeginnerSheetsRules, SectionsCountsAndTargetsOfTheManualTab) {
    const QList<Group> groups = {
        pickerGroup("香港", {"HK 01", "HK 02", "剩余流量 3GB", "HK 03"}),
        pickerGroup("日本", {"JP 01"}),
    };
    // The metadata entry "剩余流量 3GB" has no delay here, and a missing delay alone would keep it.
    // Its absence from the sections therefore comes from the name rule and not from the delay
    // rule.
    const QMap<QString, std::optional<qint64>> delays = {
        {"HK 01", 0}, {"HK 02", -1}, {"HK 03", 501}, {"JP 01", 501}};
    const ManualSections s = manualSectionsForGroups(
        groups, [&](const Group&, const Proxy& p) { return delays.value(p.name, std::nullopt); });
    // Only 香港 keeps a row; the group of the timed-out node gives no section.
    ASSERT_EQ(s.sections.size(), 1);
    EXPECT_EQ(s.sections[0].group.name, "香港");
    ASSERT_EQ(s.sections[0].items.size(), 1);
    EXPECT_EQ(s.sections[0].items[0].node.name, "HK 01");
    EXPECT_EQ(s.sections[0].items[0].delay, 0);
    // `shown` counts the rows left after the delay rule, while `total` counts the nodes before it
    // but after the name rule: HK 01, HK 02, HK 03 and JP 01 make 4, without the metadata entry.
    // Of these, -1 and the two 501 values drop out, which leaves 1.
    EXPECT_EQ(s.shown, 1);
    EXPECT_EQ(s.total, 4);

    // The test takes failed nodes too, never the metadata.
    const QList<BeginnerProxyTarget> targets = manualTargetsForGroups(groups, 7);
    QStringList tested;
    for (const BeginnerProxyTarget& t : targets) {
        EXPECT_EQ(t.profileId, 7);
        // These targets carry the profile id passed in but no country, even for names such as "HK
        // 01" from which one could be read.
        EXPECT_FALSE(t.countryCode);
        tested << t.proxyName;
    }
    // The order is that of the groups and then of their members. The delays play no part here,
    // since a node that failed once has to be testable again.
    EXPECT_EQ(tested, (QStringList{"HK 01", "HK 02", "HK 03", "JP 01"}));
}

TEST(BeginnerSheetsRules, DelayLookupFollowsDelayProvidersRule) {
    // "Auto" selects "JP 01" and has its own URL; "Pick" has none, so the caller's or the
    // setting's URL applies.
    Group autoGroup = pickerGroup("Auto", {"JP 01", "JP 02"}, GroupType::URLTest, {},
                                  QStringLiteral("http://own/"));
    // "Auto" resolves to its selected member before the table is read. The same selection is also
    // given in the map passed to the lookup, so the two sources agree.
    autoGroup.now = "JP 01";
    const Group pick = pickerGroup("Pick", {"Auto", "HK 01"});
    const DelayMap table = {{"http://own/", {{"JP 01", 90}}},
                            {"http://group/", {{"HK 01", 120}}},
                            {"http://setting/", {{"HK 01", 300}, {"JP 01", 700}}}};
    // The setting's URL is padded with spaces while the table key is not, so the 300 below is
    // found only if the lookup trims the URL.
    const DelayLookup lookup({autoGroup, pick}, {{"Auto", "JP 01"}}, table, " http://setting/ ");
    EXPECT_EQ(lookup.delayOf("Auto", std::nullopt), 90);
    // Without a URL from the caller the setting's table answers with 300; with one, the caller's
    // table answers with 120. A node in neither table gives no value instead of 0, which the delay
    // rules treat as a separate case.
    EXPECT_EQ(lookup.delayOf("HK 01", std::nullopt), 300);
    EXPECT_EQ(lookup.delayOf("HK 01", QStringLiteral("http://group/")), 120);
    EXPECT_EQ(lookup.delayOf("HK 02", std::nullopt), std::nullopt);
}

TEST(BeginnerSheetsRules, ChoosingAndSelectingARow) {
    BeginnerProxyTarget current{.groupName = "香港",
                                .proxyName = "HK 01",
                                .type = BeginnerProxyTargetType::autoCountry,
                                .countryCode = "HK",
                                .profileId = std::nullopt,
                                .failoverTargets = {}};
    // One backup is added so that the later comparison of the backup lists is not between two
    // empty lists.
    current.failoverTargets.append(
        BeginnerProxyTarget{.groupName = "G", .proxyName = "B", .profileId = 3});
    // The old target differs in type, country and profile, so the checks show that these come from
    // the new choice and not from `current`. Only the backups are carried over.
    const BeginnerProxyTarget chosen = manualChoice("日本", "Tokyo 01", 4, current);
    EXPECT_EQ(chosen.type, BeginnerProxyTargetType::manual);
    EXPECT_EQ(chosen.countryCode, "JP");
    EXPECT_EQ(chosen.profileId, 4);
    // The user's backups survive a new main node.
    EXPECT_EQ(chosen.failoverTargets, current.failoverTargets);
    // When neither the group name nor the node name reveals a country, the code stays unset. A
    // missing current target is accepted as well.
    EXPECT_EQ(manualChoice("节点", "xyz", std::nullopt, std::nullopt).countryCode, std::nullopt);

    // A target without a profile id stands for the current profile. With current profile 1, such a
    // target selects the row in profile 1 and not the row of the same name in profile 2. A target
    // with id 2 selects only the row in profile 2, even while profile 1 is current.
    struct Case {
        std::optional<qint64> targetProfile;
        std::optional<qint64> currentProfile;
        std::optional<qint64> p;
        QString node;
        bool selected;
    };
    const QList<Case> cases = {{std::nullopt, 1, 1, "HK 01", true},
                               {std::nullopt, 1, 2, "HK 01", false},
                               {2, 1, 2, "HK 01", true},
                               {2, 1, 1, "HK 01", false},
                               {std::nullopt, 1, 1, "HK 02", false}};
    for (const Case& c : cases) {
        // The copy keeps group "香港", node "HK 01" and the type `autoCountry`, so only the profile
        // and the row's node vary. The matching rows also show that a row can be selected while
        // the target is locked to a country.
        BeginnerProxyTarget t = current;
        t.profileId = c.targetProfile;
        EXPECT_EQ(isManualRowSelected(t, c.currentProfile, c.p, "香港", c.node), c.selected)
            << c.targetProfile.value_or(-1) << " " << c.p.value_or(-1) << " "
            << c.node.toStdString();
    }
    // With no target stored, no row is selected.
    EXPECT_FALSE(isManualRowSelected(std::nullopt, 1, 1, "香港", "HK 01"));
}

TEST(BeginnerSheetsRules, AutomaticTabEntries) {
    Group mixed = pickerGroup("日本", {"JP A", "JP B", "JP C", "Tokyo 9", "剩余流量"});
    Group hk = pickerGroup("Proxy", {"DIRECT", "HK 1", "HK 2", "Cloud X"});
    // DIRECT gets an empty type, the same form that the configuration parser gives a member not
    // defined in the map.
    hk.all[0].type = QString();
    // "JP A", "Cloud X" and "剩余流量" are left out on purpose, so that `delayOf` returns no value for
    // them. HK 1 and HK 2 share 40 ms to create a tie.
    const QMap<QString, std::optional<qint64>> delays = {
        {"JP B", 0}, {"JP C", 300}, {"Tokyo 9", -1}, {"DIRECT", 1}, {"HK 1", 40}, {"HK 2", 40}};
    const auto delayOf = [&](const Group&, const Proxy& p) {
        return delays.value(p.name, std::nullopt);
    };
    const QList<CountryEntry> entries = autoCountryEntries({hk, mixed}, "5", delayOf);
    ASSERT_EQ(entries.size(), 2);
    // Sorted by code; absent, 0 and 300 keep the 300 ms node and count 3 (the failed one goes;
    // "剩余流量" is counted as the group is 日本 — the automatic tab applies no visibility).
    EXPECT_EQ(entries[0].candidate.countryCode, "HK");
    // DIRECT is measured fastest but is no node: the next one, the earlier on a tie.
    EXPECT_EQ(entries[0].candidate.proxyName, "HK 1");
    // HK 1 and HK 2 are counted. DIRECT and "Cloud X" are not, as neither their names nor the
    // group name "Proxy" gives a country.
    EXPECT_EQ(entries[0].count, 2);
    EXPECT_EQ(entries[0].candidate.profileId, "5");
    EXPECT_EQ(entries[1].candidate.countryCode, "JP");
    EXPECT_EQ(entries[1].candidate.proxyName, "JP C");
    EXPECT_EQ(entries[1].delay, 300);
    // The group name supplies the country where the node name has none: JP A, JP B, JP C and
    // "剩余流量" make 4. Tokyo 9 failed with -1 and is not counted.
    EXPECT_EQ(entries[1].count, 4);

    // The same rule without the failed and the metadata entry: JP C comes last in the list but is
    // the only one with a measured delay above 0, so it is chosen over the missing value and the
    // 0. All three still count.
    const QList<CountryEntry> three =
        autoCountryEntries({pickerGroup("日本", {"JP A", "JP B", "JP C"})}, "", delayOf);
    ASSERT_EQ(three.size(), 1);
    EXPECT_EQ(three[0].candidate.proxyName, "JP C");
    EXPECT_EQ(three[0].count, 3);
}

TEST(BeginnerSheetsRules, LockingACountryMovesANodeOfAnotherCountry) {
    BeginnerProxyTarget backup{.groupName = "G", .proxyName = "B", .profileId = 3};
    const CountryEntry jp{SmartProxyCandidate{"1", "日本", "JP C", "JP", std::nullopt}, 3, 300};
    struct Case {
        QString node;
        std::optional<QString> code;
        QString expectedNode;
    };
    // The country of the current node is read from its name first and from the stored code second.
    // If it equals the locked country, the node stays; if it differs or is unknown, the entry's
    // candidate takes its place.
    const QList<Case> cases = {
        {"HK 01", "HK", "JP C"},         // another country by name
        {"Tokyo 02", "HK", "Tokyo 02"},  // the bare name wins over a stored code
        {"Node 7", "JP", "Node 7"},      // no country in the name: the stored code
        {"Node 7", std::nullopt, "JP C"},
    };
    for (const Case& c : cases) {
        const BeginnerProxyTarget current{.groupName = "Old",
                                          .proxyName = c.node,
                                          .type = BeginnerProxyTargetType::manual,
                                          .countryCode = c.code,
                                          .profileId = 9,
                                          .failoverTargets = {backup}};
        const BeginnerProxyTarget locked = lockCountryTarget(current, jp);
        SCOPED_TRACE(c.node.toStdString());
        // Type and country are rewritten even when the node stays: "Tokyo 02" was stored with HK
        // and leaves with JP.
        EXPECT_EQ(locked.type, BeginnerProxyTargetType::autoCountry);
        EXPECT_EQ(locked.countryCode, "JP");
        EXPECT_EQ(locked.proxyName, c.expectedNode);
        // Comparing names is enough to detect a move because no current node in the table is
        // called "JP C". Group and profile must change together with the node, or the target would
        // name a node in a group or profile it does not belong to.
        const bool moved = c.expectedNode != c.node;
        EXPECT_EQ(locked.groupName, moved ? "日本" : "Old");
        // A moved node belongs to the current profile.
        EXPECT_EQ(locked.profileId, moved ? std::nullopt : std::optional<qint64>(9));
        // Backups are kept whether or not the main node moved.
        EXPECT_EQ(locked.failoverTargets, QList<BeginnerProxyTarget>{backup});
    }
}

TEST(BeginnerSheetsRules, LaneRowsSortByClassThenDelay) {
    QList<LaneRow> rows;
    // One value for each class, plus a second measured one, in an order that is not already
    // sorted. Each row's index becomes its node name, so the expected list reads as positions in
    // this list.
    const QList<std::optional<qint64>> delays = {80, std::nullopt, -1, 0, 40};
    for (int i = 0; i < delays.size(); ++i)
        rows.append(
            LaneRow{SmartProxyCandidate{"1", "G", QString::number(i), "US", {}}, delays[i]});
    QStringList order;
    for (const LaneRow& r : sortLaneRows(rows))
        order << r.candidate.proxyName;
    // Measured delays come first in rising order (40 at index 4, then 80 at index 0), followed by
    // the failed -1, the 0 and finally the row without a result. Sorting by the bare number would
    // put -1 and 0 at the top.
    EXPECT_EQ(order, (QStringList{"4", "0", "2", "3", "1"}));
}

TEST(BeginnerSheetsRules, GroupsFromAConfigurationMap) {
    // The map mixes usable entries with broken ones, since one bad entry must not cost the user
    // the others. "选择" lists "Fast" before that group is defined, so member types cannot be
    // resolved in a single pass from top to bottom.
    const Json config = Json::parse(R"({
      "proxies": [{"name": "HK 01", "type": "ss"}, {"name": "JP 01"}, "junk",
                  {"name": 42, "type": "vmess"}],
      "proxy-groups": [
        {"name": "选择", "proxies": ["HK 01", "JP 01", "Fast", "DIRECT", 42], "now": "HK 01",
         "hidden": "yes", "url": "http://g/"},
        {"name": "Fast", "type": "URL-Test", "proxies": ["HK 01"], "hidden": true},
        {"name": "Odd", "type": "weird", "proxies": []},
        {"type": "select", "proxies": ["HK 01"]},
        {"name": "NoList", "type": "select"},
        7
      ]})");
    const QList<Group> groups = beginnerGroupsFromConfigMap(config);
    // "Odd" stays because an empty member list is still a list and its unknown type falls back to
    // Selector. The group without a name, the one without a `proxies` list and the bare 7 are
    // skipped.
    ASSERT_EQ(names(groups), (QStringList{"选择", "Fast", "Odd"}));
    const Group& first = groups[0];
    EXPECT_EQ(first.type, GroupType::Selector);
    EXPECT_EQ(first.now, "HK 01");
    // The text "yes" is not a boolean and reads as false, while the real `true` of "Fast" is kept.
    EXPECT_EQ(first.hidden, false);
    EXPECT_EQ(first.testUrl, "http://g/");
    QStringList members;
    for (const Proxy& p : first.all)
        members << p.name + ":" + p.type;
    // A member's type comes from the proxy of that name or, for "Fast", from the group of that
    // name. It stays empty when the proxy has no type (JP 01) or nothing defines the name
    // (DIRECT). The number 42 becomes text on both sides, which is how the member finds its type
    // vmess.
    EXPECT_EQ(members, (QStringList{"HK 01:ss", "JP 01:", "Fast:URLTest", "DIRECT:", "42:vmess"}));
    EXPECT_EQ(groups[1].type, GroupType::URLTest);
    EXPECT_EQ(groups[1].hidden, true);
    EXPECT_EQ(groups[2].type, GroupType::Selector);

    // A wrong shape at any level gives an empty list instead of an exception. Unlike the number
    // 42, a list is not accepted as a name.
    for (const char* bad : {"null", "[]", "{\"proxy-groups\": {}}", "\"x\"",
                            "{\"proxy-groups\": [{\"name\": [1], \"proxies\": [\"a\"]}]}"})
        EXPECT_TRUE(beginnerGroupsFromConfigMap(Json::parse(bad)).isEmpty()) << bad;
    EXPECT_EQ(parseGroupType(std::nullopt), GroupType::Selector);
    EXPECT_EQ(parseGroupType(QStringLiteral("fallback")), GroupType::Fallback);
    EXPECT_EQ(parseGroupType(QStringLiteral("smart")), GroupType::Selector);
}

TEST(BeginnerSheetsRules, FailoverRawDelayPrefersTheStoreAndFollowsBothEntries) {
    rx::Container container;
    const auto query = failoverRawDelayProvider(FailoverDelayQuery{7, "JP 01", "http://t/"});
    int told = 0;
    auto watching = container.listen(query, [&](const auto&) { ++told; });
    EXPECT_EQ(container.read(query), std::nullopt);
    auto table = container.read(delayDataSourceProvider.notifier());
    table->setDelay(Delay{.name = "JP 01", .url = "http://t/", .value = 300});
    // The failover store has no entry yet, so the value comes from the shared delay table.
    EXPECT_EQ(container.read(query), 300);
    // Another node's result does not wake it.
    const int before = told;
    table->setDelay(Delay{.name = "JP 02", .url = "http://t/", .value = 10});
    EXPECT_EQ(told, before);
    container.read(failoverDelayStoreProvider.notifier())
        ->setAll({{failoverDelayKey(7, "JP 01", "http://t/"), 80},
                  {failoverDelayKey(8, "JP 01", "http://t/"), 5}});
    // The store's 80 replaces the 300 that is still in the table. The entry of profile 8 is lower
    // but has another key, so results of equally named nodes in different profiles do not mix.
    EXPECT_EQ(container.read(query), 80);
    EXPECT_EQ(targetForFailoverCandidate(SmartProxyCandidate{"7", "G", "JP 01", "JP", "x"}, 7),
              (BeginnerProxyTarget{.groupName = "G",
                                   .proxyName = "JP 01",
                                   .type = BeginnerProxyTargetType::manual,
                                   .countryCode = "JP",
                                   .profileId = 7,
                                   .failoverTargets = {}}));
}

// Profile, group and country are fixed, so two scores made here differ as candidates only by their
// node name. This is what the candidate lookups below rely on.
SmartProxyScore adviceScore(const QString& node, qint64 score, std::optional<qint64> median,
                            SmartProxyStabilityLevel stability) {
    return SmartProxyScore{.candidate = SmartProxyCandidate{"1", "G", node, "JP", std::nullopt},
                           .score = score,
                           .medianDelayMs = median,
                           .failureRate = 0,
                           .consecutiveFailures = 0,
                           .stability = stability,
                           .reasons = {}};
}

TEST(BeginnerSheetsRules, AdviceTexts) {
    using Value = rx::AsyncValue<std::optional<SmartProxyRecommendation>>;
    const BeginnerProxyTarget target{.groupName = "G", .proxyName = "JP 1"};
    const SmartProxyScore b = adviceScore("JP 1", 70, 120, SmartProxyStabilityLevel::stable);
    const SmartProxyRecommendation keep{SmartProxyDecisionType::keepCurrent, b, b, "状态良好"};
    const SmartProxyRecommendation noScore{SmartProxyDecisionType::noCandidate, {}, {}, "没有候选"};
    // Only the target score changes; the decision type stays `keepCurrent`. The text for `other`
    // still names JP 2, so the wording follows the scored target and not the decision type.
    SmartProxyRecommendation other = keep;
    other.target = adviceScore("JP 2", 90, 60, SmartProxyStabilityLevel::excellent);
    struct Case {
        Value value;
        std::optional<BeginnerProxyTarget> target;
        QString text;
    };
    // The order of the checks matters: a missing target wins even over finished data, and loading
    // wins over a previous value, so old advice is not shown as current. Data without a
    // recommendation means that no country was recognised, and a recommendation without scores
    // shows just its reason.
    const QList<Case> cases = {
        {Value::data(keep), std::nullopt, "选择节点后可获得稳定性建议"},
        {Value::loading(), target, "读取稳定性记录…"},
        {Value::loading().withPrevious(Value::data(keep)), target, "读取稳定性记录…"},
        {Value::error(std::make_exception_ptr(std::runtime_error("x"))), target,
         "稳定性记录暂不可用"},
        {Value::data(std::nullopt), target, "未识别国家，暂不参与智能择优"},
        {Value::data(noScore), target, "没有候选"},
        {Value::data(keep), target, "B 稳定 · 当前节点 · 状态良好"},
        {Value::data(other), target, "A 优秀 · JP 2 · 状态良好"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smartProxyText(c.value, c.target), c.text);

    EXPECT_EQ(smartProxyScoreText(std::nullopt), "未测试");
    EXPECT_EQ(smartProxyScoreText(b), "B 稳定 · 120ms");
    // The score is 70 as in `b`, yet the label differs, because it follows the stability level and
    // not the number. A missing median gets its own wording instead of a 0ms.
    EXPECT_EQ(
        smartProxyScoreText(adviceScore("x", 70, std::nullopt, SmartProxyStabilityLevel::normal)),
        "隐藏 · 暂无延迟");
    // The lookup finds either of the two scores held by the recommendation. A candidate that
    // matches neither, or a missing recommendation, gives no score.
    EXPECT_EQ(scoreForCandidate(other, other.target->candidate), other.target);
    EXPECT_EQ(scoreForCandidate(other, b.candidate), b);
    EXPECT_EQ(scoreForCandidate(std::nullopt, b.candidate), std::nullopt);
    EXPECT_EQ(scoreForCandidate(other, SmartProxyCandidate{"1", "G", "JP 3", "JP", {}}),
              std::nullopt);
    // The level is that of the recommended target (JP 2, excellent) and not of JP 1, which is
    // stable.
    EXPECT_EQ(recommendationStability(other), SmartProxyStabilityLevel::excellent);
    EXPECT_EQ(recommendationStability(noScore), std::nullopt);
    EXPECT_EQ(decisionHeadline(SmartProxyDecisionType::recommendSwitch), "建议换个更稳的");
    EXPECT_EQ(decisionHeadline(SmartProxyDecisionType::cooldown), "刚换过，先观察一会");
}

}  // namespace
}  // namespace ostrune::test
