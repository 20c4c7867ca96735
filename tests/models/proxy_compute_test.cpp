#include <gtest/gtest.h>

#include <QSet>

#include "models/proxy_compute.h"
#include "print.h"

using namespace ostrune;

namespace {

constexpr auto none = std::nullopt;

Group makeGroup(const QString& name, GroupType type, const QStringList& members,
                std::optional<QString> now = std::nullopt,
                std::optional<QString> testUrl = std::nullopt) {
    Group group;
    group.type = type;
    group.name = name;
    group.now = std::move(now);
    group.testUrl = std::move(testUrl);
    group.icon = "icon-" + name;
    group.hidden = false;
    for (const QString& member : members)
        group.all.append(Proxy{member, "Shadowsocks", std::nullopt});
    return group;
}

QStringList memberNames(const Group& group) {
    QStringList names;
    for (const Proxy& proxy : group.all)
        names.append(proxy.name);
    return names;
}

// One layout of groups for the walk: plain nesting, a url-test group, a cycle and a dangling
// stored choice.
struct WalkFixture {
    QList<Group> groups{
        makeGroup("Plain", GroupType::Selector, {"n1", "n2"}),
        makeGroup("Timed", GroupType::Selector, {"n1", "n2"}, none, "http://timed"),
        makeGroup("Auto", GroupType::URLTest, {"n1", "n2"}, "n2", "http://auto"),
        makeGroup("AutoIdle", GroupType::Fallback, {"n1", "n2"}, "", none),
        makeGroup("Empty", GroupType::Selector, {"n1"}, "", none),
        makeGroup("CoreOnly", GroupType::Selector, {"n1", "n2"}, "n2", none),
        makeGroup("Outer", GroupType::Selector, {"Timed", "Inner"}, none, "http://outer"),
        makeGroup("Inner", GroupType::Selector, {"n1"}, none, none),
        makeGroup("Deep", GroupType::Selector, {"Outer"}, none, "http://deep"),
        makeGroup("CycleA", GroupType::Selector, {"CycleB"}, none, "http://a"),
        makeGroup("CycleB", GroupType::Selector, {"CycleA"}, none, "http://b"),
        makeGroup("Self", GroupType::Selector, {"n1"}, none, "http://self"),
        makeGroup("Stale", GroupType::Selector, {"n1"}, none, "http://stale"),
        // A second group of the same name is never reached: the first one counts.
        makeGroup("Plain", GroupType::Selector, {"n2"}, "n2", "http://shadowed"),
    };
    QMap<QString, QString> selectedMap{
        {"Plain", "n1"},      {"Timed", "n2"},  {"Auto", "n1"},    {"AutoIdle", "n1"},
        {"Outer", "Inner"},   {"Inner", "n1"},  {"Deep", "Outer"}, {"CycleA", "CycleB"},
        {"CycleB", "CycleA"}, {"Self", "Self"}, {"Stale", "Gone"},
    };
};

TEST(RealSelectedProxyStateTest, FollowsSelectionsDownToANode) {
    const WalkFixture f;
    const struct {
        QString name;
        SelectedProxyState expected;
    } cases[] = {
        {"", {"", false, none}},
        {"n1", {"n1", true, none}},
        {"Plain", {"n1", true, none}},
        {"Timed", {"n2", true, "http://timed"}},
        // The core's choice wins for url-test and fallback groups that have one.
        {"Auto", {"n2", true, "http://auto"}},
        {"AutoIdle", {"n1", true, none}},
        // No choice and no core selection: the group stands for itself.
        {"Empty", {"Empty", true, none}},
        {"CoreOnly", {"n2", true, none}},
        // The innermost group's test URL holds, also when it has none.
        {"Outer", {"n1", true, none}},
        {"Deep", {"n1", true, none}},
        // Selections leading back to a group already passed end there.
        {"CycleA", {"CycleA", true, "http://b"}},
        {"CycleB", {"CycleB", true, "http://a"}},
        {"Self", {"Self", true, "http://self"}},
        // A stored choice naming no group is taken as a node.
        {"Stale", {"Gone", true, "http://stale"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(computeRealSelectedProxyState(c.name, f.groups, f.selectedMap), c.expected)
            << c.name.toStdString();
    }
}

TEST(RealSelectedProxyStateTest, ContinuesFromAGivenState) {
    const WalkFixture f;
    // A state of a node keeps the test URL it carries in.
    EXPECT_EQ(getRealSelectedProxyState({"n1", false, "http://given"}, f.groups, f.selectedMap),
              (SelectedProxyState{"n1", true, "http://given"}));
    // A group passed on the way replaces it, even with no URL of its own.
    EXPECT_EQ(getRealSelectedProxyState({"Inner", true, "http://given"}, f.groups, f.selectedMap),
              (SelectedProxyState{"n1", true, none}));
    // The empty name comes back as it is.
    EXPECT_EQ(getRealSelectedProxyState({"", true, "http://given"}, f.groups, f.selectedMap),
              (SelectedProxyState{"", true, "http://given"}));
    // Without any groups every name is a node.
    EXPECT_EQ(computeRealSelectedProxyState("Plain", {}, f.selectedMap),
              (SelectedProxyState{"Plain", true, none}));
}

TEST(ProxyDelayStateTest, RanksByTheResolvedNodeUnderTheInnermostUrl) {
    const QList<Group> groups{
        makeGroup("Own", GroupType::Selector, {"node"}, none, "http://own"),
        makeGroup("Bare", GroupType::Selector, {"node"}, none, "  "),
        makeGroup("Loop", GroupType::Selector, {"Loop"}, none, "http://loop"),
    };
    const QMap<QString, QString> selectedMap{{"Own", "node"}, {"Bare", "node"}, {"Loop", "Loop"}};
    const DelayMap delayMap{
        {"http://own", {{"node", 50}}},
        {"http://test", {{"node", 90}, {"Own", 10}, {"never", std::nullopt}, {"Loop", 7}}},
        {"http://loop", {{"Loop", 33}}},
        {"", {{"node", 5}}},
    };
    const struct {
        QString name;
        std::optional<QString> testUrl;
        DelayState expected;
    } cases[] = {
        {"node", "http://test", {90, true}},
        {"node", " http://test ", {90, true}},
        // The group's own URL, not the value stored under the group's name.
        {"Own", "http://test", {50, true}},
        // A blank own URL falls back to the one given.
        {"Bare", "http://test", {90, true}},
        {"Loop", "http://test", {33, true}},
        {"never", "http://test", {0, true}},
        {"unknown", "http://test", {0, true}},
        {"node", "http://unmeasured", {0, true}},
        {"node", none, {5, true}},
        {"", "http://test", {0, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(computeProxyDelayState(delayMap, groups, c.name, selectedMap, c.testUrl),
                  c.expected)
            << c.name.toStdString() << " @ " << c.testUrl.value_or("<none>").toStdString();
    }
}

TEST(ComputeSortTest, NoneKeepsTheCoreOrderAndEveryOtherField) {
    const QList<Group> groups{
        makeGroup("G1", GroupType::Selector, {"c", "a", "b"}, "a", "http://g1"),
        makeGroup("G2", GroupType::URLTest, {"z", "y"}, "y", none),
    };
    const DelayMap delayMap{{"http://g1", {{"a", 10}, {"b", 20}, {"c", 30}}}};
    EXPECT_EQ(computeSort("http://test", delayMap, groups, {}, ProxiesSortType::none), groups);
}

TEST(ComputeSortTest, NameSortsByCodeUnit) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair, D83D DE00
    const QString fullwidth = QString(QChar(0xFF01));
    const QList<Group> groups{
        makeGroup("G", GroupType::Selector, {"b", fullwidth, "a", "B", emoji, "_", "A", "a1"}, "b",
                  "http://g"),
        makeGroup("H", GroupType::Selector, {}),
    };
    const QList<Group> sorted = computeSort(none, {}, groups, {}, ProxiesSortType::name);
    ASSERT_EQ(sorted.size(), 2);
    EXPECT_EQ(memberNames(sorted[0]),
              (QStringList{"A", "B", "_", "a", "a1", "b", emoji, fullwidth}));
    Group expected = groups[0];
    expected.all = sorted[0].all;
    EXPECT_EQ(sorted[0], expected);
    EXPECT_EQ(sorted[1], groups[1]);
}

TEST(ComputeSortTest, DelayPutsReachableFirstThenUntestedThenFailed) {
    // 120 reachable, untested (no entry), testing (0), failed (-1), timed out (-2), 80 reachable.
    const QList<Group> groups{makeGroup(
        "G", GroupType::Selector, {"slow", "untested", "testing", "failed", "timeout", "fast"})};
    const DelayMap delayMap{{"http://test",
                             {{"slow", 120},
                              {"testing", 0},
                              {"failed", -1},
                              {"timeout", -2},
                              {"fast", 80},
                              {"untested", std::nullopt}}}};
    const QStringList names = memberNames(
        computeSort("http://test", delayMap, groups, {}, ProxiesSortType::delay).value(0));
    ASSERT_EQ(names.size(), 6);
    EXPECT_EQ(names.mid(0, 2), (QStringList{"fast", "slow"}));
    // Equal keys may come in either order.
    EXPECT_EQ(QSet<QString>(names.begin() + 2, names.begin() + 4),
              (QSet<QString>{"untested", "testing"}));
    EXPECT_EQ(names.mid(4), (QStringList{"timeout", "failed"}));
}

TEST(ComputeSortTest, DelayUsesEachGroupsTestUrl) {
    const QList<Group> groups{
        makeGroup("Own", GroupType::Selector, {"a", "b"}, none, "http://own"),
        makeGroup("Blank", GroupType::Selector, {"a", "b"}, none, " "),
        makeGroup("Default", GroupType::Selector, {"a", "b"}),
    };
    const DelayMap delayMap{
        {"http://own", {{"a", 300}, {"b", 100}}},
        {"http://test", {{"a", 100}, {"b", 300}}},
        {"", {{"a", 300}, {"b", 100}}},
    };
    const struct {
        std::optional<QString> defaultTestUrl;
        QList<QStringList> expected;
    } cases[] = {
        {"http://test", {{"b", "a"}, {"a", "b"}, {"a", "b"}}},
        {" http://test ", {{"b", "a"}, {"a", "b"}, {"a", "b"}}},
        // No usable default: the results stored under the empty URL.
        {none, {{"b", "a"}, {"b", "a"}, {"b", "a"}}},
        {"  ", {{"b", "a"}, {"b", "a"}, {"b", "a"}}},
    };
    for (const auto& c : cases) {
        const QList<Group> sorted =
            computeSort(c.defaultTestUrl, delayMap, groups, {}, ProxiesSortType::delay);
        QList<QStringList> names;
        for (const Group& group : sorted)
            names.append(memberNames(group));
        EXPECT_EQ(names, c.expected) << c.defaultTestUrl.value_or("<none>").toStdString();
    }
}

TEST(ComputeSortTest, DelayRanksANestedGroupByItsSelectedNode) {
    const QList<Group> groups{
        makeGroup("Outer", GroupType::Selector, {"q", "Inner", "p", "Cycle"}, none, "http://outer"),
        makeGroup("Inner", GroupType::Selector, {"n", "m"}, none, "http://inner"),
        makeGroup("Cycle", GroupType::Selector, {"Cycle"}, none, none),
    };
    const QMap<QString, QString> selectedMap{{"Inner", "n"}, {"Cycle", "Cycle"}};
    const DelayMap delayMap{
        // The value stored for the group's own name must not count.
        {"http://outer", {{"p", 40}, {"q", 60}, {"Inner", 10}, {"n", 500}, {"Cycle", 45}}},
        {"http://inner", {{"n", 50}, {"m", 20}}},
    };
    const QList<Group> sorted =
        computeSort("http://test", delayMap, groups, selectedMap, ProxiesSortType::delay);
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(memberNames(sorted[0]), (QStringList{"p", "Cycle", "Inner", "q"}));
    EXPECT_EQ(memberNames(sorted[1]), (QStringList{"m", "n"}));
    EXPECT_EQ(memberNames(sorted[2]), (QStringList{"Cycle"}));
}

}  // namespace
