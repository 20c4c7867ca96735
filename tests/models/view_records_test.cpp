/*
 * Checks that the view records behave as plain values: equal content gives equality, equal hashes
 * and a fixed text form, and a changed field breaks equality. It also checks the functions that
 * derive view data: the groups shown for a mode or a search, the current navigation index and the
 * number of profile columns. The group tests build their input with a small helper and mostly
 * reduce results to lists of names, so that order is compared as well. The tests share no state,
 * and everything they need is built inside them.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QWidget>

#include "models/app_bar_state.h"
#include "models/common_message.h"
#include "models/compute_groups_state.h"
#include "models/dashboard_state.h"
#include "models/groups_state.h"
#include "models/make_real_profile_state.h"
#include "models/migration_data.h"
#include "models/more_tools_selector_state.h"
#include "models/navigation_items_state.h"
#include "models/navigation_state.h"
#include "models/network_detection_state.h"
#include "models/profiles_state.h"
#include "models/proxies_list_header_selector_state.h"
#include "models/proxies_list_state.h"
#include "models/proxies_tab_state.h"
#include "models/proxy_state.h"
#include "models/record_json.h"
#include "models/selected_proxy_state.h"
#include "models/setup_state.h"
#include "models/tray_state.h"
#include "models/tray_title_state.h"
#include "models/vm.h"
#include "print.h"

namespace ostrune {
namespace {

// The text form uses its own type names: QList appears as List, qint64 as int, JsonValue as
// dynamic, and an optional gets a trailing question mark, as in "int?".
TEST(VmTest, ComparesContentAndNamesItsTypes) {
    const VM2<bool, QList<QString>> a{true, {"localhost", "*.local"}};
    QList<QString> rebuilt;
    rebuilt << "localhost"
            << "*.local";
    const VM2<bool, QList<QString>> b{true, rebuilt};
    EXPECT_EQ(a, b);
    // Both sides must use one seed, because a hash for seed 5 says nothing about a hash for
    // another seed.
    EXPECT_EQ(qHash(a, 5), qHash(b, 5));
    // The same two entries in the other order make a different value.
    EXPECT_NE(a, (VM2<bool, QList<QString>>{true, {"*.local", "localhost"}}));
    EXPECT_EQ(a.toString(), "VM2<bool, List<String>>(a: true, b: [localhost, *.local])");

    const VM3<Mode, qint64, bool> tray{Mode::global, 7890, false};
    EXPECT_EQ(tray.toString(), "VM3<Mode, int, bool>(a: Mode.global, b: 7890, c: false)");
    const VM3<QMap<QString, JsonValue>, QString, QString> job{
        {{"b", Json(1)}, {"a", Json::parse("[1, 2.5]")}}, "/p", "/h"};
    // The expected map names its keys in another order and writes 1.0 where the job has 1. QMap
    // sorts by key, and JSON numbers are compared by value, so the two must be equal.
    EXPECT_EQ(job, (VM3<QMap<QString, JsonValue>, QString, QString>{
                       {{"a", Json::parse("[1.0, 2.5]")}, {"b", Json(1.0)}}, "/p", "/h"}));
    EXPECT_EQ(job.toString(),
              "VM3<Map<String, dynamic>, String, String>(a: {a: [1, 2.5], b: 1}, b: /p, c: /h)");
    EXPECT_EQ((VM<std::optional<qint64>>{std::nullopt}).toString(), "VM<int?>(a: null)");
    EXPECT_EQ((VM5<qint64, qint64, qint64, qint64, QString>{1, 2, 3, 4, "e"}).toString(),
              "VM5<int, int, int, int, String>(a: 1, b: 2, c: 3, d: 4, e: e)");

    // As a field of a record, by its own text form and hash.
    const QSet<VM2<bool, QList<QString>>> set{a, b};
    // The set drops b only if both qHash and operator== treat it as a; with either one missing the
    // rule, the size would be 2.
    EXPECT_EQ(set.size(), 1);
}

// Groups made here share one test URL and icon and differ only by the arguments. Members start
// without a selection of their own, so a test that needs one sets it afterwards.
Group group(QString name, GroupType type, std::optional<bool> hidden, QList<QString> members,
            std::optional<QString> now = std::nullopt) {
    Group g{type, {}, now, hidden, "https://t/204", "icon.png", name};
    for (const QString& member : members)
        g.all.append(Proxy{member, "Shadowsocks", std::nullopt});
    return g;
}

// Keeps the order of the groups, so comparing the result also catches a reordering.
QList<QString> names(const GroupsState& state) {
    QList<QString> out;
    for (const Group& g : state.value)
        out.append(g.name);
    return out;
}

TEST(GroupsStateTest, GroupsForTheModeWithoutSelections) {
    // GLOBAL is not marked hidden and yet is missing in rule mode, so there the mode removes it
    // and not the flag. "Unmarked" has no hidden value at all and counts as visible. Global mode
    // keeps all four, even the hidden one, and direct mode gives an empty list.
    const QList<Group> core = {
        group("Proxy", GroupType::Selector, false, {"HK 01", "JP 02"}, "HK 01"),
        group("GLOBAL", GroupType::Selector, false, {"Proxy", "HK 01"}, "Proxy"),
        group("Hidden", GroupType::URLTest, true, {"HK 01"}, "HK 01"),
        group("Unmarked", GroupType::Fallback, std::nullopt, {"JP 02"}),
    };
    const struct {
        Mode mode;
        QList<QString> expected;
    } cases[] = {
        {Mode::rule, {"Proxy", "Unmarked"}},
        {Mode::global, {"Proxy", "GLOBAL", "Hidden", "Unmarked"}},
        {Mode::direct, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(GroupsStateExt::forMode(core, c.mode)), c.expected)
            << enumName(c.mode).toStdString();

    // The derived state carries no selection: now becomes an empty string, which is not the same
    // as an unset optional. This holds for "Unmarked" too, which came in with no value. Test URLs
    // pass through unchanged.
    const GroupsState shown = GroupsStateExt::forMode(core, Mode::global);
    for (const Group& g : shown.value) {
        EXPECT_EQ(g.now, QString());
        EXPECT_EQ(g.testUrl, "https://t/204");
        for (const Proxy& member : g.all)
            EXPECT_EQ(member.now, std::nullopt);
    }

    // Another member in use changes nothing; another member does.
    QList<Group> switched = core;
    // Both kinds of selection change here, the group's own and that of its member "JP 02". Since
    // forMode blanks them, the two results compare equal and a view that depends on the state sees
    // no change.
    switched[0].now = "JP 02";
    switched[0].all[1].now = "x";
    EXPECT_EQ(GroupsStateExt::forMode(switched, Mode::rule),
              GroupsStateExt::forMode(core, Mode::rule));
    QList<Group> grown = core;
    // Membership is part of the state, so one more proxy must make the result unequal.
    grown[0].all.append(Proxy{"SG 03", "Vmess", std::nullopt});
    EXPECT_NE(GroupsStateExt::forMode(grown, Mode::rule),
              GroupsStateExt::forMode(core, Mode::rule));
}

TEST(GroupsStateTest, FilterKeepsMatchingMembersAndDropsEmptyGroups) {
    // The search looks at member names, ignores case and takes the query as a substring. The group
    // "HK" is there to show that a group's own name does not count: its member "Auto" lacks "hk",
    // so the group is dropped. "Hong Kong 03" does not contain "hk" either, which leaves "HK 01"
    // alone.
    const GroupsState state{{
        group("Proxy", GroupType::Selector, false, {"HK 01", "jp 02", "Hong Kong 03"}),
        group("Streaming", GroupType::Selector, false, {"US 01"}),
        group("HK", GroupType::URLTest, false, {"Auto"}),
    }};
    const struct {
        QString query;
        QList<QList<QString>> expected;  // member names of each remaining group
    } cases[] = {
        {"", {{"HK 01", "jp 02", "Hong Kong 03"}, {"US 01"}, {"Auto"}}},
        {"hk", {{"HK 01"}}},
        {"JP", {{"jp 02"}}},
        {"01", {{"HK 01"}, {"US 01"}}},
        // Not trimmed: a blank is part of the query.
        {" 0", {{"HK 01", "jp 02", "Hong Kong 03"}, {"US 01"}}},
        {"  ", {}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        const GroupsState filtered = GroupsStateExt::filter(state, c.query);
        QList<QList<QString>> got;
        for (const Group& g : filtered.value) {
            QList<QString> members;
            for (const Proxy& p : g.all)
                members.append(p.name);
            got.append(members);
        }
        EXPECT_EQ(got, c.expected) << "'" << c.query.toStdString() << "'";
    }
    // An empty query must give back an equal state, whereas two blanks match no member and leave
    // no group.
    EXPECT_EQ(GroupsStateExt::filter(state, ""), state);
    EXPECT_EQ(GroupsStateExt::filter(state, "hk").value[0].name, "Proxy");
}

TEST(NavigationStateTest, CurrentIndexIsTheLastMatchingEntry) {
    auto item = [](PageLabel label) {
        NavigationItem entry;
        entry.label = label;
        return entry;
    };
    // The label proxies stands at index 1 and index 3, and the later one wins. A label that is not
    // in the list gives 0, as does an empty list, so an index of 0 does not prove that the entry
    // exists.
    const QList<NavigationItem> items{item(PageLabel::home), item(PageLabel::proxies),
                                      item(PageLabel::tools), item(PageLabel::proxies)};
    EXPECT_EQ(NavigationState::of(PageLabel::proxies, items, ViewMode::desktop, "en").currentIndex,
              3);
    EXPECT_EQ(NavigationState::of(PageLabel::tools, items, ViewMode::desktop, "en").currentIndex,
              2);
    EXPECT_EQ(NavigationState::of(PageLabel::logs, items, ViewMode::desktop, "en").currentIndex, 0);
    EXPECT_EQ(NavigationState::of(PageLabel::logs, {}, ViewMode::mobile, std::nullopt).currentIndex,
              0);
}

TEST(ViewRecordsTest, DefaultsAndTextForms) {
    MigrationData onlyConfig;
    onlyConfig.configMap = QMap<QString, JsonValue>{{"themeProps", Json::object()}};
    EXPECT_TRUE(onlyConfig.rules.isEmpty() && onlyConfig.scripts.isEmpty() &&
                onlyConfig.profiles.isEmpty() && onlyConfig.links.isEmpty() &&
                onlyConfig.proxyGroups.isEmpty());
    EXPECT_NE(onlyConfig, MigrationData{});

    // A width of 0 still gives one column, and 560 itself already belongs to the two-column range,
    // while 559.9 does not.
    EXPECT_EQ(ProfilesState::columnsFor(0), 1);
    EXPECT_EQ(ProfilesState::columnsFor(559.9), 1);
    EXPECT_EQ(ProfilesState::columnsFor(560), 2);
    EXPECT_EQ(ProfilesState::columnsFor(1200), 4);

    // Traffic numbers are printed with a decimal place even when whole, so 2048 becomes 2048.0.
    EXPECT_EQ(toString(TrayTitleState{{2048, 512}, true}),
              "TrayTitleState(traffic: Traffic(up: 2048.0, down: 512.0), showTrayTitle: true)");
    EXPECT_EQ(toString(SelectedProxyState{"HK 01", false, std::nullopt}),
              "SelectedProxyState(proxyName: HK 01, group: false, testUrl: null)");
    EXPECT_EQ(toString(ProxyState{true, true, {"localhost"}, 7890}),
              "ProxyState(isStart: true, systemProxy: true, bassDomain: [localhost], port: 7890)");

    // The function passed to copyWith sets just id and text; the duration therefore keeps its
    // default of three seconds.
    const CommonMessage message = copyWith(CommonMessage{}, [](CommonMessage& m) {
        m.id = "5f0c";
        m.text = "Saved";
    });
    EXPECT_EQ(message.duration, std::chrono::seconds(3));
    int pressed = 0;
    // The action holds a reference to the counter, so pressed must outlive it. Calling the action
    // through the message shows that the stored callback is the one handed in.
    const MessageActionState undo{"Undo", [&pressed] { ++pressed; }};
    const CommonMessage withAction{"5f0c", "Deleted", std::chrono::seconds(3), undo};
    EXPECT_NE(withAction, message);
    EXPECT_EQ(withAction, (CommonMessage{"5f0c", "Deleted", std::chrono::seconds(3), undo}));
    withAction.actionState->action();
    EXPECT_EQ(pressed, 1);

    // Search states with the same callback are equal; another callback is another state.
    const Callback<void(const QString&)> onSearch = [](const QString&) {};
    const AppBarState bar{{}, AppBarSearchState{onSearch, true, std::nullopt}, {}};
    EXPECT_EQ(bar, (AppBarState{{}, AppBarSearchState{onSearch, true, std::nullopt}, {}}));
    // This lambda has the same empty body as onSearch but is a separate callback, so equality goes
    // by the callback's identity and not by what it does.
    EXPECT_NE(bar,
              (AppBarState{{}, AppBarSearchState{[](const QString&) {}, true, std::nullopt}, {}}));
    // Declared with auto, the copy loses the const of bar and can be changed. An empty query must
    // differ from no query.
    auto searching = bar;
    searching.searchState->query = "";
    EXPECT_NE(searching, bar);
}

// Every view record has the record operations; a change in any field makes it unequal.
template <class T, class F>
void expectFieldCounts(T base, F change) {
    // The change is made on a copy, so base keeps its starting value for the comparisons below.
    T changed = base;
    change(changed);
    EXPECT_NE(base, changed) << toString(base).toStdString();
    // Compares a record with its own copy. The hash of the changed record is not compared, because
    // unequal values may share a hash.
    EXPECT_EQ(qHash(base, 1), qHash(T(base), 1));
    EXPECT_FALSE(toString(changed).isEmpty());
}

TEST(ViewRecordsTest, EveryRecordComparesByValue) {
    // The two index operators create the outer and the inner entry, so this change sits inside a
    // nested map that equality has to descend into.
    expectFieldCounts(ComputeGroupsState{}, [](auto& s) { s.delayMap["u"]["HK"] = 80; });
    expectFieldCounts(TrayState{}, [](auto& s) { s.groups.append(Group{}); });
    expectFieldCounts(NavigationItemsState{}, [](auto& s) { s.value.append(NavigationItem{}); });
    expectFieldCounts(MoreToolsSelectorState{},
                      [](auto& s) { s.navigationItems.append(NavigationItem{}); });
    expectFieldCounts(DashboardState{},
                      [](auto& s) { s.dashboardWidgets.append(DashboardWidget::memoryInfo); });
    expectFieldCounts(ProfilesState{}, [](auto& s) { s.currentProfileId = 1; });
    expectFieldCounts(ProxiesListState{}, [](auto& s) { s.currentUnfoldSet.insert("Proxy"); });
    expectFieldCounts(ProxiesTabState{}, [](auto& s) { s.currentGroupName = "Proxy"; });
    expectFieldCounts(ProxiesListHeaderSelectorState{}, [](auto& s) { s.offset = 0.5; });
    expectFieldCounts(NetworkDetectionState{}, [](auto& s) { s.ipInfo = IpInfo{"1.2.3.4", "DE"}; });
    expectFieldCounts(MigrationData{}, [](auto& s) { s.scripts.append(Script{}); });
    // The changed list lies two records deep, in the dns part of the patch configuration, so the
    // comparison must go through both levels.
    expectFieldCounts(MakeRealProfileState{},
                      [](auto& s) { s.realPatchConfig.dns.fakeIpFilter.append("*.home"); });
    expectFieldCounts(MakeRealProfileState{}, [](auto& s) {
        s.rawConfig = Json::parse(R"({"proxies":[{"name":"HK","type":"ss"}]})");
    });
    expectFieldCounts(MakeRealProfileState{}, [](auto& s) { s.lanes.append(ProxyLane{}); });
}

TEST(ViewRecordsTest, SetupStatesOfOneProfileDifferByItsUpdateTime) {
    SetupState a;
    a.profileId = 7394826153846153216;
    a.profileLastUpdateDate = 1741064767000;
    // One rule in the list makes equality and hash cover a non-empty list of records as well.
    a.addedRules = {Rule{}};
    SetupState b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 0), qHash(b, 0));
    b.profileLastUpdateDate = 1741064768000;
    EXPECT_NE(a, b);
    // Putting the date back leaves dns.ipv6 as the one difference, so the last check cannot pass
    // because of the date.
    b.profileLastUpdateDate = a.profileLastUpdateDate;
    b.dns.ipv6 = true;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace ostrune
