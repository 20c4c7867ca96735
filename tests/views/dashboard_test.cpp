// The dashboard in the real window: the grid and its columns, edit mode driven with the mouse,
// the add sheet, the core status button, and the start button against the stand-in core.
#include <gtest/gtest.h>

#include <QLabel>

#include "dashboard_fixture.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/network_detection.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "views/dashboard/add_widgets_sheet.h"
#include "views/dashboard/core_status_button.h"
#include "views/dashboard/start_button.h"
#include "widgets/dialog/styled_text_view.h"
#include "widgets/grid/grid_item.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/navigator.h"

namespace ostrune::test {
namespace {

// Checks the dashboard in the application window against the widget list kept in the settings. The
// tests open it through DashboardFixture and feed it either by setStored, which writes the list
// directly, or by clicks that the page itself turns into a new list. They then compare stored(),
// shownWidgets() and addable(), which must agree once the page has settled. Page changes take
// virtual time, so a click is followed by settle() on the expected state or by drawn frames before
// the next pointer is fetched. Editing starts from editToggle(), and superGrid() has to exist
// before cards can be deleted or dragged.
const QList<DashboardWidget> kDefault = AppSettingProps::defaultDashboardWidgets();
const QList<DashboardWidget> kAllNine = {
    DashboardWidget::networkSpeed,      DashboardWidget::outboundModeV2,
    DashboardWidget::outboundMode,      DashboardWidget::trafficUsage,
    DashboardWidget::networkDetection,  DashboardWidget::tunButton,
    DashboardWidget::systemProxyButton, DashboardWidget::intranetIp,
    DashboardWidget::memoryInfo};

using DashboardTest = DashboardFixture;

// The expected counts follow from rounding width / 280 up to whole slots and taking four columns
// for each, with eight as the floor. A width of 600 needs three slots, so 12 columns; 1000 needs
// four, so 16. Zero and negative widths fall to the floor as well.
TEST(DashboardColumnsTest, SlotsOfAtMost280HoldFourColumnsAndThereAreAtLeastEight) {
    const struct {
        double width;
        int columns;
    } cases[] = {{0, 8}, {500, 8}, {600, 12}, {1000, 16}, {1200, 20}, {-5, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(DashboardView::columnsFor(c.width), c.columns) << c.width;
}

TEST_F(DashboardTest, TheStoredCardsInTheirColumnsAndTheSpeedCardFillsANarrowRow) {
    DashboardView* view = openDashboard(QSize(1000, 700));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->columns(), 16);
    EXPECT_EQ(view->shownWidgets(), kDefault);
    EXPECT_EQ(view->addable(), (QList<DashboardWidget>{DashboardWidget::outboundModeV2,
                                                       DashboardWidget::memoryInfo}));
    shot(QStringLiteral("dashboard_1000"));

    // The view is looked up again after each resize, so the checks use the dashboard that is in
    // the window now and not a pointer from before the layout change.
    resize(QSize(500, 700));
    view = find<DashboardView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->columns(), 8);
    QWidget* speed = view->cardAt(0);
    ASSERT_NE(speed, nullptr);
    // A card sits in a slot and the slot sits in the grid, hence the two steps up. The slot being
    // as wide as the grid is what shows that the speed card fills the row.
    const QWidget* grid = speed->parentWidget()->parentWidget();
    EXPECT_EQ(speed->parentWidget()->width(), grid->width());
    shot(QStringLiteral("dashboard_500"));

    resize(QSize(1400, 800));
    view = find<DashboardView>();
    // The grid gets the content width and not the window width, so the expected count is computed
    // from the provider instead of from 1400.
    EXPECT_EQ(view->columns(),
              DashboardView::columnsFor(rootContainer().read(contentWidthProvider)));
    // Wider than the display: the window's own picture.
    drawFrames(5);
    EXPECT_FALSE(saveScreenshot(QStringLiteral("views"), QStringLiteral("dashboard_1400"),
                                window->grab().toImage())
                     .isEmpty());
}

TEST_F(DashboardTest, StoredListsDecideWhatIsShownAndWhatIsOffered) {
    DashboardView* view = openDashboard();
    ASSERT_NE(view, nullptr);
    // offered is nine minus the number of different cards shown. Two cards leave 7, none leaves 9,
    // and the same card twice uses up only one, leaving 8. The VPN card counts on neither side: it
    // is dropped from what is shown and never appears among the offers.
    const struct {
        const char* name;
        QList<DashboardWidget> stored;
        QList<DashboardWidget> shown;
        qsizetype offered;
    } cases[] = {
        {"default", kDefault, kDefault, 2},
        {"with the VPN card",
         {DashboardWidget::vpnButton, DashboardWidget::memoryInfo, DashboardWidget::tunButton},
         {DashboardWidget::memoryInfo, DashboardWidget::tunButton},
         7},
        {"empty", {}, {}, 9},
        {"a card twice",
         {DashboardWidget::intranetIp, DashboardWidget::intranetIp},
         {DashboardWidget::intranetIp, DashboardWidget::intranetIp},
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setStored(c.stored);
        view = find<DashboardView>();
        ASSERT_NE(view, nullptr);
        // same() is used here because the empty case compares two empty lists.
        EXPECT_TRUE(same(view->shownWidgets(), c.shown));
        EXPECT_EQ(view->addable().size(), c.offered);
        EXPECT_FALSE(view->addable().contains(DashboardWidget::vpnButton));
        EXPECT_EQ(view->findChildren<VpnButton*>().size(), 0);
    }

    // The first change in edit mode stores only what is on the grid: the VPN card goes.
    setStored(
        {DashboardWidget::vpnButton, DashboardWidget::memoryInfo, DashboardWidget::tunButton});
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return view->isEdit() && view->superGrid(); }));
    drawFrames(5);
    // Index 1 counts the cards on the grid, not the stored list. With the VPN card left out,
    // memoryInfo is at 0 and tunButton at 1, so one deletion takes the stored list from three
    // entries to one.
    click(view->superGrid()->deleteButtonAt(1));
    ASSERT_TRUE(settle([&] { return stored().size() == 1; }));
    EXPECT_EQ(stored(), (QList<DashboardWidget>{DashboardWidget::memoryInfo}));
}

TEST_F(DashboardTest, DeletingEveryCardStoresNothingAndTheLastOneComesBack) {
    DashboardView* view = openDashboard();
    ASSERT_NE(view, nullptr);
    setStored({DashboardWidget::intranetIp, DashboardWidget::memoryInfo});
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return view->superGrid() != nullptr; }));
    SuperGrid* grid = view->superGrid();
    // Index 0 is always the first card still there: intranetIp in the first round, memoryInfo in
    // the second. The length is awaited before the next press, and the 30 frames, about 480 ms,
    // let the removal play out so that the next round presses a settled grid.
    for (int left = 2; left > 0; --left) {
        drawFrames(5);
        QWidget* remove = grid->deleteButtonAt(0);
        ASSERT_NE(remove, nullptr);
        click(remove);
        ASSERT_TRUE(settle([&] { return grid->length() == left - 1; }));
        drawFrames(30);
    }
    // The last card removed stays stored, and is not offered while the grid is empty.
    EXPECT_EQ(stored(), (QList<DashboardWidget>{DashboardWidget::memoryInfo}));
    EXPECT_FALSE(view->addable().contains(DashboardWidget::memoryInfo));
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return !view->isEdit(); }));
    // Outside edit mode the page shows the stored list again. That list still holds the last card,
    // so the emptied grid gets it back.
    EXPECT_EQ(view->shownWidgets(), (QList<DashboardWidget>{DashboardWidget::memoryInfo}));
}

TEST_F(DashboardTest, TheAddSheetAppendsStoresAndLosesTheCardUntilAllNineArePlaced) {
    DashboardView* view = openDashboard();
    ASSERT_NE(view, nullptr);
    click(view->editToggle());
    // The add button is awaited together with the grid because it belongs to edit mode and is null
    // when there is nothing to add.
    ASSERT_TRUE(settle([&] { return view->superGrid() && view->addButton(); }));
    click(view->addButton());
    _AddDashboardWidgetModal* sheet = nullptr;
    ASSERT_TRUE(settle([&] { return (sheet = find<_AddDashboardWidgetModal>()) != nullptr; }));
    drawFrames(30);
    EXPECT_EQ(sheet->shown(), view->addable());
    _AddedContainer* memoryEntry = sheet->entryOf(DashboardWidget::memoryInfo);
    ASSERT_NE(memoryEntry, nullptr);
    shot(QStringLiteral("dashboard_add_sheet"));
    // The part of the button outside the card takes the click.
    QWidget* plus = memoryEntry->addButton();
    click(plus, QPoint(plus->width() - 3, 3));
    ASSERT_TRUE(settle([&] { return stored().endsWith(DashboardWidget::memoryInfo); }));
    EXPECT_EQ(stored(), kDefault + QList<DashboardWidget>{DashboardWidget::memoryInfo});
    // The sheet's own list is awaited separately from the stored one, because the sheet may catch
    // up with the settings only in a later frame.
    ASSERT_TRUE(settle([&] { return !sheet->shown().contains(DashboardWidget::memoryInfo); }));
    EXPECT_TRUE(find<_AddDashboardWidgetModal>()) << "the sheet stays open";

    _AddedContainer* last = sheet->entryOf(DashboardWidget::outboundModeV2);
    ASSERT_NE(last, nullptr);
    click(last->addButton());
    ASSERT_TRUE(settle([&] { return sheet->shown().isEmpty(); }));
    // The default list has seven cards and the two added ones make nine. With nothing left to
    // offer, the add button goes away even though edit mode is still on.
    EXPECT_EQ(stored().size(), 9);
    EXPECT_EQ(view->addButton(), nullptr);
}

TEST_F(DashboardTest, BackInEditModeSavesAndStaysAndASecondTogglePressIsIgnored) {
    DashboardView* view = openDashboard();
    ASSERT_NE(view, nullptr);
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return view->superGrid() != nullptr; }));

    // A back request leaves edit mode and stays on the page.
    Navigator::back(window);
    ASSERT_TRUE(settle([&] { return !view->isEdit(); }));
    // Comparing pointers shows that the very same page is still there, so the back request was
    // used up by leaving edit mode and did not pop or rebuild the dashboard.
    EXPECT_EQ(find<DashboardView>(), view);

    // Two presses while leaving: one save, one change of mode.
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return view->superGrid() != nullptr; }));
    // The toggle is fetched once and pressed with QTest directly, because click() draws five
    // frames after each press and would give the page time to finish leaving between the two.
    QWidget* toggle = view->editToggle();
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !view->isEdit(); }));
    // These frames give a wrongly accepted second press time to switch edit mode on again before
    // the last check.
    drawFrames(20);
    EXPECT_FALSE(view->isEdit());
}

// Drags the card at from over the slot of over with mouse events and drops it there.
void dragCard(DashboardFixture& f, SuperGrid* grid, int from, int over, bool releaseEarly = false) {
    QWidget* source = grid->slotAt(from);
    const QWidget* layer = source->parentWidget();
    QTest::mousePress(source, Qt::LeftButton, {}, source->rect().center());
    // A small move first takes the pointer away from the press point, so that the drag begins
    // before the long jump to the target.
    QTest::mouseMove(source, source->rect().center() + QPoint(6, 6));
    // Slot geometry is in the coordinates of the shared parent, while the events go to the dragged
    // slot. The target is therefore kept in the parent's coordinates and mapped afresh for the
    // move and for the release, which stays correct if the slot has moved meanwhile.
    const QPoint target = grid->slotAt(over)->geometry().center() + QPoint(4, 4);
    QTest::mouseMove(source, source->mapFrom(layer, target));
    // The pointer rests longer than the hover delay, so the grid has reacted to the new place
    // before the button is released.
    f.advance(SuperGrid::kHoverDelay.count() + 200);
    if (!releaseEarly)
        f.shot(QStringLiteral("dashboard_edit_mid_drag"));
    QTest::mouseRelease(source, Qt::LeftButton, {}, source->mapFrom(layer, target));
}

TEST_F(DashboardTest, AReorderIsStoredOnceItsAnimationEndsAndSurvivesARemount) {
    DashboardView* view = openDashboard();
    ASSERT_NE(view, nullptr);
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return view->superGrid() != nullptr; }));
    SuperGrid* grid = view->superGrid();
    drawFrames(10);
    // The speed card (first) goes where the mode card (fourth) is.
    dragCard(*this, grid, 0, 3);
    // Saved while the drop still flies: the stored order is the final one.
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return !view->isEdit(); }));
    const QList<DashboardWidget> order = stored();
    // This rules out a drag that did nothing. For a move from first to fourth place, the mode card
    // slides from index 3 to 2 and the speed card takes 3, which is the difference of one checked
    // next.
    EXPECT_NE(order, kDefault);
    EXPECT_EQ(order.indexOf(DashboardWidget::networkSpeed),
              order.indexOf(DashboardWidget::outboundMode) + 1)
        << "the speed card lands after the mode card";
    EXPECT_EQ(view->shownWidgets(), order);

    // A fresh mount has to build the page from what was saved, so an order held only by the old
    // view would be lost here.
    unmount();
    ASSERT_TRUE(openDashboard() != nullptr);
    EXPECT_EQ(find<DashboardView>()->shownWidgets(), order);
}

TEST_F(DashboardTest, TheCoreStatusButtonAsksBeforeRestarting) {
    DashboardView* view = openDashboard();
    ASSERT_NE(view, nullptr);
    // The core has to be connected first. Otherwise its own start could overwrite the states that
    // are set by hand further down.
    ASSERT_TRUE(
        settle([&] { return rootContainer().read(coreStatusProvider) == CoreStatus::connected; }));
    CoreStatusButton* status = view->coreStatusButton();
    ASSERT_NE(status, nullptr);
    drawFrames(20);
    EXPECT_EQ(status->shownStatus(), CoreStatus::connected);

    // Connecting: nothing happens.
    rootContainer().read(coreStatusProvider.notifier())->set(CoreStatus::connecting);
    drawFrames(20);
    EXPECT_EQ(status->currentButton()->text(), QStringLiteral("Connecting..."));
    // The number of routes tells whether a dialog was opened. This count from before any dialog
    // also serves as the baseline for the two questions below.
    const size_t before = navigator()->routes().size();
    click(status->currentButton());
    drawFrames(20);
    EXPECT_EQ(navigator()->routes().size(), before);

    // Disconnected: asks; cancelling restarts nothing.
    rootContainer().read(coreStatusProvider.notifier())->set(CoreStatus::disconnected);
    drawFrames(20);
    EXPECT_EQ(status->currentButton()->text(), QStringLiteral("Disconnected"));
    // Starts are counted in the core's journal and compared with this number, since the
    // application has already started the core once.
    const int starts = coreFiles.journalMethods().count(QStringLiteral("initClash"));
    click(status->currentButton());
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() > before; }));
    // The dialog is answered by popping its route with a result: false stands for cancel here, and
    // true for confirm below.
    Navigator::popRouteOf(navigator()->topRoute()->view(), std::any(false));
    drawFrames(30);
    EXPECT_EQ(coreFiles.journalMethods().count(QStringLiteral("initClash")), starts);

    // Confirmed: the core is started again.
    click(status->currentButton());
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() > before; }));
    Navigator::popRouteOf(navigator()->topRoute()->view(), std::any(true));
    // Both conditions are needed. The status was forced to disconnected, so connected shows that
    // the restart went through, and the higher count shows that the core really was initialised
    // again.
    ASSERT_TRUE(settle([&] {
        return coreFiles.journalMethods().count(QStringLiteral("initClash")) > starts &&
               rootContainer().read(coreStatusProvider) == CoreStatus::connected;
    }));
    // The restart finishes its apply before the test ends.
    settle([] { return false; }, 3000);
}

TEST_F(DashboardTest, PicturesInTheLightAndTheDarkTheme) {
    // The steps of openDashboard are done one by one here, because the profile has to be imported
    // between mounting and showing the page.
    ASSERT_TRUE(mountAt(QSize(1000, 700)));
    ASSERT_TRUE(importProfile(kDashboardProfile, QStringLiteral("mine.yaml")));
    ASSERT_TRUE(goTo(PageLabel::dashboard));
    const qint64 id = rootContainer().read(currentProfileProvider)->id;
    // Sizes are in bytes, and the LL suffix keeps the shifts in 64 bits: 3 << 30 would not fit an
    // int. The figures make 15 of 100 GiB used.
    rootContainer().read(profilesProvider.notifier())->updateProfile(id, [](Profile p) {
        p.subscriptionInfo = SubscriptionInfo{.upload = 3LL << 30,
                                              .download = 12LL << 30,
                                              .total = 100LL << 30,
                                              .expire = 1893456000};
        return p;
    });
    setStored({DashboardWidget::networkSpeed, DashboardWidget::outboundModeV2,
               DashboardWidget::trafficUsage, DashboardWidget::memoryInfo,
               DashboardWidget::networkDetection, DashboardWidget::intranetIp,
               DashboardWidget::tunButton, DashboardWidget::outboundMode});
    rootContainer().read(localIpProvider.notifier())->set(QStringLiteral("192.168.1.23"));
    rootContainer()
        .read(networkDetectionProvider.notifier())
        ->set(NetworkDetectionState{
            .isLoading = false,
            .ipInfo = IpInfo{QStringLiteral("203.0.113.9"), QStringLiteral("jp")}});
    rootContainer().read(runTimeProvider.notifier())->set(3723000);
    // The samples look uneven but are the same in each run, so pictures can be compared. The first
    // value stays within 20000 to 109999 and the second within 150000 to 549999; for i = 12 the
    // first is 20000 + 95028 % 90000 = 25028.
    for (int i = 0; i < 30; ++i) {
        rootContainer()
            .read(trafficsProvider.notifier())
            ->addTraffic(Traffic{static_cast<double>(20000 + (i * 7919) % 90000),
                                 static_cast<double>(150000 + (i * 104729) % 400000)});
    }
    rootContainer().read(totalTrafficProvider.notifier())->set(Traffic{3.5e8, 2.1e9});
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        rootContainer().read(themeSettingProvider.notifier())->update([mode](ThemeProps p) {
            p.themeMode = mode;
            return p;
        });
        drawFrames(60);
        const QString name = enumName(mode);
        shot(QStringLiteral("dashboard_1000_") + name);
        DashboardView* view = find<DashboardView>();
        ASSERT_NE(view, nullptr);
        auto* traffic = view->findChild<QWidget*>(QStringLiteral("trafficUsage"));
        ASSERT_NE(traffic, nullptr);
        click(traffic, QPoint(traffic->width() / 2, 20));
        QWidget* sheet = nullptr;
        ASSERT_TRUE(
            settle([&] { return (sheet = find<QWidget>(QStringLiteral("trafficUsageDetails"))); }));
        drawFrames(40);
        shot(QStringLiteral("dashboard_traffic_sheet_") + name);
        // The sheet is closed before the next theme, so that the next picture shows the dashboard
        // without it.
        Navigator::popRouteOf(sheet, {});
        drawFrames(40);
    }
}

}  // namespace
}  // namespace ostrune::test
