// The start page in the real application under Xvfb: the module grid's edit mode driven with
// the mouse, the add sheet, the back request, the traffic card's tap, and pictures of the page.
#include <gtest/gtest.h>

#include <QScrollArea>

#include "beginner_home_fixture.h"
#include "custom/ui/home/metric_cards.h"
#include "custom/ui/look/panel.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "theme/app_theme.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"
#include "widgets/navigation/navigator.h"

namespace ostrune::test {
namespace {

using M = BeginnerHomeModule;
// Card order that the index-based steps below count on: daily, deep, speed, detection, traffic, so
// index 4 is the traffic card.
const QList<M> kDefault = BeginnerHomeProps::defaultModules();

using BeginnerHomeWindowTest = BeginnerHomeFixture;

// The most opaque colour of an icon.
QColor inkOf(const QIcon& icon) {
    // Converted to ARGB32 so that pixels with partial alpha can be compared. An icon that gives no
    // pixmap leaves the image empty, the loops do not run and the result is an invalid colour.
    const QImage image =
        icon.pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
    // A default QColor is invalid but reports alpha 255, so no pixel could beat it on alpha; the
    // isValid() test below lets the first pixel in. After that only a strictly greater alpha wins,
    // which passes over the blended edge pixels of the glyph and keeps the first of equals.
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > ink.alpha() || !ink.isValid())
                ink = c;
    return ink;
}

// One continuous run through edit mode, where each step starts from the order the step before it
// stored. Storing follows the gesture with a delay, so the stored list is polled with settle()
// before it is compared in full.
TEST_F(BeginnerHomeWindowTest, EditModeMovesDeletesAndAddsStoringEachChange) {
    BeginnerHomeView* view = openHome();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownModules(), kDefault);
    EXPECT_EQ(view->columns(), 12);
    EXPECT_EQ(view->editToggle()->toolTip(), QStringLiteral("编辑布局"));

    click(view->editToggle());
    // Editing alone is not enough to go on: the steps below take the SuperGrid, so its existence
    // is part of the condition.
    ASSERT_TRUE(settle([&] { return view->isEditing() && view->superGrid(); }));
    EXPECT_EQ(view->editToggle()->toolTip(), QStringLiteral("保存布局"));
    EXPECT_EQ(view->addButton(), nullptr) << "every module is shown";
    drawFrames(10);

    // The daily card goes where the deep card is.
    dragCard(view->superGrid(), 0, 1);
    // value(0) gives a default module on an empty list instead of asserting, so the poll may run
    // before anything has been stored.
    ASSERT_TRUE(settle([&] { return stored().value(0) == M::deepMode; }));
    EXPECT_EQ(stored(), (QList<M>{M::deepMode, M::dailyMode, M::networkSpeed, M::networkDetection,
                                  M::trafficUsage}));

    // Down to one card; each removal is stored and makes its module addable.
    SuperGrid* grid = view->superGrid();
    // Index 0 is deleted four times, so the cards go in the order deep, daily, speed, detection,
    // and the traffic card from the end is the one left.
    for (int left = 4; left >= 1; --left) {
        drawFrames(5);
        click(grid->deleteButtonAt(0));
        ASSERT_TRUE(settle([&] { return grid->length() == left; })) << left;
        // Lets the deletion run past its duration, so that the next round finds the cards at rest
        // and index 0 is the following card.
        advance(SuperGrid::kDeleteDuration.count() + 100);
    }
    EXPECT_EQ(view->shownModules(), (QList<M>{M::trafficUsage}));
    ASSERT_TRUE(settle([&] { return stored() == QList<M>{M::trafficUsage}; }));
    ASSERT_TRUE(settle([&] { return view->addButton() != nullptr; }));
    EXPECT_EQ(view->addButton()->toolTip(), QStringLiteral("添加模块"));
    // The offers come in the default order, not in the order of removal: deep went first, yet
    // daily is listed before it.
    EXPECT_EQ(view->addable(),
              (QList<M>{M::dailyMode, M::deepMode, M::networkSpeed, M::networkDetection}));

    // The sheet adds at the end and keeps offering what is left, until nothing is.
    click(view->addButton());
    // Filled in by the polling lambda, so the pointer that ended the wait is the one used
    // afterwards.
    _AddBeginnerModuleModal* sheet = nullptr;
    ASSERT_TRUE(settle([&] { return (sheet = find<_AddBeginnerModuleModal>()) != nullptr; }));
    drawFrames(30);
    EXPECT_EQ(sheet->shown(), view->addable());
    _BeginnerModuleOffer* speed = sheet->offerOf(M::networkSpeed);
    ASSERT_NE(speed, nullptr);
    // The part of the button outside the card takes the click.
    QWidget* plus = speed->addButton();
    click(plus, QPoint(plus->width() - 3, 3));
    // Waits for the new tail first, then compares the list as a whole, which also proves that
    // nothing else was added.
    ASSERT_TRUE(settle([&] { return stored().endsWith(M::networkSpeed); }));
    EXPECT_EQ(stored(), (QList<M>{M::trafficUsage, M::networkSpeed}));
    ASSERT_TRUE(settle([&] { return !sheet->shown().contains(M::networkSpeed); }));
    // This order of clicks decides the final order expected below. The offer is looked up anew in
    // each round, after the previous one has left the sheet.
    for (M module : {M::networkDetection, M::dailyMode, M::deepMode}) {
        _BeginnerModuleOffer* offer = sheet->offerOf(module);
        ASSERT_NE(offer, nullptr) << enumName(module).toStdString();
        click(offer->addButton());
        ASSERT_TRUE(settle([&] { return !sheet->shown().contains(module); }));
    }
    EXPECT_TRUE(find<_AddBeginnerModuleModal>()) << "the sheet stays open";
    ASSERT_TRUE(settle([&] { return view->addButton() == nullptr; }));
    EXPECT_TRUE(sheet->shown().isEmpty());
    // The request is taken by the sheet on top; edit mode is ended afterwards with the toggle.
    Navigator::back(window);
    ASSERT_TRUE(settle([&] { return find<_AddBeginnerModuleModal>() == nullptr; }));

    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return !view->isEditing(); }));
    // The surviving card first, then the four modules in the order they were added: speed,
    // detection, daily, deep.
    const QList<M> expected{M::trafficUsage, M::networkSpeed, M::networkDetection, M::dailyMode,
                            M::deepMode};
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(view->shownModules(), expected);
    EXPECT_NE(view->grid(), nullptr);
}

// The traffic card can be deleted but not added again by hand, so leaving edit mode has to restore
// it. The count goes from 5 to 4 and back to 5, in the default order, both on the page and in the
// store.
TEST_F(BeginnerHomeWindowTest, BackSavesAndLeavesAndARemovedTrafficCardComesBack) {
    BeginnerHomeView* view = openHome();
    ASSERT_NE(view, nullptr);
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return view->superGrid() != nullptr; }));
    drawFrames(10);
    click(view->superGrid()->deleteButtonAt(4));
    ASSERT_TRUE(settle([&] { return view->superGrid()->length() == 4; }));
    advance(SuperGrid::kDeleteDuration.count() + 100);
    EXPECT_FALSE(view->shownModules().contains(M::trafficUsage));
    EXPECT_TRUE(view->addable().isEmpty()) << "the traffic card is never offered";

    // A back request leaves edit mode and stays on the page.
    Navigator::back(window);
    ASSERT_TRUE(settle([&] { return !view->isEditing(); }));
    EXPECT_EQ(find<BeginnerHomeView>(), view);
    EXPECT_EQ(view->shownModules(), kDefault) << "the traffic card is back behind detection";
    ASSERT_TRUE(settle([&] { return stored() == kDefault; }));
}

// Traced for the list below: customMode is dropped, the second networkSpeed is dropped, and
// trafficUsage moves up to stand directly behind networkDetection. Five entries become three, in
// the page at once and in the store soon after.
TEST_F(BeginnerHomeWindowTest, StoredListsAreCleanedAndRewrittenOnce) {
    BeginnerHomeProps props;
    props.modules = {M::networkDetection, M::customMode, M::networkSpeed, M::networkSpeed,
                     M::trafficUsage};
    BeginnerHomeView* view = openHome(QSize(1000, 700), ThemeMode::light, props);
    ASSERT_NE(view, nullptr);
    const QList<M> clean{M::networkDetection, M::trafficUsage, M::networkSpeed};
    EXPECT_EQ(view->shownModules(), clean);
    ASSERT_TRUE(settle([&] { return stored() == clean; }));
    EXPECT_EQ(view->addable(), (QList<M>{M::dailyMode, M::deepMode}));

    // The column count follows the content width at once.
    resize(QSize(500, 700));
    // The view is looked up again, so the checks hold for the page that is in place after the
    // resize and not for an earlier pointer.
    view = find<BeginnerHomeView>();
    ASSERT_NE(view, nullptr);
    // Guards the premise of the next checks: the content must be narrower than 760 for 8 columns
    // instead of 12.
    EXPECT_LT(rootContainer().read(contentWidthProvider), 760);
    EXPECT_EQ(view->columns(), 8);
    EXPECT_EQ(view->grid()->crossAxisCount(), 8);
}

// Submits the dialog of onboarding step 1 with its field untouched. The dialog closes, but the
// page stays home, no profile appears and the step is not marked done.
TEST_F(BeginnerHomeWindowTest, AnEmptySubscriptionAddressDoesNothing) {
    BeginnerHomeView* view = openHome();
    ASSERT_NE(view, nullptr);
    click(view->onboarding()->step(1)->actionButton());
    InputDialog* dialog = nullptr;
    ASSERT_TRUE(settle([&] { return (dialog = find<InputDialog>()) != nullptr; }));
    drawFrames(20);
    click(dialog->submitButton());
    ASSERT_TRUE(settle([&] { return find<InputDialog>() == nullptr; }));
    // The checks below expect that nothing happened, so late effects get some frames to show up
    // first.
    drawFrames(20);
    EXPECT_EQ(rootContainer().read(currentPageLabelProvider), PageLabel::home);
    EXPECT_TRUE(rootContainer().read(profilesProvider).isEmpty());
    EXPECT_FALSE(view->onboarding()->step(1)->isDone());
}

TEST_F(BeginnerHomeWindowTest, TheTrafficCardOpensTheTrafficDetails) {
    BeginnerHomeView* view = openHome();
    ASSERT_NE(view, nullptr);
    // The cast gives null when another kind of card stands at index 4, so a changed default order
    // fails here and not at the click.
    auto* traffic = qobject_cast<OstruneTrafficUsageCard*>(view->cardAt(4));
    ASSERT_NE(traffic, nullptr);
    // The last card may lie below the visible part of the page, where a mouse click would not
    // reach it.
    view->scrollArea()->ensureWidgetVisible(traffic);
    drawFrames(10);
    click(traffic->panel());
    ASSERT_TRUE(settle([&] { return find<QWidget>(QStringLiteral("trafficUsageDetails")); }));
    // Closing the sheet leaves the page as it was.
    Navigator::back(window);
    ASSERT_TRUE(settle([&] { return !find<QWidget>(QStringLiteral("trafficUsageDetails")); }));
    // The same pointer as before: the page was kept under the sheet, not built again.
    EXPECT_EQ(find<BeginnerHomeView>(), view);
}

// Each picture set in a run of its own: one start of the application per run.
class BeginnerHomePictures : public BeginnerHomeFixture,
                             public ::testing::WithParamInterface<std::tuple<int, ThemeMode>> {};

// Runs for the four pairs of width and theme. A 500 wide run saves two pictures; a 1000 wide run
// goes on to the add sheet and saves a third.
TEST_P(BeginnerHomePictures, FreshAndInEditMode) {
    const auto [width, mode] = GetParam();
    // Keeps the runs from overwriting one another's pictures, for example "500_light" and
    // "1000_dark".
    const QString suffix = QStringLiteral("%1_%2").arg(width).arg(
        mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    BeginnerHomeView* view = openHome(QSize(width, 800), mode);
    ASSERT_NE(view, nullptr);
    // Here the window width is compared, not the content width: 500 is below 860 and gives 8
    // columns, 1000 gives 12.
    EXPECT_EQ(view->columns(), width < 760 + 100 ? 8 : 12);
    // The power icon takes the page's theme, not the one it had before it was placed.
    const QColor primary = AppTheme::of(view).colorScheme.color(&ColorRoles::primary);
    const QColor ink = inkOf(view->closeButton()->icon());
    // rgb() leaves the alpha out, so an ink that is not fully opaque still matches the primary
    // colour.
    EXPECT_EQ(ink.rgb(), primary.rgb())
        << ink.name().toStdString() << " against " << primary.name().toStdString();
    shot(QStringLiteral("beginner_home_fresh_") + suffix);
    click(view->editToggle());
    ASSERT_TRUE(settle([&] { return view->superGrid() != nullptr; }));
    view->scrollArea()->ensureWidgetVisible(view->superGrid(), 0, 0);
    drawFrames(30);
    shot(QStringLiteral("beginner_home_edit_") + suffix);
    // The sheet is pictured at one width only; the narrow runs end here.
    if (width != 1000)
        return;
    // Two cards taken away are offered in the sheet.
    for (int round = 0; round < 2; ++round) {
        // Read anew in each round: 5 becomes 4, then 4 becomes 3. The cards taken are daily and
        // deep, both of which can be offered, so the add button must appear.
        const int before = view->superGrid()->length();
        click(view->superGrid()->deleteButtonAt(0));
        ASSERT_TRUE(settle([&] { return view->superGrid()->length() == before - 1; }));
        advance(SuperGrid::kDeleteDuration.count() + 100);
    }
    ASSERT_TRUE(settle([&] { return view->addButton() != nullptr; }));
    click(view->addButton());
    ASSERT_TRUE(settle([&] { return find<_AddBeginnerModuleModal>() != nullptr; }));
    drawFrames(40);
    shot(QStringLiteral("beginner_home_add_sheet_") + suffix);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BeginnerHomePictures,
                         ::testing::Combine(::testing::Values(500, 1000),
                                            ::testing::Values(ThemeMode::light, ThemeMode::dark)));

}  // namespace
}  // namespace ostrune::test
