// The ten navigation items, completed from the page table, and the navigation state by
// start-up state, profiles, groups, the logs setting and the width.
#include "providers/navigation.h"

#include <gtest/gtest.h>

#include "providers/database_lists.h"
#include "providers/navigation_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "providers_test_support.h"

using namespace ostrune;

namespace {

using M = NavigationItemMode;

// One named function is used both in the page table and in the expected value, so the two
// callbacks wrap the same target and can be compared. It is not called here, so the null result
// does not matter.
QWidget* buildNothing(QWidget*) {
    return nullptr;
}

TEST(NavigationItemsTest, TenItemsInOrderWithTheirPlacementsAndDescriptions) {
    Navigation bare;
    // The first argument decides whether proxies is offered and the second whether logs is, as the
    // withheld list below shows by its items 2 and 7.
    const QList<NavigationItem> offered = bare.getItems(true, true);
    QList<PageLabel> labels;
    for (const NavigationItem& item : offered)
        labels << item.label;
    EXPECT_EQ(labels,
              (QList<PageLabel>{PageLabel::home, PageLabel::dashboard, PageLabel::proxies,
                                PageLabel::profiles, PageLabel::requests, PageLabel::connections,
                                PageLabel::resources, PageLabel::logs, PageLabel::tools,
                                PageLabel::recommendations}));
    EXPECT_EQ(offered[2].modes, (QList<M>{M::mobile, M::desktop}));
    EXPECT_EQ(offered[4].modes, (QList<M>{M::desktop, M::more}));
    EXPECT_EQ(offered[4].description, QStringLiteral("requestsDesc"));
    EXPECT_EQ(offered[6].modes, (QList<M>{M::more}));
    EXPECT_EQ(offered[6].description, QStringLiteral("resourcesDesc"));
    EXPECT_EQ(offered[7].modes, (QList<M>{M::desktop, M::more}));
    EXPECT_EQ(offered[7].description, QStringLiteral("logsDesc"));
    EXPECT_EQ(offered[0].description, std::nullopt);
    // Without a page table the items carry no icon and no builder.
    EXPECT_FALSE(offered[0].builder);
    EXPECT_EQ(offered[0].icon, IconData{});

    // A withheld item stays in the list with no placement instead of being removed, so positions
    // do not shift: logs is still item 7 and keeps its description.
    const QList<NavigationItem> withheld = bare.getItems(false, false);
    EXPECT_TRUE(withheld[2].modes.isEmpty());
    EXPECT_TRUE(withheld[7].modes.isEmpty());
    EXPECT_EQ(withheld[7].description, QStringLiteral("logsDesc"));
}

TEST(NavigationItemsTest, AnInstalledPageTableCompletesEveryItem) {
    Navigation withPages;
    QMap<PageLabel, NavigationPage> pages;
    // Going through all enum values gives every label a page. Only dashboard gets the keep flag,
    // so an item completed from another label's page would be noticed.
    for (const PageLabel label : enumValues<PageLabel>())
        pages.insert(label, NavigationPage{IconData{enumName(label) + "_icon"},
                                           label == PageLabel::dashboard, buildNothing});
    withPages.setPages(pages);
    // Logs is withheld in this call but is still visited by the loop, so items without a placement
    // must be completed as well.
    for (const NavigationItem& item : withPages.getItems(true, false)) {
        SCOPED_TRACE(enumName(item.label).toStdString());
        EXPECT_EQ(item.icon.name, enumName(item.label) + "_icon");
        EXPECT_EQ(item.keep, item.label == PageLabel::dashboard);
        EXPECT_EQ(item.builder, (Callback<QWidget*(QWidget*)>(buildNothing)));
    }
}

// Reduces items to their labels, keeping the order, so the tests compare which pages appear and
// where without repeating every other field.
QList<PageLabel> labelsOf(const QList<NavigationItem>& items) {
    QList<PageLabel> labels;
    for (const NavigationItem& item : items)
        labels << item.label;
    return labels;
}

// Rows fill this in order and may stop early, the rest taking these defaults: {false, 1} means one
// profile before start-up, in rule mode, with logs off and a width of 1000. A new field belongs at
// the end, or the existing rows shift.
struct Shell {
    bool init = false;
    int profiles = 0;
    Mode mode = Mode::rule;
    bool openLogs = false;
    double width = 1000;
};

std::unique_ptr<rx::Container> shellContainer(const Shell& shell) {
    QList<Profile> profiles;
    for (int i = 0; i < shell.profiles; ++i) {
        Profile profile;
        profile.id = i + 1;
        profiles << profile;
    }
    // This group is present in every container, even for the rows without a profile, so those rows
    // can show whether groups are taken into account at all.
    Group visible;
    visible.name = QStringLiteral("Proxy");
    visible.all = {Proxy{QStringLiteral("HK"), QStringLiteral("Trojan"), std::nullopt}};
    AppSettingProps app;
    app.openLogs = shell.openLogs;
    PatchClashConfig patch;
    patch.mode = shell.mode;
    return std::make_unique<rx::Container>(std::vector<rx::Override>{
        initProvider.overrideWithState(shell.init), profilesProvider.overrideWithState(profiles),
        groupsProvider.overrideWithState({visible}), appSettingProvider.overrideWithState(app),
        patchClashConfigProvider.overrideWithState(patch),
        viewSizeProvider.overrideWithState(QSizeF(shell.width, 700))});
}

// Before start-up has finished the profiles decide whether proxies is shown; afterwards the groups
// and the mode do. Width then decides which pages stand in the navigation and which among the
// further tools.
TEST(NavigationStateTest, PagesOfferedAndPlacedByStateAndWidth) {
    using P = PageLabel;
    struct Row {
        const char* what;
        Shell shell;
        QList<PageLabel> shown;
        QList<PageLabel> more;
    };
    const QList<P> wideWithoutProxies = {P::home,           P::dashboard,   P::profiles,
                                         P::requests,       P::connections, P::tools,
                                         P::recommendations};
    const QList<P> wideWithProxies = {P::home,     P::dashboard,   P::proxies, P::profiles,
                                      P::requests, P::connections, P::tools,   P::recommendations};
    // The first row hides proxies although a group exists, because start-up is not done and there
    // is no profile. The fourth shows it with no profile, because start-up is done. Direct mode
    // hides it despite having both a group and a profile. At 600 wide, requests, connections and
    // logs move to the further tools.
    const std::vector<Row> rows = {
        {"no profile before start-up", {false, 0}, wideWithoutProxies, {P::resources}},
        {"a profile before start-up", {false, 1}, wideWithProxies, {P::resources}},
        {"direct mode after start-up", {true, 1, Mode::direct}, wideWithoutProxies, {P::resources}},
        {"groups after start-up", {true, 0, Mode::rule}, wideWithProxies, {P::resources}},
        {"logs on",
         {true, 0, Mode::rule, true},
         {P::home, P::dashboard, P::proxies, P::profiles, P::requests, P::connections, P::logs,
          P::tools, P::recommendations},
         {P::resources}},
        {"601 wide", {true, 0, Mode::rule, false, 601}, wideWithProxies, {P::resources}},
        {"600 wide",
         {true, 0, Mode::rule, true, 600},
         {P::home, P::dashboard, P::proxies, P::profiles, P::tools, P::recommendations},
         {P::requests, P::connections, P::resources, P::logs}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto container = shellContainer(row.shell);
        const NavigationState state = container->read(navigationStateProvider);
        EXPECT_EQ(labelsOf(state.navigationItems), row.shown);
        EXPECT_EQ(labelsOf(container->read(moreToolsSelectorStateProvider).navigationItems),
                  row.more);
        // Both bounds belong to the narrower view: 601 is laptop and 600 is mobile, just as 840
        // would still be laptop.
        EXPECT_EQ(state.viewMode, row.shell.width > 840   ? ViewMode::desktop
                                  : row.shell.width > 600 ? ViewMode::laptop
                                                          : ViewMode::mobile);
    }
}

TEST(NavigationStateTest, CurrentIndexFollowsThePageAndIsZeroForAFurtherTool) {
    const auto container = shellContainer({true, 0, Mode::rule, false, 1000});
    const auto page = container->read(currentPageLabelProvider.notifier());
    page->set(PageLabel::profiles);
    // The index counts the pages shown, not all ten: home 0, dashboard 1, proxies 2, profiles 3.
    // With proxies hidden, profiles would come one place earlier.
    EXPECT_EQ(container->read(navigationStateProvider).currentIndex, 3);
    // Resources is listed only among the further tools.
    page->set(PageLabel::resources);
    EXPECT_EQ(container->read(navigationStateProvider).pageLabel, PageLabel::resources);
    // The page label is kept as chosen while the index falls back to 0, so index 0 alone does not
    // prove that home is the current page.
    EXPECT_EQ(container->read(navigationStateProvider).currentIndex, 0);
}

TEST(NavigationStateTest, MembersAndProfileDataDoNotRebuildTheNavigation) {
    const auto container = shellContainer({true, 1, Mode::rule, false, 1000});
    test::Told told(*container, navigationStateProvider);
    // Adding a member keeps the group list non-empty, and 1200 is on the same side of the desktop
    // bound as 1000. Both inputs change, but nothing the navigation shows does.
    QList<Group> more = container->read(groupsProvider);
    more[0].all.append(Proxy{QStringLiteral("JP"), QStringLiteral("Vmess"), std::nullopt});
    container->read(groupsProvider.notifier())->set(more);
    container->read(viewSizeProvider.notifier())->set(QSizeF(1200, 700));
    EXPECT_EQ(told.count(), 0);
    // With no groups left after start-up the proxies page goes, which is the single change
    // counted.
    container->read(groupsProvider.notifier())->set({});
    EXPECT_EQ(told.count(), 1);
}

TEST(LayoutStateTest, DashboardAndProfileColumnsFollowTheContentWidth) {
    // Widths 0 and -10 beside the rail give views of 72 and 62, in the mobile view, where the
    // content is as wide as the view.
    struct Row {
        double besideRail;
        double contentWidth;
        qint64 columns;
    };
    // The window is the first number plus the rail's 72. Thus 559 gives a window of 631, laptop,
    // with 559 left for content and one column, while 560 is the first width with two. The last
    // two rows also check that narrow content never drops below one column.
    for (const Row& row : {Row{559, 559, 1}, Row{560, 560, 2}, Row{0, 72, 1}, Row{-10, 62, 1}}) {
        SCOPED_TRACE(row.besideRail);
        rx::Container container(
            {viewSizeProvider.overrideWithState(QSizeF(row.besideRail + 72, 700)),
             sideWidthProvider.overrideWithState(72.0)});
        EXPECT_EQ(container.read(profilesStateProvider).columns, row.columns);
        EXPECT_EQ(container.read(dashboardStateProvider),
                  (DashboardState{AppSettingProps().dashboardWidgets, row.contentWidth}));
    }
    rx::Container container({viewSizeProvider.overrideWithState(QSizeF(700, 700))});
    test::Told told(container, profilesStateProvider);
    container.read(viewSizeProvider.notifier())->set(QSizeF(800, 700));
    EXPECT_EQ(told.count(), 0);
    // 840 is not yet desktop, so the view mode is the same as at 700 and 800 and the announcement
    // comes from the column count.
    container.read(viewSizeProvider.notifier())->set(QSizeF(840, 700));
    EXPECT_EQ(told.count(), 1);
}

}  // namespace
