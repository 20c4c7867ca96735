/*
 * Checks where the grid layout puts its children, from a table of card lists and from direct calls
 * to its origin search. A child goes to the highest place that is wide enough for its span, and
 * the leftmost one wins between equal levels. Spans come from a GridItem wrapper or from data
 * given along with the child, and a child with neither takes one column at its natural height. The
 * remaining tests cover the empty grid's negative height and which changes cause a new layout.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <optional>
#include <vector>

#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"

namespace ostrune {
namespace {

// A widget with a known preferred height. Its preferred width of 10 is far below a column, so the
// column widths in the results must come from the grid.
class NaturalBox final : public QWidget {
public:
    explicit NaturalBox(int height) : _height(height) {}
    QSize sizeHint() const override { return {10, _height}; }

private:
    int _height;
};

struct Card {
    std::optional<int> columns;  // none: a child without GridItem
    // Used only together with columns, because a card without columns is added bare and this value
    // is not read.
    std::optional<int> rows;
    int naturalHeight = 30;
};

struct PlacementCase {
    const char* name;
    int crossAxisCount;
    // Passed to the grid for both axes, so gaps across and down are equal.
    double spacing;
    int width;
    std::vector<Card> cards;
    std::vector<QRect> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of its raw bytes; it has to stay in the namespace of PlacementCase.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class GridPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(GridPlacement, PlacesEachCardAtTheHighestLeftmostFit) {
    const PlacementCase& c = GetParam();
    QWidget host;
    auto* grid = new Grid(&host, c.crossAxisCount, c.spacing, c.spacing);
    std::vector<QWidget*> children;
    for (const Card& card : c.cards) {
        QWidget* child = new NaturalBox(card.naturalHeight);
        // The wrapper replaces the box in child, so the geometry checked later is that of the
        // grid's direct child and not of the box inside.
        if (card.columns)
            child = new GridItem(child, *card.columns, card.rows);
        grid->addWidget(child);
        children.push_back(child);
    }
    // The height of 1000 leaves room for the tallest case, so placement is not affected by lack of
    // space.
    host.resize(c.width, 1000);
    host.show();
    grid->activate();
    // Stops before the loop if a table row has unequal numbers of cards and rectangles, which
    // would index past the end.
    ASSERT_EQ(children.size(), c.expected.size());
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->geometry(), c.expected[i]) << c.name << " card " << i;
}

// In the spacing case, 430 less three gaps of 10 leaves 400, so a column is 100 wide. Two columns
// with the gap between them make 210, and the next card starts at 220. The tests are called case0,
// case1 and so on because GoogleTest names may not contain the spaces used in the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Table, GridPlacement,
    ::testing::Values(
        PlacementCase{"spans 2 1 1 2 in three columns",
                      3,
                      0,
                      300,
                      {{2, 1}, {1, 1}, {1, 1}, {2, 1}},
                      {QRect(0, 0, 200, 100), QRect(200, 0, 100, 100), QRect(0, 100, 100, 100),
                       QRect(100, 100, 200, 100)}},
        PlacementCase{"two tall then two short: the fourth goes under the third",
                      3,
                      0,
                      300,
                      {{1, 2}, {1, 2}, {1, 1}, {1, 1}},
                      {QRect(0, 0, 100, 200), QRect(100, 0, 100, 200), QRect(200, 0, 100, 100),
                       QRect(200, 100, 100, 100)}},
        PlacementCase{"a span above the column count takes the full width",
                      3,
                      0,
                      300,
                      {{7, 1}, {1, 1}},
                      {QRect(0, 0, 300, 100), QRect(0, 100, 100, 100)}},
        PlacementCase{"a child without GridItem takes one column at its natural height",
                      2,
                      0,
                      200,
                      {{std::nullopt, std::nullopt, 37}, {1, 1}, {std::nullopt, std::nullopt, 12}},
                      {QRect(0, 0, 100, 37), QRect(100, 0, 100, 100), QRect(0, 37, 100, 12)}},
        PlacementCase{"equal spacings make a 2 x 2 card square",
                      4,
                      10,
                      430,
                      {{2, 2}, {1, 1}},
                      {QRect(0, 0, 210, 210), QRect(220, 0, 100, 100)}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(GridOriginTest, TopsWithinTheToleranceCountAsOneLevel) {
    // Column 0 is half a unit lower than column 1; both are one level, so the leftmost wins.
    EXPECT_EQ(Grid::getOrigin({100.5, 100.0, 300.0}, 1), (GridOrigin{0, 100.5}));
    // A difference beyond the tolerance picks the higher column.
    EXPECT_EQ(Grid::getOrigin({101.5, 100.0, 300.0}, 1), (GridOrigin{1, 100.0}));
    // A span of two needs adjacent columns: the level of column 2 (lowest) holds columns 1-2
    // only when column 1 is not deeper than it by the tolerance.
    EXPECT_EQ(Grid::getOrigin({0.0, 50.0, 10.0}, 2), (GridOrigin{0, 50.0}));
    // Columns 1 and 2 both stand at 10 while column 0 reaches down to 80, so the pair starts at
    // column 1.
    EXPECT_EQ(Grid::getOrigin({80.0, 10.0, 10.0}, 2), (GridOrigin{1, 10.0}));
}

TEST(GridLayoutTest, EmptyGridWithSpacingOverflowsAndClips) {
    QWidget host;
    auto* grid = new Grid(&host, 3, 8, 8);
    // With no rows the total is 0 less one gap of 8, giving -8. The height reported to Qt is cut
    // off at 0, yet the grid still counts as overflowing.
    EXPECT_DOUBLE_EQ(grid->computeSize(300).wantedHeight, -8);
    EXPECT_EQ(grid->heightForWidth(300), 0);
    host.resize(300, 0);
    host.show();
    grid->activate();
    EXPECT_TRUE(grid->hasOverflow());

    grid->addWidget(new GridItem(new QWidget, 1, 1));
    grid->activate();
    // The height is taken from the grid itself for the same width, so the single card fits exactly
    // and the overflow ends.
    host.resize(300, grid->heightForWidth(300));
    grid->activate();
    EXPECT_FALSE(grid->hasOverflow());
}

TEST(GridLayoutTest, ParentDataTextAndSetters) {
    EXPECT_EQ((GridParentData{2, 3}).toString(), "crossAxisCellCount=2; mainAxisCellCount=3;");
    QWidget host;
    auto* grid = new Grid(&host, 2, 0, 0);
    auto* item = new GridItem(new QWidget, 1, 1);
    grid->addWidget(item);
    host.resize(200, 400);
    host.show();
    grid->activate();
    EXPECT_EQ(item->geometry(), QRect(0, 0, 100, 100));

    // Setting values equal to the current ones must not run a layout, so the counter of passes
    // stays the same.
    const int passes = grid->layoutPasses();
    grid->setCrossAxisCount(2);
    grid->setMainAxisSpacing(0);
    EXPECT_EQ(grid->layoutPasses(), passes);
    // Four columns in 200 make 50 each. The geometry is read without activate(), so a real change
    // has to be laid out at once.
    grid->setCrossAxisCount(4);
    EXPECT_EQ(item->geometry(), QRect(0, 0, 50, 50));

    // Two columns of 50 give a card of 100 by 100; here the layout is activated by hand before the
    // geometry is read.
    item->setCellCounts(2, 2);
    grid->activate();
    EXPECT_EQ(item->geometry(), QRect(0, 0, 100, 100));
    EXPECT_EQ(grid->parentDataAt(0).toString(), "crossAxisCellCount=2; mainAxisCellCount=2;");

    // Spans given to the layout itself, without a GridItem around the child.
    auto* bare = new QWidget;
    grid->addWidget(bare, GridParentData{2, 1});
    // A child that joins a window already on screen stays hidden until it is shown, and layouts
    // pass over hidden widgets.
    bare->show();
    grid->activate();
    EXPECT_EQ(grid->parentDataAt(1).toString(), "crossAxisCellCount=2; mainAxisCellCount=1;");
    // The first card fills columns 0 and 1 down to 100, so this one starts at column 2, x = 100,
    // two columns wide and one cell of 50 high.
    EXPECT_EQ(bare->geometry(), QRect(100, 0, 100, 50));

    // The callback puts the old child into a frame and returns the frame. The new item must carry
    // over the 2 by 2 span and hold the frame, with the old child as the frame's only child.
    GridItem* wrapped = item->wrap([](QWidget* child) {
        auto* frame = new QWidget;
        child->setParent(frame);
        return frame;
    });
    EXPECT_EQ(wrapped->crossAxisCellCount(), 2);
    EXPECT_EQ(wrapped->mainAxisCellCount(), 2);
    ASSERT_NE(wrapped->child(), nullptr);
    EXPECT_EQ(wrapped->child()->children().size(), 1);
    // The test never adds the new item to the grid, so it deletes it itself.
    delete wrapped;
}

}  // namespace
}  // namespace ostrune
