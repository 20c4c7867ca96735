/*
 * Drives an editable grid of cards with simulated mouse input and the fixture's time, then checks
 * order, positions, offsets and the number of change reports. A drag goes through startDrag,
 * moveTo and drop, with waits in between for the hover delay and the animations. Cards keep their
 * old indices while a drag or a removal is running, and order() gives the previewed sequence;
 * afterwards the slots are numbered by the new list. The last two tests leave the mouse out: one
 * feeds the reorder function a table, the other compares predicted places with those of the real
 * layout for random cards.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "motion_fixture.h"
#include "run_task.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"
#include "widgets/grid/super_grid.h"

namespace ostrune {
namespace {

using test::Swatch;

struct CardSpec {
    int columns;
    std::optional<int> rows = 1;
};

// A window 416 wide: with the delete buttons' room of 8 the grid is 408 wide, so two columns
// with a gap of 8 are 200 wide each and rows are 200 high.
struct SuperGridTest : test::MotionTest {
    SuperGrid* grid = nullptr;
    // Counts the grid's reports of its list. The first comes from entering edit mode, so one later
    // drop, deletion or addition makes it 2.
    int changes = 0;
    QList<GridItem*> given;
    QWidget* source = nullptr;

    void build(const std::vector<CardSpec>& cards, int columns = 2) {
        for (size_t i = 0; i < cards.size(); ++i) {
            auto* swatch = new Swatch(QColor::fromHsv(static_cast<int>(i) * 60, 200, 220));
            given.append(new GridItem(swatch, cards[i].columns, cards[i].rows));
        }
        grid = new SuperGrid(given, 8, 8, columns, [this] { ++changes; });
        layout->addWidget(grid);
        layout->addStretch();
        window->resize(416, 700);
        window->show();
        advance(20);
    }

    // Slot positions and the points given to moveTo and drop are in this layer's coordinates, not
    // the grid's; gridOrigin() is the difference. Needs at least one card.
    QWidget* cardLayer() const { return grid->slotAt(0)->parentWidget(); }
    QPoint centreOf(int index) const { return grid->slotAt(index)->geometry().center(); }

    // Press on a card and move a little, which starts the drag.
    void startDrag(int index) {
        source = grid->slotAt(index);
        const QPoint at = source->rect().center();
        QTest::mousePress(source, Qt::LeftButton, {}, at);
        QTest::mouseMove(source, at + QPoint(4, 0));
    }
    // Moves the pointer over a point of the card layer; the pressed card keeps the pointer.
    void moveTo(QPoint inLayer) { QTest::mouseMove(source, source->mapFrom(cardLayer(), inLayer)); }
    void drop(QPoint inLayer) {
        QTest::mouseRelease(source, Qt::LeftButton, {}, source->mapFrom(cardLayer(), inLayer));
    }
    QList<GridItem*> reordered(std::initializer_list<int> order) const {
        QList<GridItem*> items;
        for (int i : order)
            items.append(given[i]);
        return items;
    }
};

TEST_F(SuperGridTest, EnteringEditModeReportsTheListOnce) {
    build({{1}, {1}, {2}});
    advance(1000);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(grid->currentItems(), given);
    EXPECT_EQ(grid->length(), 3);
    EXPECT_EQ(grid->crossCount(), 2);
}

// Four cards fill two rows: 0 and 1 at (0, 0) and (208, 0), 2 and 3 below them at y 208. Moving 1
// to the end shifts 2 into the second place and 3 into the third, so the offset of 1 is (0, 208),
// from (208, 0) to (208, 208).
TEST_F(SuperGridTest, HoverPreviewsTheOrderAndHoveringBackRestoresIt) {
    build({{1}, {1}, {1}, {1}});
    startDrag(1);
    EXPECT_EQ(grid->dragIndex(), 1);
    moveTo(centreOf(3));
    advance(299);
    EXPECT_EQ(grid->order(), (QList<int>{0, 1, 2, 3})) << "the hover waits 300 ms";
    advance(2);
    EXPECT_EQ(grid->order(), (QList<int>{0, 2, 3, 1}));
    advance(400);
    // The third card slid up into the second place, the second is headed for the last.
    EXPECT_EQ(grid->slotAt(2)->pos(), QPoint(208, 0));
    EXPECT_EQ(grid->previewOffset(1), QPointF(0, 208));
    EXPECT_EQ(grid->targetIndex(), 3);

    // Card 2 now stands in the second place, so hovering over it sends the dragged card back to
    // where it began.
    moveTo(centreOf(2));
    advance(301);
    EXPECT_EQ(grid->order(), (QList<int>{0, 1, 2, 3}));
    advance(400);
    EXPECT_EQ(grid->previewOffset(2), QPointF());
    EXPECT_EQ(grid->slotAt(2)->pos(), QPoint(0, 208));
}

TEST_F(SuperGridTest, PassingCardsQuicklyReordersOnlyForTheLastOneEntered) {
    build({{1}, {1}, {1}, {1}});
    startDrag(3);
    moveTo(centreOf(1));
    advance(150);
    moveTo(centreOf(2));
    advance(150);
    // 300 ms have passed since the first card was entered but only 150 since the second, as
    // entering a card restarts the wait.
    EXPECT_EQ(grid->order(), (QList<int>{0, 1, 2, 3}));
    advance(200);
    // Had the first hover counted too, the second would have put the order back.
    EXPECT_EQ(grid->order(), (QList<int>{0, 1, 3, 2}));
}

TEST_F(SuperGridTest, DroppingWhereItStartedStillFliesAndStoresTheSameList) {
    build({{1}, {1}, {1}});
    startDrag(0);
    moveTo(centreOf(0) + QPoint(30, 30));
    drop(centreOf(0) + QPoint(30, 30));
    ASSERT_TRUE(grid->isDropping());
    EXPECT_EQ(grid->currentItems(), given);
    const std::optional<QPointF> start = grid->dropOffset();
    ASSERT_TRUE(start.has_value());
    // The offset is measured from the card's resting place. The press was at its centre, so a
    // pointer 30 right of and 30 below that centre gives (30, 30).
    EXPECT_EQ(*start, QPointF(30, 30));
    advance(100);
    ASSERT_TRUE(grid->dropOffset().has_value());
    EXPECT_LT(grid->dropOffset()->x(), 30);
    advance(2000);
    EXPECT_FALSE(grid->isDropping());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(grid->currentItems(), given);
    EXPECT_EQ(grid->dragIndex(), -1);
    // Landed: the card in the dragged card's place is a card again, with its delete button.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(grid->deleteButtonAt(i), nullptr) << i;
}

TEST_F(SuperGridTest, ADropCancelsTheWaitingHover) {
    build({{1}, {1}, {1}, {1}});
    startDrag(0);
    moveTo(centreOf(3));
    // 100 ms is short of the 300 the hover waits, so the order is unchanged at the drop, and no
    // late timer may alter it in the 2000 ms that follow.
    advance(100);
    drop(centreOf(3));
    EXPECT_EQ(grid->currentItems(), given);
    advance(2000);
    EXPECT_EQ(grid->currentItems(), given);
    EXPECT_EQ(grid->order(), (QList<int>{0, 1, 2, 3}));
}

// Plays a caller that saves while a card is still flying: it waits for the landing, then reads the
// list. EXPECT is used because a failed ASSERT runs a plain return, which a coroutine cannot
// contain.
QCoro::Task<QList<GridItem*>> saveAfterDrop(SuperGrid* grid) {
    auto done = grid->isTransformCompleter();
    const bool landed = co_await std::move(done);
    EXPECT_TRUE(landed);
    EXPECT_FALSE(grid->isDropping());
    co_return grid->currentItems();
}

TEST_F(SuperGridTest, ASaveDuringADropGetsTheFinalList) {
    build({{1}, {1}, {1}});
    startDrag(0);
    moveTo(centreOf(2));
    advance(700);
    drop(centreOf(2));
    ASSERT_TRUE(grid->isDropping());
    // The new order is there from the moment of the drop.
    EXPECT_EQ(grid->currentItems(), reordered({1, 2, 0}));
    const QList<GridItem*> saved = test::runTask(saveAfterDrop(grid), &clock);
    EXPECT_EQ(saved, reordered({1, 2, 0}));
    EXPECT_EQ(changes, 2);
    // Without a drop in between the completer stays the one of the last drop.
    EXPECT_TRUE(test::runTask(grid->isTransformCompleter(), &clock));
}

// Covers a grid where no drop has happened: an answer must still come, or a save without a drag
// before it would wait for ever.
TEST_F(SuperGridTest, WithoutADropTheCompleterAnswersOnALaterTurn) {
    build({{1}});
    EXPECT_TRUE(test::runTask(grid->isTransformCompleter(), &clock));
}

// The wide card needs both columns, so placing it first pushes the narrow one to a new row at y
// 208. The place seen in the preview is remembered and has to be the final one after the drop.
TEST_F(SuperGridTest, AWideCardDraggedOntoANarrowOnePreviewsWhereGridPutsIt) {
    build({{1}, {2}});
    ASSERT_EQ(grid->slotAt(1)->pos(), QPoint(0, 208));
    startDrag(1);
    moveTo(centreOf(0));
    advance(700);
    EXPECT_EQ(grid->order(), (QList<int>{1, 0}));
    EXPECT_EQ(grid->previewOffset(0), QPointF(0, 208));
    EXPECT_EQ(grid->targetOffset(), QPointF(0, 0));
    const QPoint predicted = grid->slotAt(0)->pos();
    drop(centreOf(0));
    advance(2000);
    ASSERT_EQ(grid->currentItems(), reordered({1, 0}));
    // After the drop the narrow card is item 1 of the new list.
    EXPECT_EQ(grid->slotAt(1)->pos(), predicted);
    EXPECT_EQ(grid->slotAt(0)->pos(), QPoint(0, 0));
}

TEST_F(SuperGridTest, OnlyTheDraggedCardStopsWobblingAndLosesItsButton) {
    build({{1}, {1}, {1}});
    // Takes the largest of eight samples 16 ms apart, since a single one could catch the card
    // passing through zero. Each call moves the clock on by 128 ms.
    const auto maxAngle = [&](int index) {
        double most = 0;
        for (int t = 0; t < 8; ++t) {
            advance(16);
            most = std::max(most, std::abs(grid->wobbleAngle(index)));
        }
        return most;
    };
    for (int i = 0; i < 3; ++i) {
        const double most = maxAngle(i);
        EXPECT_GT(most, 0.7 * SuperGrid::kShakeAngle * 0.8) << i;
        EXPECT_LE(most, SuperGrid::kShakeAngle + 1e-9) << i;
        QWidget* button = grid->deleteButtonAt(i);
        ASSERT_NE(button, nullptr) << i;
        // The button reaches 8 beyond the card's right edge and 8 above its top: a card 200 wide
        // at x 0 puts the button's left side at 200 + 8 - 24 = 184. right() is one less than the
        // edge, hence the 1.
        const QRect card = grid->slotAt(i)->geometry().translated(grid->gridOrigin());
        EXPECT_EQ(button->geometry(), QRect(card.right() + 1 + 8 - 24, card.top() - 8, 24, 24));
    }
    startDrag(1);
    EXPECT_NE(grid->dragCopy(), nullptr);
    EXPECT_EQ(maxAngle(1), 0.0);
    EXPECT_EQ(grid->deleteButtonAt(1), nullptr);
    EXPECT_GT(maxAngle(0), 0.0);
    EXPECT_NE(grid->deleteButtonAt(0), nullptr);
    EXPECT_NE(grid->deleteButtonAt(2), nullptr);
}

// The checks at 320, 470 and 770 ms catch three stages: the card shrinking, the others sliding,
// and the list changed. The change is reported only at the end, and the old slot 1 becomes slot 0
// with it.
TEST_F(SuperGridTest, DeletingShrinksTheCardThenReflowsTheRest) {
    build({{1}, {1}, {1}});
    QPointer<GridItem> removed = given[0];
    QWidget* button = grid->deleteButtonAt(0);
    ASSERT_NE(button, nullptr);
    // The part of the button outside the card takes the click.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(12, 4));
    EXPECT_EQ(grid->deleteButtonAt(0), nullptr);
    advance(320);
    EXPECT_EQ(changes, 1) << "the card shrinks first";
    advance(150);
    // Mid-reflow the second card is on its way to the first place.
    EXPECT_GT(grid->slotAt(1)->x(), 0);
    EXPECT_LT(grid->slotAt(1)->x(), 208);
    advance(300);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(grid->currentItems(), reordered({1, 2}));
    EXPECT_EQ(grid->slotAt(0)->pos(), QPoint(0, 0));
    EXPECT_EQ(grid->slotAt(1)->pos(), QPoint(208, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
}

TEST_F(SuperGridTest, DeletingTheLastCardLeavesAnEmptyGrid) {
    build({{1}});
    QTest::mouseClick(grid->deleteButtonAt(0), Qt::LeftButton);
    advance(800);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(grid->currentItems().isEmpty());
    EXPECT_EQ(grid->length(), 0);
}

TEST_F(SuperGridTest, HandleAddAppendsAndReports) {
    build({{1}});
    auto* extra = new GridItem(new Swatch(Qt::blue), 2, 1);
    grid->handleAdd(extra);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(grid->currentItems(), (QList<GridItem*>{given[0], extra}));
    advance(20);
    // Two columns do not fit beside the first card, so the new one takes a row of its own, 408
    // wide and starting at 200 + 8.
    EXPECT_EQ(grid->slotAt(1)->geometry(), QRect(0, 208, 408, 200));
}

TEST_F(SuperGridTest, ACardDraggedOutOfTheViewScrollsItByTheOverhang) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i)
        given.append(new GridItem(new Swatch(Qt::gray), 1, 1));
    grid = new SuperGrid(given, 8, 8, 2, [this] { ++changes; });
    column->addWidget(grid);
    area->setWidget(content);
    layout->addWidget(area);
    window->resize(432, 300);
    window->show();
    advance(20);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    startDrag(0);
    // Only the vertical movement counts: 150 down puts the card's bottom 58 below the view.
    const QPoint start = centreOf(0) + QPoint(4, 0);
    moveTo(start + QPoint(0, 150));
    // The card's last row after the drag of 150, less the last visible row of the viewport. Both
    // count inclusively, so the difference is the number of rows hidden below the view.
    const int overhang = grid->slotAt(0)->geometry().bottom() + 150 + grid->gridOrigin().y() -
                         (area->viewport()->height() - 1);
    ASSERT_GT(overhang, 0);
    EXPECT_EQ(bar->value(), 0);
    advance(25);
    // One step falls in each 25 ms and adds the same overhang, without the pointer moving again.
    EXPECT_EQ(bar->value(), overhang);
    advance(25);
    EXPECT_EQ(bar->value(), 2 * overhang);
    drop(start + QPoint(0, 150));
    advance(100);
    EXPECT_EQ(bar->value(), 2 * overhang) << "the drop ends the scrolling";
}

// Takes the dragged item out at current and puts it back at target, counted in the list without
// it: {0, 2, 3, 1} with current 3 and target 1 becomes {0, 2, 3}, then {0, 1, 2, 3}.
TEST(SuperGridReorder, MovesTheDraggedItemAndShiftsTheOnesBetween) {
    struct Case {
        QList<int> order;
        int target, current, dragged;
        QList<int> expected;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 3, 1, 1, {0, 2, 3, 1}},
        {{0, 2, 3, 1}, 1, 3, 1, {0, 1, 2, 3}},
        {{0, 1, 2, 3}, 0, 3, 3, {3, 0, 1, 2}},
        {{0, 1, 2}, 1, 0, 0, {1, 0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(superGridReorder(c.order, c.target, c.current, c.dragged), c.expected);
}

class NaturalHeight final : public QWidget {
public:
    explicit NaturalHeight(int height) : _height(height) {}
    QSize sizeHint() const override { return {10, _height}; }

private:
    int _height;
};

// Random span lists: the skyline prediction from the laid-out sizes lands every card where
// Grid places it.
TEST(SuperGridPlaces, PredictionEqualsGridPlacement) {
    // A fixed seed repeats the same 300 rounds on each run, so a failure can be found again from
    // its round number.
    QRandomGenerator random(46);
    for (int round = 0; round < 300; ++round) {
        // bounded() leaves out its upper limit: there are 2 to 8 columns, gaps of 0, 8 or 16, and
        // 0 to 12 cards, so an empty grid is possible too.
        const int columns = random.bounded(2, 9);
        const double spacing = random.bounded(0, 3) * 8.0;
        const int width = random.bounded(200, 1200);
        QWidget host;
        auto* layout = new Grid(&host, columns, spacing, spacing);
        const int cards = random.bounded(0, 13);
        for (int i = 0; i < cards; ++i) {
            // Up to one column more than the grid has, to include cards that are wider than a row.
            const int span = random.bounded(1, columns + 2);
            std::optional<int> rows;
            if (random.bounded(3) != 0)
                rows = random.bounded(1, 4);
            layout->addWidget(new GridItem(new NaturalHeight(random.bounded(20, 300)), span, rows));
        }
        const Grid::Placement placement = layout->computeSize(width);
        QList<QSizeF> sizes;
        for (const QRectF& r : placement.rects)
            sizes.append(r.size());
        // The prediction is given only sizes and gaps, not the spans or the column count, so equal
        // places show that the sizes alone carry enough.
        const QList<QPointF> places = superGridPlaces(
            sizes, QSizeF(width, std::max(0.0, placement.wantedHeight)), spacing, spacing);
        ASSERT_EQ(places.size(), placement.rects.size());
        for (qsizetype i = 0; i < places.size(); ++i) {
            EXPECT_NEAR(places[i].x(), placement.rects[i].x(), 1e-6)
                << "round " << round << " card " << i << " of " << cards << ", " << columns
                << " columns";
            EXPECT_NEAR(places[i].y(), placement.rects[i].y(), 1e-6)
                << "round " << round << " card " << i << " of " << cards << ", " << columns
                << " columns";
        }
    }
}

}  // namespace
}  // namespace ostrune
