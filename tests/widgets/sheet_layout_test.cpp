/*
 * Checks where side sheets and bottom sheets place their panels, with the widgets built by hand in
 * the fixture's window and no navigator involved. Progress is set directly or comes from an
 * AnimationController that the fixture's advance moves on, and the resulting rectangles are
 * compared in pixels. The bottom sheet's placement and release rule are first tested as plain
 * functions, then again through a real panel dragged with mouse events. Geometry is given before
 * the window or sheet is shown, so the first layout already has its final size.
 */
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "motion_fixture.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/modal_bottom_sheet.h"
#include "widgets/navigation/modal_side_sheet.h"
#include "widgets/navigation/side_sheet.h"
#include "widgets/navigation/side_sheet_layout_with_size_listener.h"

using namespace ostrune;
using test::Swatch;

namespace {

struct SideSheetLayoutTest : test::MotionTest {
    // Sizes in the order the listener sent them, so a test sees repeated reports as well as wrong
    // ones.
    QList<QSize> reported;
    // Laid out first at geometry, as a route places it before showing it.
    SideSheetLayoutWithSizeListener* sheetLayout(double progress, QRect geometry) {
        window->resize(1200, 800);
        window->show();
        auto* sheet = new SideSheet(new Swatch(Qt::red), std::nullopt, BoxConstraints{0, 360});
        auto* l = new SideSheetLayoutWithSizeListener(
            sheet, [this](QSize s) { reported << s; }, progress, window.get());
        // Set before show, so the first reported size belongs to this geometry and not to a
        // default one.
        l->setGeometry(geometry);
        l->show();
        return l;
    }
};

// The left edge is the width minus 360 times the progress: at 0.25 that is 1000 - 90 = 910. At 0
// the panel keeps its full width and stands just outside the right edge.
TEST_F(SideSheetLayoutTest, ThePanelIsPulledInFromTheRightEdgeByProgress) {
    struct Case {
        double progress;
        int left;
    };
    for (const Case c : {Case{1.0, 640}, Case{0.0, 1000}, Case{0.25, 910}}) {
        auto* l = sheetLayout(c.progress, {0, 0, 1000, 600});
        EXPECT_EQ(l->child()->geometry(), QRect(c.left, 0, 360, 600)) << c.progress;
        // The layout is a child of the shared window, so it is removed before the next case adds
        // its own.
        delete l;
    }
}

TEST_F(SideSheetLayoutTest, TheSizeIsReportedOnTheFirstLayoutAndWhenItChanges) {
    auto* l = sheetLayout(1.0, {0, 0, 1000, 600});
    EXPECT_EQ(reported, (QList<QSize>{{360, 600}}));
    // Half progress moves the panel by 180 pixels and the wider area moves it again, but it stays
    // 360 by 600, so neither may report.
    l->setProgress(0.5);
    l->setGeometry(0, 0, 1200, 600);
    EXPECT_EQ(reported.size(), 1) << "moving or a wider window keeps the panel's size";
    l->setGeometry(0, 0, 1200, 700);
    EXPECT_EQ(reported, (QList<QSize>{{360, 600}, {360, 700}}));
    // A window narrower than the panel's maximum: the panel keeps its width and is cut off.
    l->setGeometry(0, 0, 300, 700);
    // At 300 wide the panel is still 360 by 700, the size reported last, so the count stays at
    // two.
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(SideSheetLayoutTest, TheRouteContentFollowsTheEasedAnimation) {
    auto* controller = new AnimationController(window.get(), Duration(300), Duration(200));
    // Collects what the content reports as the clip, to check both the value and the number of
    // reports.
    QList<QMargins> clips;
    auto* content = new ModalSideSheet(
        controller, new Swatch(Qt::blue), std::nullopt, BoxConstraints{0, 360},
        [&](QMargins m) { clips << m; }, window.get());
    content->setGeometry(0, 0, 1000, 600);
    window->resize(1000, 600);
    window->show();
    EXPECT_EQ(content->sheet()->geometry().left(), 1000);
    controller->setValue(0.5);
    // Unlike the layout tests above, which pass the progress in, here the content eases the
    // controller's value itself. Anything over 0.6 puts the left edge below 1000 - 216 = 784.
    const double eased = Curves::standardDecelerate()->transform(0.5);
    EXPECT_GT(eased, 0.6);
    EXPECT_EQ(content->sheet()->geometry().left(), qRound(1000 - 360 * eased));
    // 820 is where the raw value 0.5 would put the panel: 1000 - 180.
    EXPECT_NE(content->sheet()->geometry().left(), 820);
    controller->setValue(1.0);
    EXPECT_EQ(content->sheet()->geometry(), QRect(640, 0, 360, 600));
    // One report for the whole run from 0 to 1: the right inset is the panel's full width, not the
    // part of it that is showing.
    EXPECT_EQ(clips, (QList<QMargins>{QMargins(0, 0, 360, 0)}));
    // The default surface is the theme's surface colour.
    EXPECT_EQ(content->sheet()->backgroundColor(),
              BuildContextExtension::colorScheme(window.get()).color(&ColorRoles::surface));
}

// Content of a chosen height.
class Block final : public QWidget {
public:
    explicit Block(int h) : _h(h) {}
    QSize sizeHint() const override { return {100, _h}; }
    // The minimum equals the hint, so a layout cannot squeeze the block; content over the cap has
    // to scroll.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int _h;
};

// The cap is 800 * 9 / 16 = 450, which puts the top at 350. Progress moves the panel without
// resizing it: half open, 200 pixels of content start at 800 - 100 = 700. A view of 1000 leaves
// (1000 - 640) / 2 = 180 on each side.
TEST(BottomSheetLayoutTest, HeightWidthAndPlacement) {
    struct Case {
        const char* name;
        QSize area;
        int content;
        bool scrollControlled;
        double progress;
        QRect expected;
    };
    const Case cases[] = {
        {"short content", {400, 800}, 200, false, 1.0, {0, 600, 400, 200}},
        {"capped at 9/16", {400, 800}, 700, false, 1.0, {0, 350, 400, 450}},
        {"scroll controlled", {400, 800}, 700, true, 1.0, {0, 100, 400, 700}},
        {"scroll controlled, taller than the view", {400, 800}, 1000, true, 1.0, {0, 0, 400, 800}},
        {"wide view: 640 centred", {1000, 800}, 200, false, 1.0, {180, 600, 640, 200}},
        {"half open", {400, 800}, 200, false, 0.5, {0, 700, 400, 200}},
        {"closed", {400, 800}, 200, false, 0.0, {0, 800, 400, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BottomSheetLayout::panelRect(c.area, c.content, c.scrollControlled, c.progress),
                  c.expected)
            << c.name;
}

// Both limits are exclusive: exactly 0.5 stays open, and so does a velocity of exactly 700. An
// upward fling, with its negative velocity, does not save a sheet that is already below half.
TEST(BottomSheetLayoutTest, ReleaseDecision) {
    struct Case {
        double value;
        double velocity;
        bool dismiss;
    };
    for (const Case c : {Case{0.9, 0, false}, Case{0.49, 0, true}, Case{0.5, 0, false},
                         Case{0.9, 701, true}, Case{0.9, 700, false}, Case{0.3, -2000, true}}) {
        EXPECT_EQ(BottomSheetLayout::shouldDismiss(c.value, c.velocity), c.dismiss)
            << c.value << " " << c.velocity;
    }
}

// controller and sheet are null until open has run, or until a test builds them itself. dismissed
// only counts; the handler does not close the sheet.
struct BottomSheetDragTest : test::MotionTest {
    AnimationController* controller = nullptr;
    ModalBottomSheet* sheet = nullptr;
    int dismissed = 0;

    void open(int contentHeight, bool scrollControlled = false) {
        // The theme is provided before the sheet is built in the window.
        AppTheme::provideScope(window.get(), AppTheme{});
        controller = new AnimationController(window.get(), Duration(250), Duration(200));
        sheet = new ModalBottomSheet(controller, new Block(contentHeight), std::nullopt,
                                     scrollControlled, window.get());
        sheet->panel()->setDismissHandler([this] { ++dismissed; });
        window->resize(400, 800);
        sheet->setGeometry(0, 0, 400, 800);
        window->show();
        controller->forward();
        // Longer than the opening time of 250 ms, so tests start from a sheet that stands still at
        // 1.0.
        advance(300);
    }
    // Drags the panel down by dy in steps, taking ms for the whole drag. The pointer's places
    // are fixed on the screen while the panel moves under it.
    void drag(int dy, int ms) {
        BottomSheetPanel* panel = sheet->panel();
        const QPoint start = panel->mapToGlobal(QPoint(panel->width() / 2, 20));
        // Mapped anew at each call, because the panel has moved since the last step; a local point
        // worked out once would drift with it.
        const auto local = [&](int d) { return panel->mapFromGlobal(start + QPoint(0, d)); };
        QTest::mousePress(panel, Qt::LeftButton, {}, local(0));
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            // Time passes before each move, and this sets the release velocity: 60 pixels in 40 ms
            // is 1500 a second, 100 pixels in 500 ms only 200.
            advance(ms / steps);
            QTest::mouseMove(panel, local(dy * i / steps));
        }
        QTest::mouseRelease(panel, Qt::LeftButton, {}, local(dy));
    }
};

TEST_F(BottomSheetDragTest, OpensOnTheLegacyDecelerateCurveInsideTheCap) {
    AppTheme::provideScope(window.get(), AppTheme{});
    controller = new AnimationController(window.get(), Duration(250), Duration(200));
    sheet = new ModalBottomSheet(controller, new Block(700), std::nullopt, false, window.get());
    window->resize(400, 800);
    sheet->setGeometry(0, 0, 400, 800);
    window->show();
    controller->forward();
    // Eight frames of 16 ms, about half of the 250. The asserts keep the value well away from both
    // ends, where a curve and a straight line would agree.
    advance(128);
    const double v = controller->value();
    ASSERT_GT(v, 0.3);
    ASSERT_LT(v, 0.7);
    EXPECT_NEAR(sheet->panel()->y(), 800 - 450 * Curves::legacyDecelerate()->transform(v), 1);
    advance(200);
    EXPECT_EQ(sheet->panel()->geometry(), QRect(0, 350, 400, 450));
    // Capped content scrolls inside the sheet.
    EXPECT_GT(sheet->panel()->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(BottomSheetDragTest, ADragPastHalfDismissesAndAShorterOneSpringsBack) {
    // At a height of 300 the open panel has its top at 500. Dragging by 100 leaves a value of 2/3
    // and springs back; dragging by 170 leaves about 0.43, under half, and dismisses.
    open(300);
    drag(100, 500);
    EXPECT_EQ(dismissed, 0);
    EXPECT_NEAR(controller->value(), 2.0 / 3, 0.02) << "the sheet follows the pointer";
    EXPECT_EQ(sheet->panel()->y(), 600) << "linearly, under the pointer";
    advance(400);
    EXPECT_EQ(controller->value(), 1.0);
    EXPECT_EQ(sheet->panel()->y(), 500);

    drag(170, 500);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(BottomSheetDragTest, AFastFlingDismissesFromNearTheTop) {
    open(300);
    drag(60, 40);
    // 60 of 300 pixels leave the value near 0.8, so it is the speed of the release that dismisses
    // here, not the distance.
    EXPECT_GT(controller->value(), 0.5);
    EXPECT_EQ(dismissed, 1);
}

}  // namespace
