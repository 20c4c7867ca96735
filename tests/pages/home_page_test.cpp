// The home shell: following the page label, the bar and the rail, kept and fresh pages, back
// requests, and the table of the ten pages.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "actions/system_action.h"
#include "fake_process_memory.h"
#include "fake_stores.h"
#include "home_fixture.h"
#include "pages/beginner_home/beginner_home_view.h"
#include "pages/recommendations/recommendations_view.h"
#include "platform/system.h"
#include "scripted_system_platform.h"
#include "storage/preferences.h"
#include "views/dashboard/dashboard_view.h"
#include "views/tools/tools_view.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/window/app_icon.h"

using namespace ostrune;
using test::HomeShell;
using test::ShellSetup;

namespace {

// The clock is a member of the fixture, so it outlives the shells that the tests make as locals
// and that refer to it.
struct HomePageTest : ::testing::Test {
    test::VirtualScheduler clock;
};

// The name is set as object name too, so a test can find the page again with findChild() after
// pushing it.
QWidget* subPage(const QString& name) {
    auto* page = new QLabel(name);
    page->setObjectName(name);
    return page;
}

// The index of the label in the list, or -1 when it has no item. The position is looked up because
// it differs between the narrow and the wide list.
int positionOf(const QList<NavigationItem>& items, PageLabel label) {
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].label == label)
            return i;
    }
    return -1;
}

TEST_F(HomePageTest, BarTapSlidesOnlyInTheNarrowViewWithTheSetting) {
    struct Row {
        const char* what;
        int width;
        bool animate;
        bool slides;
    };
    for (const Row& row :
         {Row{"narrow, animated", 500, true, true}, Row{"narrow, setting off", 500, false, false},
          Row{"laptop", 700, true, false}, Row{"desktop", 1000, true, false}}) {
        SCOPED_TRACE(row.what);
        HomeShell shell(clock, ShellSetup{.width = row.width, .animate = row.animate});
        EXPECT_EQ(shell.shownName(), "home");
        // Up to 600 wide the shell shows the bar, above that the rail. Both hold the dashboard at
        // index 1, so the rows differ in layout and not in target.
        if (row.width <= 600) {
            ASSERT_TRUE(shell.bar().isVisible());
            QTest::mouseClick(&shell.bar(), Qt::LeftButton, {},
                              shell.bar().destinationRect(1).center());
        } else {
            EXPECT_FALSE(shell.bar().isVisible());
            AppNavigationRail* rail = shell.sidebar().rail();
            QTest::mouseClick(rail, Qt::LeftButton, {}, rail->destinationRect(1).center());
        }
        // No time passes here, so a slide is caught at its very start. The label and the page
        // number must already be the new ones, although the picture has yet to move.
        shell.flush();
        EXPECT_EQ(shell.label(), PageLabel::dashboard);
        EXPECT_EQ(shell.pageView().page(), 1);
        EXPECT_EQ(shell.pageView().isSliding(), row.slides);
        if (row.slides) {
            EXPECT_EQ(shell.shownName(), "dashboard");
            EXPECT_FALSE(shell.pageView().currentPage()->isVisible())
                << "painted from pictures while it slides";
            // Stops 20 ms short of the end, where it must still slide. The 40 ms after that go 20
            // ms past the end.
            shell.advance(HomePageView::kSlideMs - 20);
            EXPECT_TRUE(shell.pageView().isSliding());
            shell.advance(40);
        }
        EXPECT_FALSE(shell.pageView().isSliding());
        EXPECT_EQ(shell.shownName(), "dashboard");
        EXPECT_TRUE(shell.pageView().currentPage()->isVisible());
        EXPECT_EQ(shell.pageView().builtPageCount(), 1) << "the home page is not kept";
    }
}

TEST_F(HomePageTest, WideningSwapsTheBarForTheRailAndPagesPushBesideIt) {
    HomeShell shell(clock, ShellSetup{.width = 500, .label = PageLabel::tools});
    // Worked out from the items of the narrow view. The wide view has a different list, so the
    // same page gets another index after the resize.
    const int narrowPosition = positionOf(shell.pageView().items(), PageLabel::tools);
    EXPECT_EQ(shell.pageView().page(), narrowPosition);
    EXPECT_TRUE(shell.bar().isVisible());
    EXPECT_FALSE(shell.sidebar().sideBar()->isVisible());
    // A QPointer turns null when its widget is destroyed. Comparing it after the resize therefore
    // shows that the same page was moved and not built again.
    QPointer<QWidget> tools = shell.pageView().currentView();

    shell.resize(1000);
    const int widePosition = positionOf(shell.pageView().items(), PageLabel::tools);
    ASSERT_NE(widePosition, narrowPosition);
    EXPECT_EQ(shell.pageView().page(), widePosition);
    // An index change here comes from the list and not from the user, so it must not look like a
    // move between pages.
    EXPECT_FALSE(shell.pageView().isSliding()) << "a changed item count jumps";
    EXPECT_EQ(shell.shownName(), "tools");
    EXPECT_EQ(shell.pageView().currentView(), tools) << "the page moves onto its own navigator";
    EXPECT_EQ(shell.pageView().builtPageCount(), 1);
    EXPECT_FALSE(shell.bar().isVisible());
    EXPECT_TRUE(shell.sidebar().sideBar()->isVisible());
    EXPECT_EQ(shell.sidebar().rail()->selectedIndex(), widePosition);

    QWidget* view = shell.pageView().currentView();
    auto pushed = BaseNavigator::push<int>(view, subPage("details"));
    // Long enough for the push transition to end, so that the sub-page stands at its final place
    // when its position is measured.
    shell.advance(400);
    // One route is the home page itself. A second one would mean that the sub-page covered the
    // rail as well.
    EXPECT_EQ(shell.root->routes().size(), 1u) << "the window's navigator is left alone";
    Navigator* own = Navigator::of(view);
    ASSERT_NE(own, shell.root);
    EXPECT_TRUE(own->canPop());
    const QWidget* details = own->topRoute()->view();
    // The left edge in window coordinates. It has to equal the rail's width, which means that the
    // sub-page starts exactly where the rail ends.
    const QPoint left = details->mapTo(shell.window.get(), QPoint(0, 0));
    EXPECT_EQ(left.x(), shell.sidebar().sideBar()->width()) << "beside the rail";
    EXPECT_TRUE(shell.sidebar().sideBar()->isVisible());

    shell.resize(500);
    EXPECT_EQ(shell.pageView().page(), narrowPosition);
    EXPECT_EQ(shell.pageView().currentView(), tools);
    // In the narrow view the page has no navigator of its own, so the nearest one above it is the
    // window's. That is why the next push covers the bar too.
    EXPECT_EQ(Navigator::of(tools), shell.root);
    EXPECT_TRUE(shell.bar().isVisible());
    auto narrowPush = BaseNavigator::push<int>(shell.pageView().currentView(), subPage("covers"));
    shell.advance(400);
    EXPECT_EQ(shell.root->routes().size(), 2u) << "the narrow view pushes over the whole window";
}

TEST_F(HomePageTest, ItemsComingAndGoingKeepTheLabelAndTheRightPage) {
    {
        SCOPED_TRACE("the current page's item disappears");
        HomeShell shell(clock,
                        ShellSetup{.width = 1000, .groups = true, .label = PageLabel::proxies});
        // With groups the list begins home, dashboard, proxies, which gives index 2.
        ASSERT_EQ(shell.pageView().page(), 2);
        EXPECT_EQ(shell.sidebar().rail()->selectedIndex(), 2);
        shell.setGroups(false);
        // The label and the page stay although their item is gone, and the rail falls back to
        // index 0 because it has nothing to highlight for the label.
        EXPECT_EQ(shell.label(), PageLabel::proxies);
        EXPECT_EQ(shell.pageView().page(), 2);
        EXPECT_EQ(shell.sidebar().rail()->selectedIndex(), 0) << "highlights home";
        shell.setLabel(PageLabel::tools);
        EXPECT_EQ(shell.shownName(), "tools") << "moves as usual afterwards";
    }
    {
        SCOPED_TRACE("an item is added before the current page");
        HomeShell shell(clock,
                        ShellSetup{.width = 1000, .groups = false, .label = PageLabel::profiles});
        // Without the proxies page, profiles stands at index 2. Adding proxies in front of it
        // moves it to 3, and the page number has to follow the label and not the old index.
        ASSERT_EQ(shell.pageView().page(), 2);
        QPointer<QWidget> profiles = shell.pageView().currentView();
        shell.setGroups(true);
        EXPECT_EQ(shell.pageView().page(), 3);
        EXPECT_EQ(shell.shownName(), "profiles");
        EXPECT_EQ(shell.pageView().currentView(), profiles) << "the kept page stays as it was";
        EXPECT_EQ(shell.sidebar().rail()->selectedIndex(), 3);
    }
    {
        SCOPED_TRACE("a label without an item");
        HomeShell shell(clock, ShellSetup{.width = 1000, .label = PageLabel::dashboard});
        shell.setLabel(PageLabel::resources);
        // The label has changed but no item matches it, so the view keeps the dashboard it was
        // showing.
        EXPECT_EQ(shell.pageView().page(), 1);
        EXPECT_EQ(shell.shownName(), "dashboard");
    }
}

TEST_F(HomePageTest, KeptPagesComeBackAsLeftOthersFreshlyBuilt) {
    HomeShell shell(clock, ShellSetup{.width = 1000, .label = PageLabel::dashboard});
    // The dashboard is not a kept page and proxies is one, so the two pointers show both
    // behaviours: the first must turn null after leaving, the second must not.
    QPointer<QWidget> dashboard = shell.pageView().currentView();
    shell.setLabel(PageLabel::proxies);
    shell.settle();
    EXPECT_TRUE(dashboard.isNull()) << "a page that is not kept goes when it leaves";
    QPointer<QWidget> proxies = shell.pageView().currentView();
    // Opened on the page's own navigator before leaving, to see later that keeping a page also
    // keeps what is open on it.
    auto pushed = BaseNavigator::push<int>(proxies, subPage("group"));
    shell.advance(400);

    shell.setLabel(PageLabel::dashboard);
    shell.settle();
    EXPECT_NE(shell.pageView().currentView(), nullptr);
    EXPECT_EQ(shell.shownName(), "dashboard");
    ASSERT_FALSE(proxies.isNull());
    // Asked relative to the window: the kept page is alive but hidden, while the dashboard stands
    // in front.
    EXPECT_FALSE(proxies->isVisibleTo(shell.window.get()));
    // The hidden proxies page and a newly built dashboard.
    EXPECT_EQ(shell.pageView().builtPageCount(), 2);

    shell.setLabel(PageLabel::proxies);
    shell.settle();
    EXPECT_EQ(shell.pageView().currentView(), proxies.data());
    Navigator* own = Navigator::of(proxies);
    ASSERT_NE(own, shell.root);
    // The page itself and the sub-page pushed before leaving.
    EXPECT_EQ(own->routes().size(), 2u) << "its sub-page is still open";
    EXPECT_NE(own->topRoute()->view()->findChild<QLabel*>("group"), nullptr);
}

// The process-wide system service and preferences that going back uses, recording the hide.
struct BackServices {
    // Declared before the system, whose hooks write into it, so it exists before the first call
    // and outlives the last one.
    QStringList effects;
    std::shared_ptr<test::MemoryPreferencesBackend> backend =
        std::make_shared<test::MemoryPreferencesBackend>();
    // Uses the backend declared just above, so these two members have to stay in this order.
    Preferences preferences{backend, std::make_shared<test::MemoryCredentialStore>()};
    System system;

    BackServices()
        : system(std::make_unique<test::ScriptedSystemPlatform>(),
                 System::Hooks{
                     .hideWindow = [this]() -> QCoro::Task<> {
                         effects << "hide";
                         co_return;
                     },
                     .endProcess =
                         [this](int code) { effects << QStringLiteral("end %1").arg(code); }}) {
        // Installed as bare process-wide pointers to members. The destructor takes them out again,
        // so the next test does not meet a dead service.
        setSystemService(&system);
        setPreferences(&preferences);
    }
    ~BackServices() {
        setSystemService(nullptr);
        setPreferences(nullptr);
    }
};

TEST_F(HomePageTest, BackClosesTheOpenSubPageElseGoesBackUnlessBlocked) {
    struct Row {
        const char* what;
        int width;
        bool subPage;
        bool blocked;
        QStringList effects;
        // In the narrow view the sub-page is a second route on the window's navigator and going
        // back removes it. In the wide view it never was there. Either way 1 has to remain.
        size_t rootRoutes;
    };
    const Row rows[] = {
        {"wide, sub-page open", 1000, true, false, {}, 1},
        {"narrow, sub-page open", 500, true, false, {}, 1},
        {"wide, nothing open", 1000, false, false, {"hide"}, 1},
        {"narrow, nothing open", 500, false, false, {"hide"}, 1},
        {"back blocked", 1000, false, true, {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BackServices services;
        // Made after the services and so destroyed before them, which keeps them installed while
        // the shell is taken down.
        HomeShell shell(clock, ShellSetup{.width = row.width, .label = PageLabel::profiles});
        QWidget* view = shell.pageView().currentView();
        if (row.subPage) {
            auto pushed = BaseNavigator::push<int>(view, subPage("sub"));
            shell.advance(400);
        }
        if (row.blocked)
            shell.container->read(backBlockProvider.notifier())->backBlock();
        // True in every row, also when going back is blocked: the request counts as handled, and
        // the effects tell what was done with it.
        EXPECT_TRUE(Navigator::back(shell.window.get()));
        shell.advance(400);
        shell.settle();
        // With nothing open the window is hidden and the process is not ended, which would be
        // recorded as an "end" entry. The setup leaves minimizeOnExit on.
        EXPECT_EQ(services.effects, row.effects);
        EXPECT_EQ(shell.root->routes().size(), row.rootRoutes);
        // Holds for the blocked row too, as no sub-page was opened there.
        EXPECT_FALSE(Navigator::of(view)->canPop());
        EXPECT_EQ(shell.pageView().currentView(), view) << "the page itself stays";
    }
}

TEST_F(HomePageTest, EveryPageCarriesItsIconKeepFlagAndNamedView) {
    struct Row {
        PageLabel label;
        const char* icon;
        bool keep;
    };
    const Row rows[] = {
        {PageLabel::home, "home", false},
        {PageLabel::dashboard, "space_dashboard", false},
        {PageLabel::proxies, "article", true},
        {PageLabel::profiles, "folder", true},
        {PageLabel::requests, "view_timeline", true},
        {PageLabel::connections, "ballot", true},
        {PageLabel::resources, "storage", true},
        {PageLabel::logs, "adb", true},
        {PageLabel::tools, "construction", true},
        {PageLabel::recommendations, "recommend", false},
    };
    AppLocalizations::load(Locale(QStringLiteral("en")));
    installNavigationPages();
    // The built pages read the settings only, and no core is there; the memory card reads a fake.
    rx::Container container({appSettingProvider.overrideWithState(AppSettingProps{})});
    // Clears the global pointer on every way out, also when an ASSERT returns early. It is
    // declared after the container and so runs before the container is destroyed.
    struct ContainerScope {
        explicit ContainerScope(rx::Container* container) { globalState().setContainer(container); }
        ~ContainerScope() { globalState().setContainer(nullptr); }
    } containerScope(&container);
    test::FakeProcessMemory memory;
    const test::ProcessMemoryScope memoryScope(&memory);
    const QList<NavigationItem> items = navigation().getItems(true, true);
    // An ASSERT, because the loop reads the items by the index of the rows and would run past a
    // shorter list. The order of the rows is the order of the navigation.
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(enumName(row.label).toStdString());
        const NavigationItem& item = items[static_cast<qsizetype>(i)];
        EXPECT_EQ(item.label, row.label);
        EXPECT_EQ(item.icon.name, QString::fromLatin1(row.icon));
        EXPECT_EQ(item.keep, row.keep);
        ASSERT_TRUE(item.builder);
        if (row.label == PageLabel::tools) {
            // A built screen: it keeps the page's name on its frame.
            std::unique_ptr<QWidget> tools(item.builder(nullptr));
            EXPECT_EQ(tools->objectName(), enumName(row.label));
            EXPECT_NE(tools->findChild<ToolsView*>(), nullptr);
            continue;
        }
        // The builder gets no parent, so the test owns the view and deletes it at the end of the
        // round.
        std::unique_ptr<QWidget> view(item.builder(nullptr));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->objectName(), enumName(row.label));
        if (row.label == PageLabel::recommendations)
            EXPECT_NE(qobject_cast<RecommendationsView*>(view.get()), nullptr);
        if (row.label == PageLabel::home) {
            // The start page's bar carries only its actions, no title.
            auto* home = qobject_cast<BeginnerHomeView*>(view.get());
            ASSERT_NE(home, nullptr);
            EXPECT_EQ(home->scaffold()->view().title, QString());
            continue;
        }
        // A built page holds its frame; one not built yet is the frame.
        auto* scaffold = qobject_cast<CommonScaffoldState*>(view.get());
        // The frame is looked for in three places: the view itself, the dashboard's own accessor
        // and then the first one among the children.
        if (auto* dashboard = qobject_cast<DashboardView*>(view.get()))
            scaffold = dashboard->scaffold();
        if (!scaffold)
            scaffold = view->findChild<CommonScaffoldState*>();
        ASSERT_NE(scaffold, nullptr) << "every page stands in its frame";
        EXPECT_EQ(scaffold->view().title, pageLabelText(row.label, nullptr));
    }
    EXPECT_EQ(pageLabelText(PageLabel::connections, nullptr), "Connections");

    const QList<NavigationItem> rebuilt = navigation().getItems(true, true);
    // Compares whole items, so equal lists mean that a rebuild does not look like a change to
    // whoever watches them.
    EXPECT_EQ(rebuilt, items) << "a rebuilt list hands the same builders";
    EXPECT_NE(navigation().getItems(false, true), items);
}

TEST_F(HomePageTest, TheRailFollowsLayoutLabelsAndLanguage) {
    {
        SCOPED_TRACE("narrow: no rail, the side width stays");
        HomeShell shell(clock, ShellSetup{.width = 1000});
        EXPECT_DOUBLE_EQ(shell.sideWidth(), shell.sidebar().sideBar()->width());
        EXPECT_EQ(shell.sidebar().sideBar()->width(), AppNavigationRail::kMinWidth);
        // Remembered from the wide layout. With the rail hidden the stored width must keep this
        // value and not fall to 0.
        const double wide = shell.sideWidth();
        shell.resize(500);
        EXPECT_FALSE(shell.sidebar().sideBar()->isVisible());
        EXPECT_EQ(shell.sidebar().content()->width(), 500);
        EXPECT_DOUBLE_EQ(shell.sideWidth(), wide);
    }
    {
        SCOPED_TRACE("hiding the labels");
        HomeShell shell(clock, ShellSetup{.width = 1000, .showLabel = true, .openLogs = true});
        const int labelled = shell.sidebar().sideBar()->width();
        // With labels shown the rail grows to fit its longest text, so it ends up wider than its
        // minimum.
        EXPECT_GT(labelled, AppNavigationRail::kMinWidth) << "\"Connections\" needs the room";
        EXPECT_DOUBLE_EQ(shell.sideWidth(), labelled);
        QTest::mouseClick(shell.sidebar().menuButton(), Qt::LeftButton);
        shell.flush();
        const AppSettingProps app = shell.container->read(appSettingProvider);
        EXPECT_FALSE(app.showLabel);
        // The button writes the settings back as a whole, so a field it does not mean to change is
        // checked as well.
        EXPECT_TRUE(app.openLogs) << "the other fields are kept";
        EXPECT_EQ(shell.sidebar().sideBar()->width(), AppNavigationRail::kMinWidth);
        // The rail is already narrow, but the stored width is written with the next frame. Until
        // then both values differ, and the settle(1) below brings them together.
        EXPECT_DOUBLE_EQ(shell.sideWidth(), labelled) << "not before the next frame";
        shell.settle(1);
        EXPECT_DOUBLE_EQ(shell.sideWidth(), AppNavigationRail::kMinWidth);
    }
    {
        SCOPED_TRACE("the recommendations title in every language");
        HomeShell shell(clock, ShellSetup{.width = 1000});
        for (const Locale& locale : AppLocalizationDelegate::supportedLocales()) {
            SCOPED_TRACE(locale.toString().toStdString());
            const AppLocalizations texts = AppLocalizations::load(locale);
            // Loading the texts does not tell the shell by itself. Storing the locale in the
            // settings is the change that makes the rail take its labels anew.
            shell.container->read(appSettingProvider.notifier())->update([&](AppSettingProps p) {
                p.locale = locale.toString();
                return p;
            });
            shell.settle();
            const auto& destinations = shell.sidebar().rail()->destinations();
            ASSERT_FALSE(destinations.isEmpty());
            // This title stays the same in every language, while the first label has to follow the
            // loaded texts.
            EXPECT_EQ(destinations.last().label, "推荐");
            EXPECT_EQ(destinations.first().label, texts.byKey("home"));
        }
        // The loaded texts are process-wide, so English is put back for the tests that compare
        // English titles.
        AppLocalizations::load(Locale(QStringLiteral("en")));
    }
    {
        SCOPED_TRACE("more destinations than fit");
        HomeShell shell(
            clock, ShellSetup{.width = 1000, .height = 420, .showLabel = true, .openLogs = true});
        // The window is 420 high and has labels and the logs entry, so the rail is taller than its
        // room. A maximum of 0 would make the checks after it empty.
        QScrollBar* bar = shell.sidebar().railScroll()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the rail scrolls";
        EXPECT_FALSE(shell.sidebar().railScroll()->verticalScrollBar()->isVisible());
        QWidget* window = shell.window.get();
        // Positions in the window before scrolling, to be compared after it: the icon and the
        // button stand outside the scrolled area, the rail inside.
        const QPoint icon = shell.sidebar().appIcon()->mapTo(window, QPoint());
        const QPoint menu = shell.sidebar().menuButton()->mapTo(window, QPoint());
        const QPoint rail = shell.sidebar().rail()->mapTo(window, QPoint());
        bar->setValue(bar->maximum());
        shell.flush();
        EXPECT_EQ(shell.sidebar().appIcon()->mapTo(window, QPoint()), icon);
        EXPECT_EQ(shell.sidebar().menuButton()->mapTo(window, QPoint()), menu);
        // Scrolled to the end, the rail moves up by exactly the scroll range. With a maximum of
        // 60, a rail at 80 would stand at 20.
        EXPECT_EQ(shell.sidebar().rail()->mapTo(window, QPoint()).y(), rail.y() - bar->maximum());
        // The button below the rail must still be inside the window with 16 pixels to spare, so a
        // long rail may not push it out.
        EXPECT_LE(menu.y() + shell.sidebar().menuButton()->height() + 16, 420);
    }
}

}  // namespace
