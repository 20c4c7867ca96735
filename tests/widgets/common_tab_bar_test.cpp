/*
 * Drives a three-segment tab bar with simulated mouse input and a test clock, and checks which
 * choices it reports and where its thumb sits. The fixture builds the bar inside its window and
 * collects the callback's values in a list. Nothing feeds those values back, so a test that wants
 * the selection to follow a click has to call setSelected itself, as an owner would. Animations
 * are stepped with advance(), which lets a test look at the thumb in the middle of a slide. The
 * width and height sums are also checked directly, without a widget.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include "motion_fixture.h"
#include "theme/app_theme.h"
#include "widgets/tab_bar/common_tab_bar.h"
#include "widgets/tab_bar/segmented_layout.h"
#include "widgets/tab_bar/tab_bar_segment.h"

using namespace ostrune;

namespace {

using Bar = CommonTabBar<int>;

// A bar of three segments, exactly 300 wide, whose owner hands every choice back.
struct TabBarTest : test::MotionTest {
    // std::vector: Qt 6.4 compares two empty QLists through memcmp on null.
    std::vector<int> reports;
    // The bar made last. The window is its parent and deletes it, unless a test deletes it first.
    Bar* bar = nullptr;

    // Builds and shows a new bar without removing an earlier one or clearing reports, so a test
    // that calls this repeatedly must do both.
    void make(std::optional<int> selected, QList<int> disabled = {},
              Qt::LayoutDirection direction = Qt::LeftToRight) {
        // Set on the window before the bar joins it, so that the bar inherits the direction.
        window->setLayoutDirection(direction);
        bar = new Bar(
            {{0, "Rule"}, {1, "Global"}, {2, "Direct"}}, selected,
            [this](const int& v) { reports.push_back(v); }, Qt::white, disabled);
        bar->setParent(window.get());
        // The window reaches 100 past the bar's end, so a pointer at x = 360 is off the bar but
        // still inside the window.
        window->resize(400, 100);
        bar->setGeometry(0, 0, 300, bar->sizeHint().height());
        // A child added to a window that is already visible, as from the second gesture case on,
        // stays hidden until it is shown explicitly.
        bar->show();
        window->show();
    }
    int y() const { return bar->height() / 2; }
    void press(int x) { QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, y())); }
    void move(int x) { QTest::mouseMove(bar, QPoint(x, y())); }
    void release(int x) { QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, y())); }
    // Needs a selection: without one the bar has no thumb rectangle to read.
    double thumbLeft() const { return bar->currentThumbRect()->left(); }
};

// Pointer steps: 'p' press, 'm' move, 'r' release, 'h' hold (advance time by x ms).
struct Step {
    char kind;
    int x;
};

// One gesture on a fresh bar. The expected list holds the callback's values in order, so an empty
// list means the owner heard nothing.
struct GestureCase {
    const char* name;
    std::optional<int> selected;
    QList<int> disabled;
    Qt::LayoutDirection direction;
    QList<Step> steps;
    std::vector<int> expected;
};

// A drag that starts off the thumb reports the segment under the release, or nothing if that is
// outside the bar: from 50 to 360 gives nothing, and back to 250 gives 2, not the 0 it began on. A
// drag that starts on the thumb has no such outside: released at 600 it still gives the last
// segment, and passing over 1 on the way is not reported.
TEST_F(TabBarTest, GesturesReportOnlyRealChoices) {
    // Segments are (300 - 2) / 3 wide: centres near 50, 150, 250; the bar ends at 300.
    const QList<GestureCase> cases{
        {"click on the selected", 1, {}, Qt::LeftToRight, {{'p', 150}, {'r', 150}}, {}},
        {"click on a disabled", 0, {2}, Qt::LeftToRight, {{'p', 250}, {'r', 250}}, {}},
        {"click on another", 0, {}, Qt::LeftToRight, {{'p', 250}, {'r', 250}}, {2}},
        {"first click without a selection", {}, {}, Qt::LeftToRight, {{'p', 150}, {'r', 150}}, {1}},
        {"press dragged 60 beyond the end",
         1,
         {},
         Qt::LeftToRight,
         {{'p', 50}, {'m', 200}, {'m', 360}, {'r', 360}},
         {}},
        {"press dragged away and back over a segment",
         1,
         {},
         Qt::LeftToRight,
         {{'p', 50}, {'m', 360}, {'m', 250}, {'r', 250}},
         {2}},
        {"thumb dragged far right",
         0,
         {},
         Qt::LeftToRight,
         {{'p', 50}, {'m', 150}, {'m', 250}, {'m', 600}, {'r', 600}},
         {2}},
        {"thumb dragged and back home",
         0,
         {},
         Qt::LeftToRight,
         {{'p', 50}, {'m', 250}, {'m', 40}, {'r', 40}},
         {}},
        {"thumb dragged onto a disabled",
         0,
         {2},
         Qt::LeftToRight,
         {{'p', 50}, {'m', 250}, {'r', 250}},
         {}},
        {"hold on another ends like a drag",
         0,
         {},
         Qt::LeftToRight,
         {{'p', 250}, {'h', 600}, {'r', 250}},
         {2}},
        {"right to left: leftmost is the last",
         {},
         {},
         Qt::RightToLeft,
         {{'p', 50}, {'r', 50}},
         {2}},
        {"right to left: rightmost is the first",
         1,
         {},
         Qt::RightToLeft,
         {{'p', 250}, {'r', 250}},
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        make(c.selected, c.disabled, c.direction);
        for (const auto& step : c.steps) {
            switch (step.kind) {
                case 'p':
                    press(step.x);
                    break;
                case 'm':
                    move(step.x);
                    break;
                case 'r':
                    release(step.x);
                    break;
                case 'h':
                    advance(step.x);
                    break;
            }
        }
        // The widths are printed on failure because the x positions of the steps make sense only
        // for segments about 99.3 wide.
        EXPECT_EQ(reports, c.expected) << bar->segmentWidth() << " " << bar->width();
        // Whatever the outcome, a release must leave no press or drag behind.
        EXPECT_FALSE(bar->pressedEntry());
        EXPECT_FALSE(bar->isThumbDragging());
        // The next case puts its bar at the same place in the same window, so this one has to go
        // first.
        delete bar;
    }
}

TEST_F(TabBarTest, PressingLooks) {
    make(0, {1});
    // The first look is there at once, not animated into.
    EXPECT_EQ(bar->segmentWidget(0)->fontWeight(), 600);
    EXPECT_EQ(bar->segmentWidget(1)->textColor(), QColor::fromRgba(TabBarSegment::kDisabledColor));
    bar->setDisabled({});
    // Segment 2 is neither selected nor disabled here, so the press dims its content instead of
    // shrinking the thumb.
    press(250);
    advance(500);
    EXPECT_NEAR(bar->segmentWidget(2)->contentOpacity(), TabBarSegment::kPressedOpacity, 1e-9);
    release(250);
    // The release only reported 2. The look changes once the owner hands the selection back.
    bar->setSelected(2);
    advance(500);
    EXPECT_EQ(bar->segmentWidget(2)->contentOpacity(), 1.0);
    EXPECT_EQ(bar->segmentWidget(2)->fontWeight(), 600);
    EXPECT_EQ(bar->segmentWidget(0)->fontWeight(), 500);

    // A press on the thumb shrinks it; the content under a dragged thumb shrinks too.
    press(250);
    move(240);
    advance(500);
    EXPECT_NEAR(bar->thumbScale(), 0.95, 1e-3);
    EXPECT_NEAR(bar->segmentWidget(2)->contentScale(), 0.95, 1e-3);
    EXPECT_EQ(bar->segmentWidget(2)->contentOpacity(), 1.0);
    // The current rectangle is the thumb at full size, and the painted one has the press scale
    // applied. Comparing them shows which edge the shrinking holds fixed.
    const QRectF thumb = *bar->currentThumbRect();
    const QRectF painted = *bar->paintedThumbRect();
    EXPECT_DOUBLE_EQ(painted.right(), thumb.right());  // the rightmost keeps its right edge
    EXPECT_NEAR(painted.width(), thumb.width() * 0.95, 1e-3);
    release(240);
    advance(500);
    EXPECT_NEAR(bar->thumbScale(), 1.0, 1e-3);
    EXPECT_NEAR(bar->segmentWidget(2)->contentScale(), 1.0, 1e-3);
    // Clicking a disabled segment dims nothing.
    bar->setDisabled({0});
    press(50);
    advance(500);
    EXPECT_EQ(bar->segmentWidget(0)->contentOpacity(), 1.0);
    release(50);
}

TEST_F(TabBarTest, OwnerUpdateDuringThumbDragWaitsForTheDragsEnd) {
    make(0);
    press(50);
    move(150);
    // The drag has to have moved the highlight to 1 first, or the update below would not be
    // competing with it.
    ASSERT_EQ(bar->highlightedEntry(), 1);
    bar->setSelected(2);
    advance(500);
    EXPECT_EQ(bar->highlightedEntry(), 1);
    release(150);
    // The release reports where the thumb was dropped, not the 2 that the owner set meanwhile.
    EXPECT_EQ(reports, std::vector<int>{1});
    // This repeats a value already passed in during the drag, and it must still take effect.
    bar->setSelected(2);  // the owner rebuilds after the drag
    EXPECT_EQ(bar->highlightedEntry(), 2);
    advance(600);
    EXPECT_DOUBLE_EQ(thumbLeft(), bar->segmentRect(2).left() - 1);
}

TEST_F(TabBarTest, ChangeDuringSlideRestartsFromWhereTheThumbIs) {
    make(0);
    bar->setSelected(2);
    advance(64);
    const double mid = thumbLeft();
    const double home = bar->segmentRect(0).left() - 1;
    // These two checks make sure the thumb is well clear of both ends. If it had not left home or
    // had already arrived, the comparisons below would prove nothing.
    ASSERT_GT(mid, home + 20);
    ASSERT_LT(mid, bar->segmentRect(2).left() - 20);
    bar->setSelected(0);
    EXPECT_DOUBLE_EQ(thumbLeft(), mid);
    advance(16);
    // One frame into a spring that starts at rest: a small step from mid towards home.
    EXPECT_LT(thumbLeft(), mid);
    // With mid 100 away from home, the first frame may cover less than 20. A larger step would
    // mean that the new spring had not started from rest.
    EXPECT_GT(thumbLeft(), mid - (mid - home) * 0.2);
    advance(600);
    EXPECT_DOUBLE_EQ(thumbLeft(), home);
}

TEST_F(TabBarTest, ResizeDuringSlideHeadsForTheNewTargetWithinTheSameSlide) {
    make(0);
    bar->setSelected(2);
    advance(64);
    const double mid = thumbLeft();
    bar->resize(200, bar->height());
    // Read after the resize, because the segments are now (200 - 2) / 3 = 66 wide. The thumb is
    // its segment widened by 1 on both sides.
    const QRectF target = bar->segmentRect(2).adjusted(-1, 0, 1, 0);
    EXPECT_DOUBLE_EQ(thumbLeft(), mid);  // no jump
    // The spring settles about 560 ms after it started; a restarted one would still move.
    advance(536);
    EXPECT_EQ(*bar->currentThumbRect(), target);
}

TEST_F(TabBarTest, NoSelectionDrawsNoThumb) {
    // Both rectangles are absent, rather than present but empty.
    make(std::nullopt);
    EXPECT_FALSE(bar->currentThumbRect());
    EXPECT_FALSE(bar->paintedThumbRect());
}

// A segment wants its label plus 20, and the bar adds 2 to the three of them: a label of 40 gives
// 60 and 3 * 60 + 2 = 182. A tight width stretches the segments to an equal share, and a width too
// small for the labels cuts them to one: 120 + 20 = 140 becomes 99.33 in a bar of 300. At width 0
// the share would be negative, so it stops at 0.
TEST(SegmentedLayoutTest, SegmentWidths) {
    const auto labels = [](double w) {
        return QList<SegmentIntrinsics>(3, {.minWidth = w, .maxWidth = w, .maxHeight = 16});
    };
    struct Case {
        double label;
        BoxConstraints constraints;
        double segment;
        double bar;
    };
    const double share = (300.0 - 2) / 3;
    const QList<Case> cases{
        {40, BoxConstraints::tight({300, 28}), share, 300},
        {120, BoxConstraints::tight({300, 28}), share, 300},
        {40, {0, 300, 0, 100}, 60, 182},
        {40, {0, 182, 0, 100}, 60, 182},
        {40, {0, 100, 0, 100}, (100.0 - 2) / 3, 100},
        {40, {0, 0, 0, 100}, 0, 2},
        {120, {0, 300, 0, 100}, share, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " in " << c.constraints.maxWidth);
        EXPECT_NEAR(SegmentedLayout::childWidth(labels(c.label), c.constraints), c.segment, 1e-9);
        const QSizeF size = SegmentedLayout::overallSize(labels(c.label), c.constraints);
        // The bar never exceeds its constraint, so in the row with no width the 2 is cut to 0.
        EXPECT_NEAR(size.width(), std::min(c.bar, c.constraints.maxWidth), 1e-9);
        EXPECT_EQ(size.height(), 28);
    }
    EXPECT_EQ(SegmentedLayout::maxIntrinsicWidth(labels(40)), 182);
    EXPECT_EQ(SegmentedLayout::childHeight(labels(40)), 28);
    // 28 is a minimum height: a label of 16 is raised to it, while one of 40 is taken as it is.
    EXPECT_EQ(SegmentedLayout::childHeight({{.maxHeight = 40}}), 40);
}

TEST_F(TabBarTest, SegmentsSizedByTheBoldLabel) {
    make(0);
    EXPECT_NEAR(bar->segmentWidth(), 298.0 / 3, 1e-9);
    // Global is the widest label and is not selected here, so it is drawn at weight 500 but
    // measured at 600. Selecting it therefore does not change the width the bar asks for.
    const double widest = std::max({bar->segmentWidget(0)->intrinsics().maxWidth,
                                    bar->segmentWidget(1)->intrinsics().maxWidth,
                                    bar->segmentWidget(2)->intrinsics().maxWidth});
    // The theme's body text at 13 and weight 600, whatever the segment shows.
    TextStyle style = BuildContextExtension::textTheme(bar).bodyMedium;
    style.fontSize = 13;
    style.fontWeight = 600;
    EXPECT_EQ(widest, std::ceil(QFontMetricsF(style.toFont()).horizontalAdvance("Global")));
    // A widest label of 41 would give (41 + 20) * 3 + 2 = 185.
    EXPECT_EQ(bar->sizeHint().width(), static_cast<int>(std::ceil((widest + 20) * 3 + 2)));
}

TEST_F(TabBarTest, EachSegmentIsAnAccessibleTab) {
    make(1, {2});
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(iface);
    ASSERT_EQ(iface->childCount(), 3);
    QList<bool> selected;
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* child = iface->child(i);
        ASSERT_TRUE(child);
        // Pressing segment 0 does not disturb the state read for segment 1, because the callback
        // just records and the selection stays at 1.
        selected.append(child->state().selected);
        ASSERT_TRUE(child->actionInterface());
        child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(selected, (QList<bool>{false, true, false}));
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), "Global");
    // This differs from the mouse, where a click on the selected segment reports nothing.
    EXPECT_EQ(reports, (std::vector<int>{0, 1}));  // the selected one too, the disabled one not
}

}  // namespace
