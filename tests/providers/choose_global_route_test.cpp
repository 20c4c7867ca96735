// The choice of the exit of global mode over a small set of groups as the core reports them.
#include <gtest/gtest.h>

#include "common/state_error.h"
#include "print.h"
#include "providers/choose_global_route.h"

namespace ostrune::test {
namespace {

// The failures are told apart by their exact text. The first means GLOBAL is absent or no
// selector, the second that a saved exit cannot be used and nothing replaces it, the third that
// nothing was saved and no candidate qualifies.
const QString kNoGlobal = QStringLiteral("当前配置没有可选择的全局出口");
const QString kInvalidSaved = QStringLiteral("原全局出口或其内部节点已失效，请重新选择有效节点");
const QString kNothingUsable = QStringLiteral("请先在代理页面选择要用于全局模式的代理组");

Proxy member(const QString& name, const QString& type) {
    return Proxy{name, type, std::nullopt};
}

// The list and the current choice are taken by value and moved into the group, so callers can pass
// temporaries or braces.
Group group(const QString& name, GroupType type, QList<Proxy> all, std::optional<QString> now) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(all);
    g.now = std::move(now);
    return g;
}

// GLOBAL over DIRECT, REJECT, four groups and a node; X and Y select each other; Legacy ends in
// a node the core can no longer use.
QList<Group> coreGroups(GroupType globalType = GroupType::Selector) {
    // The current choices matter as much as the members: Proxy stands on node-a, Auto on node-b
    // and Block on REJECT. GLOBAL must stay last, because one row takes the first two groups with
    // mid(0, 2) to get a set without it.
    const Proxy direct = member("DIRECT", "Direct");
    const Proxy reject = member("REJECT", "Reject");
    const Proxy nodeA = member("node-a", "Shadowsocks");
    const Proxy nodeB = member("node-b", "Vmess");
    return {
        group("Proxy", GroupType::Selector, {nodeA, nodeB, direct}, "node-a"),
        group("Auto", GroupType::URLTest, {nodeA, nodeB}, "node-b"),
        group("Block", GroupType::Selector, {reject, nodeA}, "REJECT"),
        group("Legacy", GroupType::Selector, {member("COMPATIBLE", "compatible")}, "COMPATIBLE"),
        group("X", GroupType::Selector, {member("Y", "Selector")}, "Y"),
        group("Y", GroupType::Selector, {member("X", "Selector")}, "X"),
        group("GLOBAL", globalType,
              {direct, reject, member("Proxy", "Selector"), member("Auto", "URLTest"),
               member("Block", "Selector"), member("Legacy", "Selector"), member("X", "Selector"),
               nodeA},
              "DIRECT"),
    };
}

// One row of input and its outcome. Rows that leave out the last two fields expect success over
// the full set of groups.
struct Case {
    const char* name;
    // Maps a group's name to the member saved for it; the entry for GLOBAL is the saved exit
    // itself.
    QMap<QString, QString> selectedMap;
    std::optional<QString> currentGroup;
    // Candidates tried after the current group; an entry may be empty and is then passed over.
    QList<std::optional<QString>> preferred;
    QString expected;  // the exit, or the message of the failure
    bool fails = false;
    QList<Group> groups = coreGroups();
};

TEST(ChooseGlobalRoute, PicksAUsableExitOrSaysWhyNot) {
    // A saved exit is followed down to where it ends. GLOBAL to Block ends in REJECT and passes
    // only if Block to REJECT is saved too. With Proxy saved as node-b while the core reports
    // node-a, the saved choice is stale and the exit fails. Without a saved exit the order is
    // current group, preferred groups, then a single usable group with a saved choice: Proxy and X
    // are both saved in one row, but X only loops to Y and back, so Proxy is the one left.
    const std::vector<Case> cases = {
        {"a saved DIRECT is an explicit choice", {{"GLOBAL", "DIRECT"}}, {}, {}, "DIRECT"},
        {"a saved group that really reaches a node", {{"GLOBAL", "Proxy"}}, {}, {}, "Proxy"},
        {"REJECT in a sub-group the user chose",
         {{"GLOBAL", "Block"}, {"Block", "REJECT"}},
         {},
         {},
         "Block"},
        {"REJECT in a sub-group nobody chose", {{"GLOBAL", "Block"}}, {}, {}, kInvalidSaved, true},
        {"REJECT in a sub-group is never offered",
         {{"Block", "REJECT"}},
         "Block",
         {"Block"},
         kNothingUsable,
         true},
        {"a stale selector choice",
         {{"GLOBAL", "Proxy"}, {"Proxy", "node-b"}},
         {},
         {},
         kInvalidSaved,
         true},
        {"a saved exit that is no member falls back to the current group",
         {{"GLOBAL", "Old"}},
         "Auto",
         {},
         "Auto"},
        {"... and fails when that is unusable",
         {{"GLOBAL", "Old"}},
         "Block",
         {},
         kInvalidSaved,
         true},
        {"a node of type Compatible", {{"GLOBAL", "Legacy"}}, {}, {}, kInvalidSaved, true},
        {"the current group comes first", {}, "Proxy", {"Auto"}, "Proxy"},
        {"then a preferred group", {}, "Block", {std::nullopt, "Auto"}, "Auto"},
        {"then the one usable group with a saved choice",
         {{"Proxy", "node-a"}, {"X", "Y"}},
         {},
         {std::nullopt},
         "Proxy"},
        {"two usable saved groups are no answer",
         {{"Proxy", "node-a"}, {"Auto", "node-b"}},
         {},
         {},
         kNothingUsable,
         true},
        {"two groups selecting each other", {{"GLOBAL", "X"}}, {}, {}, kInvalidSaved, true},
        {"a GLOBAL that is no selector",
         {{"GLOBAL", "DIRECT"}},
         {},
         {},
         kNoGlobal,
         true,
         coreGroups(GroupType::URLTest)},
        {"no GLOBAL at all", {}, "Proxy", {}, kNoGlobal, true, coreGroups().mid(0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the saved choices and the current group are set; the rest of the profile keeps its
        // defaults.
        Profile profile;
        profile.selectedMap = c.selectedMap;
        profile.currentGroupName = c.currentGroup;
        // Both outcomes go through one path: a returned exit must belong to a row that does not
        // fail, and a StateError to one that does. Any other exception type escapes the loop and
        // fails the test.
        try {
            const QString exit = chooseGlobalRoute(c.groups, profile, c.preferred);
            EXPECT_FALSE(c.fails) << "chose " << exit.toStdString();
            EXPECT_EQ(exit, c.expected);
        } catch (const StateError& e) {
            EXPECT_TRUE(c.fails) << e.what();
            EXPECT_EQ(e.message(), c.expected);
            // message() gives the bare text, while what() carries it in UTF-8 behind the "Bad
            // state: " prefix, so both forms are checked.
            EXPECT_EQ(QString::fromUtf8(e.what()), "Bad state: " + c.expected);
        }
    }
}

}  // namespace
}  // namespace ostrune::test
