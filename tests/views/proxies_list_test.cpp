// The list layout of the proxies page in the real window: folded and unfolded groups, the
// pinned header, folding and locating, the page's menu and its style sheet.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "app_window.h"
#include "common/collection_ext.h"
#include "pages/home/home_navigation_bar.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/proxies_view.h"
#include "providers/proxy_selection.h"
#include "providers/settings.h"
#include "theme/emoji_text.h"
#include "views/proxies/proxies_common.h"
#include "views/proxies/proxies_list_header.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_menu.h"
#include "views/proxies/proxies_setting.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/scroll_position_store.h"
#include "widgets/card/common_card.h"
#include "widgets/card/setting_info_card.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/common_popup_box.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/status/null_status.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// 30 groups of 7 members, group k holding node-k to node-(k+6); "Big" with 40 nodes and five
// "HK" ones; "a.b" holding "c" and "a" holding "b.c".
QByteArray listProfile() {
    // Node names run from 1 to 40 because the last numbered group, Group 30, reaches up to
    // node-36.
    QByteArray yaml = "mixed-port: 7890\nproxies:\n";
    // Only the name differs between proxies. It is written in quotes because names such as "HK 1"
    // hold a space.
    const auto proxy = [&](const QByteArray& name) {
        yaml += "  - {name: \"" + name +
                "\", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}\n";
    };
    for (int i = 1; i <= 40; ++i)
        proxy("node-" + QByteArray::number(i));
    for (int i = 1; i <= 5; ++i)
        proxy("HK " + QByteArray::number(i));
    // Joined by a dot, group "a.b" with member "c" and group "a" with member "b.c" both read
    // "a.b.c". These two nodes exist for the test that such cells stay apart.
    proxy("c");
    proxy("b.c");
    yaml += "proxy-groups:\n";
    for (int g = 1; g <= 30; ++g) {
        // The number is padded to two digits, so the first group is "Group 01". Tests look groups
        // up by this exact spelling.
        yaml += "  - {name: \"Group " + QByteArray::number(g).rightJustified(2, '0') +
                "\", type: select, proxies: [";
        for (int m = 0; m < 7; ++m) {
            if (m > 0)
                yaml += ", ";
            yaml += "node-" + QByteArray::number(g + m);
        }
        yaml += "]}\n";
    }
    yaml += "  - {name: Big, type: select, proxies: [";
    // After every eighth node comes one HK node, so "HK 3" follows node-24 and "HK 2" and sits at
    // index 26. The locating test depends on that position. The last entry, "HK 5", gets no comma
    // after it.
    for (int i = 1; i <= 40; ++i) {
        yaml += "node-" + QByteArray::number(i) + ", ";
        if (i % 8 == 0)
            yaml += "\"HK " + QByteArray::number(i / 8) + "\"" + (i < 40 ? ", " : "");
    }
    yaml += "]}\n";
    yaml += "  - {name: \"a.b\", type: select, proxies: [c]}\n";
    yaml += "  - {name: a, type: select, proxies: [\"b.c\"]}\n";
    yaml += "rules:\n  - MATCH,DIRECT\n";
    return yaml;
}

// Shared by all window tests below. A test normally calls openList first and then goes through
// list() and page() again after each change, since a layout switch, a restart or a profile switch
// can put another widget in their place.
class ProxiesListFixture : public AppWindowFixture {
protected:
    // Each round moves the test clock on and then settles on a condition that never holds, which
    // keeps the event loop running up to the limit. This has to come before the base class takes
    // the window down. Without an application there is nothing to wait for.
    void TearDown() override {
        // Reloads of the groups still on their way when the core goes would never end.
        for (int round = 0; application() && round < 2; ++round) {
            clock.advance(700ms);
            settle([] { return false; }, 1500);
        }
        // The store is a single instance that outlives the test, so a position left in it would
        // decide where the next test's list starts.
        ScrollPositionStore::instance().clear();
        AppWindowFixture::TearDown();
    }

    // Changes the stored style through its provider, as the settings do, and draws frames so the
    // list has taken the new style when the call returns. The change edits a copy of the current
    // value, so fields it doesn't touch keep their setting.
    void setStyle(const std::function<void(ProxiesStyleProps&)>& change) {
        rootContainer()
            .read(proxiesStyleSettingProvider.notifier())
            ->update([&](ProxiesStyleProps p) {
                change(p);
                return p;
            });
        drawFrames(10);
    }

    // The page in the list layout at that size with the profile above.
    void openList(QSize size = QSize(1000, 700),
                  const nlohmann::ordered_json& script = nlohmann::ordered_json::object()) {
        // The script is in place before the window mounts, so no answer of the core comes from a
        // script set by an earlier step.
        coreFiles.setScript(script);
        // A failed ASSERT here returns from openList only. The calling test goes on with its next
        // line.
        ASSERT_TRUE(mountAt(size));
        ASSERT_TRUE(importProfile(listProfile(), QStringLiteral("list.yaml")));
        // The list layout is chosen before the page is opened, because a fresh start shows the tab
        // layout.
        setStyle([](ProxiesStyleProps& p) { p.type = ProxiesType::list; });
        ASSERT_TRUE(goTo(PageLabel::proxies));
        // The list view exists before its groups have arrived, so both are waited for. The null
        // check comes first because list() gives null while there is no page.
        ASSERT_TRUE(settle([&] { return list() && !list()->state().groups.isEmpty(); }));
        drawFrames(10);
    }

    ProxiesView* page() const { return find<ProxiesView>(QStringLiteral("proxies")); }
    ProxiesListView* list() const { return page() ? page()->listView() : nullptr; }
    // Gives the position among the groups shown now, or -1. The same index serves headerOffsets,
    // headerOf, cellRect and lookOf. A search or a profile switch changes the shown groups, so the
    // index must be taken again afterwards.
    qsizetype groupIndex(const QString& name) const {
        const QList<Group>& groups = list()->state().groups;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (groups[i].name == name)
                return i;
        }
        return -1;
    }
    // Adds to the groups already unfolded instead of replacing them, so calls build on one
    // another. The list must be on screen, since the current set is read from its state.
    void unfold(const QStringList& names) {
        QSet<QString> set = list()->state().currentUnfoldSet;
        for (const QString& name : names)
            set.insert(name);
        updateCurrentUnfoldSet(set);
        drawFrames(10);
    }
    // Counts over the whole journal since it began, so a test takes the count before an action and
    // compares the difference. Entries without a method count as an empty name.
    int journalCount(const std::string& method) const {
        int n = 0;
        for (const auto& line : coreFiles.journal())
            n += line.value("method", "") == method ? 1 : 0;
        return n;
    }
};

using ProxiesList = ProxiesListFixture;
using ProxiesMenu = ProxiesListFixture;
using ProxiesSettingSheet = ProxiesListFixture;

// ---- the pinned header and scrolling into view, without a window ----

TEST(ProxiesListPinned, TheHeaderUnderTheTopEdgeAndItsPush) {
    struct Case {
        QList<double> offsets;
        double x;
        double push;
        qint64 index;
    };
    // With headers 60 high, the push is position + 60 + 8 - offset of the next header, and never
    // below 0. At 250 the next header stands at 300, which gives 250 + 68 - 300 = 18. At 300 that
    // header has itself become the pinned one, and at 800 there is no next header to push.
    const QList<double> spread{0, 300, 700};
    for (const Case& c : {Case{spread, 250, 18, 0}, Case{spread, 300, 0, 1},
                          Case{spread, 800, 0, 2}, Case{spread, 0, 0, 0},
                          // Folded headers one after the other: never pushed at rest.
                          Case{{0, 68, 136}, 0, 0, 0}}) {
        // The index is that of the last header at or above the position, so a header exactly at
        // the top edge counts as pinned.
        const ProxiesListHeaderSelectorState state = pinnedHeaderStateOf(c.offsets, c.x, 60);
        EXPECT_DOUBLE_EQ(state.offset, c.push) << c.x;
        EXPECT_EQ(state.currentIndex, c.index) << c.x;
    }
}

TEST(ProxiesListPinned, ScrollTargetsThatShowAHeader) {
    // A header below the viewport is brought up until 24 pixels remain under it: 960 - 500 + 24 =
    // 484. One above the top edge is brought to the edge, so the target is its start. One fully in
    // view gives no target. Being partly visible is not enough: 580 to 640 crosses the bottom edge
    // at 600 and still scrolls.
    struct Case {
        const char* what;
        double start;
        double end;
        double top;
        std::optional<double> target;
    };
    // A viewport of 500.
    for (const Case& c : {Case{"below", 900, 960, 100, 960 - 500 + 24},
                          Case{"above", 40, 100, 300, 40}, Case{"in view", 200, 260, 100, {}},
                          Case{"mostly below the bottom", 580, 640, 100, 640 - 500 + 24},
                          Case{"mostly above the top", 60, 120, 100, 60}}) {
        // The call takes end, top and start in that order, while the cases list start, end and
        // top. All are doubles, so a mix-up would still compile.
        EXPECT_EQ(scrollTargetToShow(500, c.end, c.top, c.start), c.target) << c.what;
    }
}

// ---- the list in the window ----

TEST_F(ProxiesList, FoldedHeadersOnlyInViewAndUnfoldedRowsOfColumns) {
    openList();
    // In the list layout the page itself has no test or locate button. These sit on the header of
    // each unfolded group, as checked further down.
    EXPECT_FALSE(page()->tabView());
    EXPECT_FALSE(page()->delayTestButton());
    EXPECT_FALSE(page()->locateButton());
    ProxiesListView* view = list();
    // The 30 numbered groups, "Big", "a.b" and "a".
    ASSERT_EQ(view->state().groups.size(), 33);
    // Folded: a header and a spacer per group; only the headers in view exist.
    EXPECT_EQ(view->items().size(), 66);
    // The bounds are loose on purpose of the check: it matters that some headers exist and far
    // fewer than 33, not how many fit the window exactly.
    EXPECT_GT(view->headerWidgetCount(), 3);
    EXPECT_LT(view->headerWidgetCount(), 15);
    // A folded group takes one header height and a spacer of 8, which is where the second header
    // starts.
    EXPECT_EQ(view->headerOffsets()[1], listHeaderHeight() + 8);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());

    setStyle([](ProxiesStyleProps& p) { p.layout = ProxiesLayout::loose; });
    // The column count follows from width and density, and the row positions below are worked out
    // for three columns.
    ASSERT_EQ(list()->state().columns, 3);
    // A click on the expand button of the first header unfolds its group.
    ProxiesListHeader* first = list()->headerOf(0);
    ASSERT_TRUE(first);
    // The click goes through the real button, and the new state is then waited for. The other
    // tests mostly set the unfolded groups directly with unfold.
    QTest::mouseClick(first->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return list()->state().currentUnfoldSet.contains("Group 01"); }));
    drawFrames(10);
    view = list();
    QList<qsizetype> rows;
    for (const ProxiesListItem& item : view->items()) {
        if (item.kind == ProxiesListItem::Kind::row && item.group == 0)
            rows << item.firstMember;
    }
    // Seven members in three columns: 3, 3 and 1, the last row with two empty cells.
    EXPECT_EQ(rows, (QList<qsizetype>{0, 3, 6}));
    // Index 6 is the last of seven members. Index 7 would fall into an empty cell of the last row,
    // which has no rectangle.
    ASSERT_TRUE(view->cellRect(0, 6));
    EXPECT_FALSE(view->cellRect(0, 7));
    EXPECT_EQ(view->lookOf(0, 6).name, QStringLiteral("node-7"));
    // Only members of the unfolded group are watched, so the 32 folded groups add nothing to the
    // count.
    EXPECT_EQ(view->watchedCount(), 7);
    ASSERT_TRUE(view->headerOf(0));
    EXPECT_TRUE(view->headerOf(0)->locateButton());
    EXPECT_TRUE(view->headerOf(0)->testButton());
    ASSERT_TRUE(view->headerOf(1));
    EXPECT_FALSE(view->headerOf(1)->locateButton());
    EXPECT_FALSE(view->headerOf(1)->testButton());
    shot(QStringLiteral("proxies_list_unfolded"));

    // A card press chooses the node.
    const QRectF cell = *view->cellRect(0, 4);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      cell.topLeft().toPoint() + QPoint(30, 12));
    drawFrames(5);
    // Group 01 starts at node-1, so the cell at index 4 is node-5. The choice is checked in the
    // provider and again in the look of the card.
    EXPECT_EQ(rootContainer().read(selectedProxyNameProvider(QStringLiteral("Group 01"))),
              QStringLiteral("node-5"));
    EXPECT_TRUE(list()->lookOf(0, 4).selected);

    rootContainer().read(themeSettingProvider.notifier())->update([](ThemeProps p) {
        p.themeMode = ThemeMode::light;
        return p;
    });
    drawFrames(20);
    ASSERT_TRUE(list()->headerOf(0));
    EXPECT_EQ(list()->headerOf(0)->nameText()->text(), QStringLiteral("Group 01"));
    shot(QStringLiteral("proxies_list_light"));
}

TEST_F(ProxiesList, CellsOfGroupsWhoseJoinedNamesMeetStayApart) {
    // Cells found by a joined "group.member" name would be taken for one another here. The checks
    // cover the three ways this would show: a wrong name, a shared place and a shared watcher.
    openList();
    unfold({QStringLiteral("a.b"), QStringLiteral("a")});
    const qsizetype ab = groupIndex(QStringLiteral("a.b"));
    const qsizetype a = groupIndex(QStringLiteral("a"));
    ASSERT_GE(ab, 0);
    ASSERT_GE(a, 0);
    // The two groups are the last in the profile, so the list is scrolled to its end to bring
    // their cells into view.
    list()->setScrollOffset(list()->maxScrollOffset());
    drawFrames(5);
    ASSERT_TRUE(list()->cellRect(ab, 0));
    ASSERT_TRUE(list()->cellRect(a, 0));
    EXPECT_EQ(list()->lookOf(ab, 0).name, QStringLiteral("c"));
    EXPECT_EQ(list()->lookOf(a, 0).name, QStringLiteral("b.c"));
    EXPECT_NE(list()->cellRect(ab, 0)->top(), list()->cellRect(a, 0)->top());
    // One member in each of the two unfolded groups, counted separately.
    EXPECT_EQ(list()->watchedCount(), 2);
}

TEST_F(ProxiesList, ThePinnedHeaderIsPushedOutAndFollowsASearchWithoutAScroll) {
    openList();
    // Every group is unfolded so that rows lie between the headers. The next header then reaches
    // the pinned one only at the end of a group.
    QStringList all;
    for (const Group& group : list()->state().groups)
        all << group.name;
    unfold(all);
    ProxiesListView* view = list();
    const double h = listHeaderHeight();
    // Halfway through the push of group 12's header by group 13's.
    const double x = view->headerOffsets()[13] - 8 - h / 2;
    // The push at this position is x + h + 8 - offset of header 13, which comes to h / 2.
    view->setScrollOffset(x);
    drawFrames(5);
    ASSERT_TRUE(view->pinnedState());
    // Indexes count from 0 and names from 01, so index 12 is "Group 13".
    EXPECT_EQ(view->pinnedState()->currentIndex, 12);
    EXPECT_NEAR(view->pinnedState()->offset, h / 2, 1);
    ASSERT_TRUE(view->pinnedHeader());
    EXPECT_EQ(view->pinnedHeader()->group().name, QStringLiteral("Group 13"));
    // The layer moves up by the push, hence the negative position.
    EXPECT_NEAR(view->pinnedLayer()->y(), -h / 2, 1);
    shot(QStringLiteral("proxies_list_pinned_pushed"));

    // A wheel turn moves the pinned header with the list.
    wheel(view->viewport(), QPoint(200, 300), -120);
    drawFrames(5);
    EXPECT_EQ(*view->pinnedState(),
              pinnedHeaderStateOf(view->headerOffsets(), view->scrollOffset(), h));

    // A search shows other groups under the same position: the pinned header is the group
    // actually under the top edge, without a scroll.
    const qint64 before = view->pinnedState()->currentIndex;
    // The text is part of node-3 and of node-30 to node-39, so Groups 01 to 03, Groups 24 to 30
    // and "Big" have matching members. Index 12 therefore can't mean the same group any more.
    page()->_onSearch(QStringLiteral("node-3"));
    drawFrames(10);
    view = list();
    ASSERT_LT(view->state().groups.size(), 33);
    const ProxiesListHeaderSelectorState expected =
        pinnedHeaderStateOf(view->headerOffsets(), view->scrollOffset(), h);
    // Makes sure the search really moves the pinned index. If it stayed the same, a state left
    // over from before the search would pass too.
    ASSERT_NE(expected.currentIndex, before);
    ASSERT_TRUE(view->pinnedState());
    EXPECT_EQ(*view->pinnedState(), expected);
    ASSERT_TRUE(view->pinnedHeader());
    EXPECT_EQ(view->pinnedHeader()->group().name, view->state().groups[expected.currentIndex].name);
}

TEST_F(ProxiesList, FoldingBringsTheHeaderIntoView) {
    openList();
    // Group 01 is unfolded to leave room above Group 02, so that the "in view" case can start 50
    // pixels before its header. The others make the list long enough to scroll.
    unfold({QStringLiteral("Group 01"), QStringLiteral("Group 02"), QStringLiteral("Group 20"),
            QStringLiteral("Big")});
    const double h = listHeaderHeight();
    struct Case {
        const char* what;
        const char* group;
        // Where the list stands first, from the group's header offset.
        std::function<double(ProxiesListView*, double offset)> start;
        std::function<double(ProxiesListView*, double offset)> expected;
    };
    const auto viewport = [](ProxiesListView* v) { return double(v->viewport()->height()); };
    for (const Case& c : {
             // From the top, Group 20 lies below the viewport, so its lower edge must end 24
             // pixels above the bottom. Starting 400 past Group 02, its header must come back to
             // the top edge. Starting 50 before it, the header is in view and the list must stay
             // where it is.
             Case{"below", "Group 20", [](ProxiesListView*, double) { return 0.0; },
                  [&](ProxiesListView* v, double o) { return o + h - viewport(v) + 24; }},
             Case{"above", "Group 02", [](ProxiesListView*, double o) { return o + 400; },
                  [](ProxiesListView*, double o) { return o; }},
             Case{"in view", "Group 02", [](ProxiesListView*, double o) { return o - 50; },
                  [](ProxiesListView*, double o) { return o - 50; }},
         }) {
        ProxiesListView* view = list();
        const qsizetype index = groupIndex(QString::fromLatin1(c.group));
        // Folding removes rows below the header only, so the offset read before the fold still
        // holds after it.
        const double offset = view->headerOffsets()[index];
        view->setScrollOffset(c.start(view, offset));
        drawFrames(3);
        const double target = std::clamp(c.expected(view, offset), 0.0, view->maxScrollOffset());
        // The call toggles: the group is in the set passed in, so it is folded. The position is
        // checked before any frame is drawn, so the scroll has to happen within the call.
        view->_handleChange(view->state().currentUnfoldSet, QString::fromLatin1(c.group));
        EXPECT_NEAR(view->scrollOffset(), target, 1) << c.what;
        drawFrames(5);
        // Unfold it again for the next case.
        list()->_handleChange(list()->state().currentUnfoldSet, QString::fromLatin1(c.group));
        drawFrames(5);
    }
}

TEST_F(ProxiesList, AListThatCannotScrollPinsGroupZeroAndFoldsInPlace) {
    openList(QSize(1000, 700));
    // Only group "a" has a member matching this text, which leaves a single folded header that
    // fits the viewport.
    page()->_onSearch(QStringLiteral("b.c"));
    drawFrames(10);
    ProxiesListView* view = list();
    ASSERT_EQ(view->state().groups.size(), 1);
    EXPECT_EQ(view->maxScrollOffset(), 0);
    ASSERT_TRUE(view->pinnedState());
    EXPECT_EQ(view->pinnedState()->currentIndex, 0);
    EXPECT_EQ(view->pinnedState()->offset, 0);
    EXPECT_EQ(view->_getGroupOffset(QStringLiteral("a")), 0);
    // The group is folded at this point, so the toggle unfolds it. Its single row still fits, and
    // the position stays at 0.
    view->_handleChange(view->state().currentUnfoldSet, QStringLiteral("a"));
    drawFrames(5);
    EXPECT_EQ(list()->scrollOffset(), 0);
    EXPECT_TRUE(list()->state().currentUnfoldSet.contains(QStringLiteral("a")));
    // A search that matches nothing: the empty view.
    page()->_onSearch(QStringLiteral("nothing here"));
    drawFrames(10);
    ASSERT_TRUE(list()->emptyView()->isVisible());
    EXPECT_EQ(list()->emptyView()->label()->text(), QStringLiteral("No Proxies yet"));
    // Without groups there is nothing to pin, so the pinned header must go along with the rows.
    EXPECT_FALSE(list()->pinnedHeader());
}

TEST_F(ProxiesList, LocateLandsOnTheSelectedRowAmongTheShownMembers) {
    openList();
    unfold({QStringLiteral("Big"), QStringLiteral("Group 25")});
    // The choice is written straight to the profile, so the card needn't be in view. Group 25 gets
    // no choice and stands for the case without one.
    rootContainer()
        .read(profilesActionProvider.notifier())
        ->updateCurrentSelectedMap(QStringLiteral("Big"), QStringLiteral("HK 3"));
    struct Case {
        const char* query;
        const char* group;
        // The selected member's position among the shown ones; 0 when none is selected.
        qsizetype index;
    };
    // The index counts shown members only. Searching "hk" leaves HK 1 to HK 5 in "Big", with HK 3
    // at 2. Without a search, node-1 to node-24, HK 1 and HK 2 come before it, which gives 26.
    for (const Case& c : {Case{"hk", "Big", 2}, Case{"", "Big", 26}, Case{"", "Group 25", 0}}) {
        page()->_onSearch(QString::fromLatin1(c.query));
        drawFrames(10);
        ProxiesListView* view = list();
        // Each case starts from the top, so the position reached by the case before can't pass for
        // a result.
        view->setScrollOffset(0);
        drawFrames(3);
        const QString group = QString::fromLatin1(c.group);
        const qsizetype at = groupIndex(group);
        ASSERT_GE(at, 0) << c.query;
        ProxiesListHeader* header = view->headerOf(at);
        // The header's height is not part of the sum: the header stays pinned over the top of the
        // viewport, and the row has to land below it. The clamp covers targets near the end of the
        // list, where the row can't be brought that far up.
        const double expected =
            std::clamp(view->headerOffsets()[at] + 8 +
                           scrollOffsetOfIndex(c.index, view->state().columns,
                                               getItemHeight(view->state().proxyCardType)),
                       0.0, view->maxScrollOffset());
        // A header exists as a widget only while it is in view. For a group further down, the
        // method is called directly instead of through the button.
        if (header && header->locateButton()) {
            QTest::mouseClick(header->locateButton(), Qt::LeftButton);
        } else {
            view->_scrollToGroupSelected(group);
        }
        drawFrames(30);
        EXPECT_NEAR(list()->scrollOffset(), expected, 1) << c.query << " " << c.group;
    }
}

TEST_F(ProxiesList, TheUnfoldedGroupsComeBackAfterARestart) {
    openList();
    unfold({QStringLiteral("Group 03"), QStringLiteral("Group 07")});
    const QSet<QString> unfolded{QStringLiteral("Group 03"), QStringLiteral("Group 07")};
    // Time moves on and frames are drawn before the window goes, so that the restart follows a run
    // that had settled.
    clock.advance(700ms);
    drawFrames(10);
    unmount();
    // Neither the profile nor the list layout is set again. Both must come back from what the
    // first run stored, or the list never appears.
    ASSERT_TRUE(mountAt(QSize(1000, 700)));
    // The page is offered once the core has reported the groups again.
    ASSERT_TRUE(settle([&] { return !rootContainer().read(groupsProvider).isEmpty(); }));
    drawFrames(10);
    ASSERT_TRUE(goTo(PageLabel::proxies));
    ASSERT_TRUE(settle([&] { return list() && !list()->state().groups.isEmpty(); }));
    EXPECT_EQ(list()->state().currentUnfoldSet, unfolded);
}

TEST_F(ProxiesList, TheUnfoldedGroupsFollowAProfileSwitch) {
    openList();
    // Reading through the optional needs a current profile, which the import in openList has
    // provided.
    const qint64 first = *rootContainer().read(currentProfileIdProvider);
    unfold({QStringLiteral("Group 03")});
    // A second profile with the same groups starts with every group folded.
    ASSERT_TRUE(importProfile(listProfile(), QStringLiteral("second.yaml")));
    // The profile imported last stands at the end of the list.
    const qint64 second = rootContainer().read(profilesProvider).last().id;
    ASSERT_NE(first, second);
    // Both profiles have 33 groups, so the number alone can't tell which one is shown. The wait
    // also checks the current id, and more frames follow to let the list catch up.
    const auto switchTo = [&](qint64 id) {
        rootContainer().read(currentProfileIdProvider.notifier())->set(id);
        drawFrames(10);
        // The switch can leave the proxies page, so it is opened again only when another page is
        // current.
        if (rootContainer().read(currentPageLabelProvider) != PageLabel::proxies)
            ASSERT_TRUE(goTo(PageLabel::proxies));
        ASSERT_TRUE(settle([&] {
            return list() && rootContainer().read(currentProfileIdProvider) == id &&
                   list()->state().groups.size() == 33;
        }));
        drawFrames(10);
    };
    switchTo(second);
    EXPECT_TRUE(list()->state().currentUnfoldSet.isEmpty());
    unfold({QStringLiteral("Group 05"), QStringLiteral("Big")});
    struct Case {
        qint64 profile;
        QSet<QString> unfolded;
    };
    // The first profile must still have its own set after the second was changed, and the second
    // must have its set again after the visit to the first.
    for (const Case& c : {Case{first, {QStringLiteral("Group 03")}},
                          Case{second, {QStringLiteral("Group 05"), QStringLiteral("Big")}}}) {
        switchTo(c.profile);
        EXPECT_EQ(list()->state().currentUnfoldSet, c.unfolded) << c.profile;
        // The rows shown are those of the unfolded groups.
        QSet<QString> withRows;
        // The items cover the whole list and not only the part in view, so rows of any group left
        // unfolded by mistake would be found without scrolling.
        for (const ProxiesListItem& item : list()->items()) {
            if (item.kind == ProxiesListItem::Kind::row)
                withRows.insert(list()->state().groups[item.group].name);
        }
        EXPECT_EQ(withRows, c.unfolded) << c.profile;
    }
}

TEST_F(ProxiesList, HeaderLooksByIconStyleAndState) {
    openList();
    struct Case {
        ProxiesIconStyle style;
        const char* icon;
    };
    // A null name stands for the style that creates no icon widget at all.
    for (const Case& c : {Case{ProxiesIconStyle::none, nullptr},
                          Case{ProxiesIconStyle::standard, "proxiesListHeaderIconStandard"},
                          Case{ProxiesIconStyle::icon, "proxiesListHeaderIconOnly"}}) {
        setStyle([&](ProxiesStyleProps& p) { p.iconStyle = c.style; });
        ProxiesListHeader* header = list()->headerOf(0);
        ASSERT_TRUE(header) << enumName(c.style).toStdString();
        if (c.icon) {
            ASSERT_TRUE(header->icon());
            EXPECT_EQ(header->icon()->objectName(), QString::fromLatin1(c.icon));
        } else {
            EXPECT_FALSE(header->icon());
        }
        // The pinned copy follows the style too.
        ASSERT_TRUE(list()->pinnedHeader());
        EXPECT_EQ(bool(list()->pinnedHeader()->icon()), c.icon != nullptr);
    }
    ProxiesListHeader* header = list()->headerOf(0);
    EXPECT_EQ(header->nameText()->text(), QStringLiteral("Group 01"));
    // Nothing was chosen in this group, so the first member is shown. The profile's "select" type
    // reads "Selector" here.
    EXPECT_EQ(header->descText()->text(), QStringLiteral("Selector · node-1"));
}

TEST_F(ProxiesList, AHeaderTestRunsOnceAndItsMarkClearsAfterAnUnreadableAnswer) {
    nlohmann::ordered_json script;
    // The late answer of node-2 keeps the test running while the button and the spinners are
    // checked. The unreadable answer of node-3 must not leave the header marked as testing.
    script["delays"]["node-2"] = {{"value", 120}, {"afterMs", 2500}};
    script["delays"]["node-3"] = {{"malformed", true}};
    openList(QSize(1000, 700), script);
    unfold({QStringLiteral("Group 01")});
    ProxiesListHeader* header = list()->headerOf(0);
    ASSERT_TRUE(header && header->testButton());
    const int before = journalCount("asyncTestDelay");
    QTest::mouseClick(header->testButton(), Qt::LeftButton);
    drawFrames(2);
    EXPECT_TRUE(header->isTesting());
    EXPECT_FALSE(header->testButton()->isEnabled());
    // The spinners of the group's cards.
    EXPECT_EQ(delayIndicatorKind(list()->lookOf(0, 1).delay), DelayIndicatorKind::running);
    shot(QStringLiteral("proxies_list_header_testing"));
    // A second press while it runs starts nothing.
    runTaskPaced(header->_delayTest(), clock);
    // The header is looked up anew on each pass, since the widget may not exist at that moment.
    ASSERT_TRUE(settle([&] { return !list()->headerOf(0) || !list()->headerOf(0)->isTesting(); }));
    drawFrames(5);
    // One request for each of the seven members. A second press that had started a test of its own
    // would add more.
    EXPECT_EQ(journalCount("asyncTestDelay") - before, 7);
    ASSERT_TRUE(list()->headerOf(0));
    EXPECT_TRUE(list()->headerOf(0)->testButton()->isEnabled());
    // Index 2 is node-3, whose unreadable answer ends as -1 instead of a spinner that stays. Index
    // 1 is node-2 with its scripted value.
    EXPECT_EQ(list()->lookOf(0, 2).delay, -1);
    EXPECT_EQ(list()->lookOf(0, 1).delay, 120);
}

// ---- the menu and the style sheet ----

TEST_F(ProxiesMenu, ProvidersAreOfferedOnlyWhileThereAreAny) {
    openList();
    EXPECT_FALSE(page()->hasProviders());
    const auto labels = [](const QList<PopupMenuItemData>& items) {
        QStringList out;
        for (const PopupMenuItemData& item : items)
            out << item.label;
        return out;
    };
    // The second argument alone decides whether "Providers" is listed, so the entries can be
    // checked before the page has any provider.
    EXPECT_EQ(labels(proxiesMenuItems(page(), false)), QStringList{QStringLiteral("Settings")});
    EXPECT_EQ(labels(proxiesMenuItems(page(), true)),
              (QStringList{QStringLiteral("Settings"), QStringLiteral("Providers")}));
    ExternalProvider provider;
    provider.name = QStringLiteral("p");
    provider.type = QStringLiteral("Proxy");
    // The provider is put directly into the state, without the core, and the page is expected to
    // follow on the next frames.
    rootContainer().read(providersProvider.notifier())->set({provider});
    drawFrames(3);
    EXPECT_TRUE(page()->hasProviders());
    // The opened menu holds both entries.
    auto* button = find<IconButton>(QStringLiteral("proxiesMenu"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return find<CommonPopupMenu>(); }));
    drawFrames(20);
    CommonPopupMenu* menu = find<CommonPopupMenu>();
    ASSERT_EQ(menu->items()->entries().size(), 2);
    EXPECT_EQ(menu->items()->entries()[1]->item().label, QStringLiteral("Providers"));
    shot(QStringLiteral("proxies_menu_open"));
    navigator()->maybePop();
    drawFrames(20);
    rootContainer().read(providersProvider.notifier())->set({});
    drawFrames(3);
    EXPECT_FALSE(page()->hasProviders());
}

TEST_F(ProxiesMenu, SettingsOpensTheStyleSheetWhereListAndTabSwitchTheLayout) {
    // This test doesn't use openList, because it has to start in the tab layout.
    coreFiles.setScript(nlohmann::ordered_json::object());
    ASSERT_TRUE(mountAt(QSize(1000, 700)));
    ASSERT_TRUE(importProfile(listProfile(), QStringLiteral("list.yaml")));
    ASSERT_TRUE(goTo(PageLabel::proxies));
    ASSERT_TRUE(settle([&] { return page() && page()->tabView(); }));
    EXPECT_TRUE(page()->locateButton());
    auto* button = find<IconButton>(QStringLiteral("proxiesMenu"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return find<CommonPopupMenu>(); }));
    drawFrames(20);
    CommonPopupMenu* menu = find<CommonPopupMenu>();
    // The profile brings no providers, so "Settings" is the only entry.
    ASSERT_EQ(menu->items()->entries().size(), 1);
    QTest::mouseClick(menu->items()->entries()[0], Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return find<ProxiesSetting>(); }));
    drawFrames(30);
    ProxiesSetting* sheet = find<ProxiesSetting>();
    // The icon style concerns the list headers, so its section is absent while the tab layout is
    // chosen.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("proxiesSettingIconStyle")));
    // Clicks the choice at that index within a section of the sheet. The section is looked up on
    // each call, because sections come and go with the layout.
    const auto choose = [&](const char* section, int index) {
        QWidget* block = sheet->findChild<QWidget*>(QString::fromLatin1(section));
        ASSERT_TRUE(block) << section;
        QList<QWidget*> cards;
        // Hidden cards are left out, so the index counts only the choices on offer.
        for (QWidget* card : block->findChildren<QWidget*>(QStringLiteral("proxiesSettingChoice")))
            if (!card->testAttribute(Qt::WA_WState_Hidden) || card->isVisible())
                cards << card;
        ASSERT_GT(cards.size(), index) << section;
        QWidget* target = cards[index];
        // A choice is built from one of two card types, and the click must go to the inner surface
        // of whichever it is.
        auto* info = qobject_cast<SettingInfoCard*>(target);
        auto* text = qobject_cast<SettingTextCard*>(target);
        QWidget* surface = info ? static_cast<QWidget*>(info->card()->surface())
                                : static_cast<QWidget*>(text->card()->surface());
        QTest::mouseClick(surface, Qt::LeftButton);
        drawFrames(20);
    };
    choose("proxiesSettingStyle", 1);
    EXPECT_EQ(rootContainer().read(proxiesStyleSettingProvider).type, ProxiesType::list);
    // The sheet stays open and the page behind it follows.
    ASSERT_TRUE(find<ProxiesSetting>());
    EXPECT_TRUE(page()->listView());
    EXPECT_FALSE(page()->locateButton());
    QWidget* iconStyle = find<QWidget>(QStringLiteral("proxiesSettingIconStyle"));
    QWidget* size = find<QWidget>(QStringLiteral("proxiesSettingSize"));
    ASSERT_TRUE(iconStyle && size);
    // Both positions are mapped to the sheet, since positions relative to different parents
    // couldn't be compared.
    EXPECT_GT(iconStyle->mapTo(sheet, QPoint()).y(), size->mapTo(sheet, QPoint()).y());
    shot(QStringLiteral("proxies_style_sheet_list"));
    choose("proxiesSettingIconStyle", 2);
    EXPECT_EQ(rootContainer().read(proxiesStyleSettingProvider).iconStyle, ProxiesIconStyle::icon);
    choose("proxiesSettingStyle", 0);
    EXPECT_EQ(rootContainer().read(proxiesStyleSettingProvider).type, ProxiesType::tab);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("proxiesSettingIconStyle")));
    EXPECT_TRUE(page()->tabView());

    // The selected value writes nothing.
    int changes = 0;
    // The returned handle is kept in a variable so that the listener stays in place for the rest
    // of the test.
    auto watch = rootContainer().listen(proxiesStyleSettingProvider,
                                        [&](const ProxiesStyleProps&) { ++changes; });
    // Tab and the layout at index 1 are already the current values, so neither click may reach the
    // listener.
    choose("proxiesSettingStyle", 0);
    choose("proxiesSettingLayout", 1);
    EXPECT_EQ(changes, 0);
    // Sorting by delay reads the groups once, 600 ms later, without a test.
    const int reads = journalCount("getProxies");
    const int tests = journalCount("asyncTestDelay");
    // The sort order is a real change and must notify exactly once. The groups must not be read
    // yet, because the test clock hasn't moved.
    choose("proxiesSettingSort", 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(journalCount("getProxies"), reads);
    // Passes the 600 ms delay with a little to spare. The frames drawn after the first read give a
    // second one time to show up before the exact count is checked.
    clock.advance(650ms);
    ASSERT_TRUE(settle([&] { return journalCount("getProxies") > reads; }));
    drawFrames(20);
    EXPECT_EQ(journalCount("getProxies"), reads + 1);
    EXPECT_EQ(journalCount("asyncTestDelay"), tests);
}

TEST_F(ProxiesSettingSheet, DensityGivesTheColumnsAtFiveHundred) {
    openList(QSize(500, 800));
    // At this width the window has its navigation bar, which confirms that the narrow arrangement
    // is being measured.
    ASSERT_TRUE(find<HomeNavigationBar>());
    struct Case {
        ProxiesLayout layout;
        qint64 columns;
    };
    // The same loose setting that gives three columns at a width of 1000 gives one here, so
    // density shifts the count and the width sets its base.
    for (const Case& c : {Case{ProxiesLayout::tight, 3}, Case{ProxiesLayout::loose, 1},
                          Case{ProxiesLayout::standard, 2}}) {
        setStyle([&](ProxiesStyleProps& p) { p.layout = c.layout; });
        EXPECT_EQ(list()->state().columns, c.columns) << enumName(c.layout).toStdString();
    }
}

}  // namespace
}  // namespace ostrune::test
