// The proxies page's state: groups by mode without selections, the search filter, the card
// columns and the re-sort trigger.
#include "providers/proxies_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "providers_test_support.h"

using namespace ostrune;

namespace {

// A plain node has no member in use, hence the empty last field; nested groups in the tests set it
// explicitly.
Proxy node(const QString& name, const QString& type = QStringLiteral("Shadowsocks")) {
    return Proxy{name, type, std::nullopt};
}

// now and hidden stay unset unless given, so a group without a hidden flag stands for a visible
// one.
Group group(const QString& name, QList<Proxy> members, std::optional<QString> now = std::nullopt,
            std::optional<bool> hidden = std::nullopt) {
    Group g;
    g.name = name;
    g.all = std::move(members);
    g.now = std::move(now);
    g.hidden = hidden;
    return g;
}

// The core's report: a visible selector, a hidden one and GLOBAL, with selections.
QList<Group> reported(const QString& proxyNow = QStringLiteral("Tokyo 01")) {
    // proxyNow reaches only the first group's selection; the nested Auto member keeps "Tokyo 01"
    // either way. Two reports with different arguments therefore differ in a single selection and
    // nothing else.
    return {
        group(
            QStringLiteral("Proxy"),
            {node(QStringLiteral("Tokyo 01")), node(QStringLiteral("osaka 02")),
             Proxy{QStringLiteral("Auto"), QStringLiteral("URLTest"), QStringLiteral("Tokyo 01")}},
            proxyNow),
        group(QStringLiteral("Hidden"), {node(QStringLiteral("Tokyo 01"))},
              QStringLiteral("Tokyo 01"), true),
        group(QStringLiteral("GLOBAL"), {node(QStringLiteral("Proxy"), QStringLiteral("Selector"))},
              QStringLiteral("Proxy"))};
}

QStringList namesOf(const GroupsState& state) {
    QStringList names;
    for (const Group& g : state.value)
        names << g.name;
    return names;
}

// Direct mode shows no groups, rule mode drops both the hidden group and GLOBAL, and global mode
// keeps all three, the hidden one included.
TEST(CurrentGroupsStateTest, GroupsOfEachModeInTheCoresOrderWithoutSelections) {
    struct Row {
        Mode mode;
        QStringList names;
    };
    for (const Row& row : {Row{Mode::direct, {}}, Row{Mode::rule, {"Proxy"}},
                           Row{Mode::global, {"Proxy", "Hidden", "GLOBAL"}}}) {
        SCOPED_TRACE(enumName(row.mode).toStdString());
        PatchClashConfig patch;
        patch.mode = row.mode;
        rx::Container container({patchClashConfigProvider.overrideWithState(patch),
                                 groupsProvider.overrideWithState(reported())});
        const GroupsState state = container.read(currentGroupsStateProvider);
        EXPECT_EQ(namesOf(state), row.names);
        for (const Group& g : state.value) {
            // The two kinds of selection are cleared differently: the group's becomes an empty
            // string that is present, the member's becomes no value at all. The Auto member
            // arrives with "Tokyo 01", so the inner loop has something to catch in the modes that
            // show it.
            EXPECT_EQ(g.now, QString());
            for (const Proxy& member : g.all)
                EXPECT_EQ(member.now, std::nullopt) << member.name.toStdString();
        }
    }
}

// Because selections are stripped before the state is compared, a report that only moves the
// selection yields an equal state and wakes nobody. The list, the filtered list and the tabs are
// each watched for this.
TEST(CurrentGroupsStateTest, ANewMemberInUseIsSilentAModeChangeIsNot) {
    PatchClashConfig patch;
    patch.mode = Mode::rule;
    rx::Container container({patchClashConfigProvider.overrideWithState(patch),
                             groupsProvider.overrideWithState(reported())});
    test::Told told(container, currentGroupsStateProvider);
    test::Told filtered(container, filterGroupsStateProvider(QStringLiteral("o")));
    test::Told tabs(container, proxiesTabControllerStateProvider);
    // Moves the Proxy group from "Tokyo 01" to "osaka 02". All three counts must stay 0, otherwise
    // each switch of node would rebuild the page.
    container.read(groupsProvider.notifier())->set(reported(QStringLiteral("osaka 02")));
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(filtered.count(), 0);
    EXPECT_EQ(tabs.count(), 0);
    // Going from rule to global adds Hidden and GLOBAL to the names, a real change that is
    // announced once.
    container.read(patchClashConfigProvider.notifier())->update([](PatchClashConfig c) {
        c.mode = Mode::global;
        return c;
    });
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(namesOf(container.read(currentGroupsStateProvider)),
              QStringList({"Proxy", "Hidden", "GLOBAL"}));
}

// The query is matched against member names, and a group is kept only if at least one member
// matches. For "tokyo", the group named Tokyo disappears because it holds only "Osaka 01", while
// Asia stays with two of its three members.
TEST(FilterGroupsStateTest, MembersMatchIgnoringCaseGroupNamesDoNot) {
    PatchClashConfig patch;
    patch.mode = Mode::rule;
    rx::Container container(
        {patchClashConfigProvider.overrideWithState(patch),
         groupsProvider.overrideWithState(
             {group(QStringLiteral("Tokyo"), {node(QStringLiteral("Osaka 01"))}),
              group(QStringLiteral("Asia"),
                    {node(QStringLiteral("TOKYO 01")), node(QStringLiteral("Seoul 01")),
                     node(QStringLiteral("Tokyo 02"))}),
              group(QStringLiteral("Spaced"), {node(QStringLiteral("New York"))}),
              group(QStringLiteral("Europe"), {node(QStringLiteral("K\u00F6ln 01"))})})});
    struct Row {
        QString query;
        QList<QStringList> members;  // per kept group
        QStringList groups;
    };
    // One blank occurs in each node name and so keeps everything, two in a row occur in none and
    // so leave no group, and an empty query does not filter. With the kelvin sign, Asia loses only
    // "Seoul 01", the one name without a k.
    const std::vector<Row> rows = {
        {QStringLiteral("tokyo"), {{"TOKYO 01", "Tokyo 02"}}, {"Asia"}},
        {QStringLiteral("OSAKA"), {{"Osaka 01"}}, {"Tokyo"}},
        // Not trimmed: blanks filter like any text.
        {QStringLiteral(" "),
         {{"Osaka 01"}, {"TOKYO 01", "Seoul 01", "Tokyo 02"}, {"New York"}, {"K\u00F6ln 01"}},
         {"Tokyo", "Asia", "Spaced", "Europe"}},
        {QStringLiteral("  "), {}, {}},
        {QString(),
         {{"Osaka 01"}, {"TOKYO 01", "Seoul 01", "Tokyo 02"}, {"New York"}, {"K\u00F6ln 01"}},
         {"Tokyo", "Asia", "Spaced", "Europe"}},
        // Lower-casing beyond ASCII: both sides, in full.
        {QStringLiteral("K\u00D6LN"), {{"K\u00F6ln 01"}}, {"Europe"}},
        // The kelvin sign lower-cases to "k"; a long s stays itself and matches no "s".
        {QStringLiteral("\u212A"),
         {{"Osaka 01"}, {"TOKYO 01", "Tokyo 02"}, {"New York"}, {"K\u00F6ln 01"}},
         {"Tokyo", "Asia", "Spaced", "Europe"}},
        {QStringLiteral("\u017F"), {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(("query '" + row.query + "'").toStdString());
        const GroupsState state = container.read(filterGroupsStateProvider(row.query));
        EXPECT_EQ(namesOf(state), row.groups);
        // Collected per group, so a member kept under the wrong group or in another order fails
        // the comparison.
        QList<QStringList> members;
        for (const Group& g : state.value) {
            QStringList names;
            for (const Proxy& p : g.all)
                names << p.name;
            members << names;
        }
        EXPECT_EQ(members, row.members);
    }
    // An empty query must equal the unfiltered state as a whole, not just in the names compared
    // above.
    EXPECT_EQ(container.read(filterGroupsStateProvider(QString())),
              container.read(currentGroupsStateProvider));
}

// One container goes through a sequence of changes, and each later step builds on the state left
// by the earlier ones.
TEST(ProxiesViewRecordsTest, ListAndTabsFollowTheSearchTheProfileAndTheCardSetting) {
    PatchClashConfig patch;
    patch.mode = Mode::rule;
    // Prepared here but put into the container only near the end, so the first part runs without a
    // current profile.
    Profile profile;
    profile.id = 3;
    profile.currentGroupName = QStringLiteral("Proxy");
    profile.unfoldSet = {QStringLiteral("Proxy")};
    rx::Container container({patchClashConfigProvider.overrideWithState(patch),
                             groupsProvider.overrideWithState(reported()),
                             profilesProvider.overrideWithState({}),
                             viewSizeProvider.overrideWithState(QSizeF(600, 400))});
    // No current profile: no tab and nothing expanded.
    EXPECT_EQ(container.read(proxiesTabStateProvider).currentGroupName, std::nullopt);
    EXPECT_TRUE(container.read(proxiesListStateProvider).currentUnfoldSet.isEmpty());

    // Both listeners start after the first reads, so they count only what the changes below cause.
    test::Told tabs(container, proxiesTabControllerStateProvider);
    test::Told list(container, proxiesListStateProvider);
    // The card type is part of the list's state but not of the tabs', so only the list may
    // announce it.
    container.read(proxiesStyleSettingProvider.notifier())->update([](ProxiesStyleProps s) {
        s.cardType = ProxyCardType::min;
        return s;
    });
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(tabs.count(), 0);
    // The search goes in through the query provider and must give the list the same groups as the
    // filter provider does for that text. "OSAKA" leaves one of the Proxy group's three members,
    // "osaka 02".
    container.read(queryProvider(QueryTag::proxies).notifier())->set(QStringLiteral("OSAKA"));
    const ProxiesListState searched = container.read(proxiesListStateProvider);
    EXPECT_EQ(searched.groups, container.read(filterGroupsStateProvider("OSAKA")).value);
    EXPECT_EQ(searched.groups.value(0).all.size(), 1);
    EXPECT_EQ(searched.proxyCardType, ProxyCardType::min);
    EXPECT_EQ(searched.columns, 3);
    EXPECT_EQ(container.read(proxiesTabControllerStateProvider),
              (VM2<QList<QString>, std::optional<QString>>{{"Proxy"}, std::nullopt}));

    // The tabs and the list need both steps: the profile has to be in the list and its id has to
    // be current. Then its group name and unfold set replace the empty values seen at the start.
    container.read(profilesProvider.notifier())->set({profile});
    container.read(currentProfileIdProvider.notifier())->set(qint64{3});
    EXPECT_EQ(container.read(proxiesTabControllerStateProvider).b, QStringLiteral("Proxy"));
    EXPECT_EQ(container.read(proxiesListStateProvider).currentUnfoldSet,
              QSet<QString>({QStringLiteral("Proxy")}));
}

// At 600 and at 100, loose gives one column fewer than standard and tight one more: 2, 3, 4 and 1,
// 2, 3.
TEST(ProxiesColumnsTest, ContentWidthAndLayout) {
    struct Row {
        double contentWidth;
        ProxiesLayout layout;
        qint64 columns;
    };
    // Adding the side bar's width to NaN is still NaN, so this row passes an undefined view width
    // through the calculation and expects the same 2 columns as a narrow page.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows = {
        {600, ProxiesLayout::standard, 3}, {600, ProxiesLayout::loose, 2},
        {600, ProxiesLayout::tight, 4},    {100, ProxiesLayout::standard, 2},
        {100, ProxiesLayout::loose, 1},    {100, ProxiesLayout::tight, 3},
        {751, ProxiesLayout::standard, 4}, {nan, ProxiesLayout::standard, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(row.contentWidth).arg(enumName(row.layout)).toStdString());
        // A row for 600 sets a view of 680 beside a side bar of 80, which brings the content back
        // to 600.
        ProxiesStyleProps style;
        style.layout = row.layout;
        // The content width is the view width less the side bar.
        rx::Container container(
            {viewSizeProvider.overrideWithState(QSizeF(row.contentWidth + 80, 500)),
             sideWidthProvider.overrideWithState(80.0),
             proxiesStyleSettingProvider.overrideWithState(style)});
        EXPECT_EQ(container.read(proxiesColumnsProvider), row.columns);
    }
}

// The provider may recompute on each resize but must announce only a different count.
TEST(ProxiesColumnsTest, AResizeWithinTheSameColumnsIsSilent) {
    rx::Container container({viewSizeProvider.overrideWithState(QSizeF(600, 500))});
    test::Told told(container, proxiesColumnsProvider);
    // 700 gives as many columns as 600, so nothing is told; the step to 760 below crosses into the
    // next count and is told once.
    container.read(viewSizeProvider.notifier())->set(QSizeF(700, 500));
    EXPECT_EQ(told.count(), 0);
    container.read(viewSizeProvider.notifier())->set(QSizeF(760, 500));
    EXPECT_EQ(told.count(), 1);
}

// The value combines three triggers, and a change to one of them is enough to make it unequal to
// the last one.
TEST(NeedUpdateGroupsTest, PageCounterAndSortTypeEachChangeIt) {
    rx::Container container;
    test::Told told(container, needUpdateGroupsProvider);
    EXPECT_EQ(container.read(needUpdateGroupsProvider),
              (VM3<bool, qint64, ProxiesSortType>{false, 0, ProxiesSortType::none}));
    // The first field records only whether the proxies page is showing. Moving to the dashboard
    // leaves it false, so this page change is silent.
    container.read(currentPageLabelProvider.notifier())->set(PageLabel::dashboard);
    EXPECT_EQ(told.count(), 0);
    // Three separate changes follow, to the page, the counter and the sort type. Each must be
    // announced by itself, which makes the total 3 and the final value {true, 1, delay}.
    container.read(currentPageLabelProvider.notifier())->set(PageLabel::proxies);
    container.read(sortNumProvider.notifier())->add();
    container.read(proxiesStyleSettingProvider.notifier())->update([](ProxiesStyleProps s) {
        s.sortType = ProxiesSortType::delay;
        return s;
    });
    EXPECT_EQ(told.count(), 3);
    EXPECT_EQ(container.read(needUpdateGroupsProvider),
              (VM3<bool, qint64, ProxiesSortType>{true, 1, ProxiesSortType::delay}));
}

// The side keeps its last wide width when the window narrows; the mobile view shows no rail,
// so its content is the whole view.
TEST(ContentWidthTest, ColumnsPerLayoutBesideTheRailAndInTheMobileViewAfterNarrowing) {
    struct Row {
        double viewWidth;
        double contentWidth;
        ProxiesLayout layout;
        qint64 columns;
    };
    // With a side of 200, a view of 900 leaves 700 for the content. At 600 and 300 nothing is
    // subtracted, so the content width equals the view width.
    const std::vector<Row> rows = {
        {900, 700, ProxiesLayout::loose, 2},    {900, 700, ProxiesLayout::standard, 3},
        {900, 700, ProxiesLayout::tight, 4},    {600, 600, ProxiesLayout::loose, 2},
        {600, 600, ProxiesLayout::standard, 3}, {600, 600, ProxiesLayout::tight, 4},
        {300, 300, ProxiesLayout::loose, 1},    {300, 300, ProxiesLayout::standard, 2},
        {300, 300, ProxiesLayout::tight, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(row.viewWidth).arg(enumName(row.layout)).toStdString());
        // Starts wide at 1200 with the side at 200, so that the set() below is a real narrowing
        // with a side width left over from before.
        rx::Container container({viewSizeProvider.overrideWithState(QSizeF(1200, 700)),
                                 sideWidthProvider.overrideWithState(200.0)});
        container.read(proxiesStyleSettingProvider.notifier())->update([&](ProxiesStyleProps s) {
            s.layout = row.layout;
            return s;
        });
        container.read(viewSizeProvider.notifier())->set(QSizeF(row.viewWidth, 700));
        // Catches a leftover side width being subtracted in the mobile view: a view of 600 would
        // then report 400.
        EXPECT_EQ(container.read(contentWidthProvider), row.contentWidth);
        EXPECT_EQ(container.read(proxiesColumnsProvider), row.columns);
    }
}

}  // namespace
