#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include "motion_fixture.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/motion/snapshot_transform_host.h"
#include "widgets/scope/proxy_decorator_provider.h"

namespace ostrune {
namespace {

// Rows of 40 under 8 of padding, in a viewport 300 high.
struct ReorderableListTest : test::MotionTest {
    QStringListModel model;
    QStyledItemDelegate delegate;
    ReorderableList* list = new ReorderableList;

    explicit ReorderableListTest(int rows = 5) {
        QStringList texts;
        for (int i = 0; i < rows; ++i)
            texts << QStringLiteral("row %1").arg(i);
        model.setStringList(texts);
        list->setModel(&model);
        list->setItemDelegate(&delegate);
        list->setRowHeight(40);
        list->setPadding({8, 8, 8, 8});
        layout->addWidget(list);
        window->resize(200, 300);
        window->show();
        advance(20);
    }
    QWidget* view() const { return list->viewport(); }
    QPoint centreOf(int row) const { return list->rowRect(row).center(); }
    void press(int row) { QTest::mousePress(view(), Qt::LeftButton, {}, centreOf(row)); }
    void moveTo(QPoint p) { QTest::mouseMove(view(), p); }
    void release(QPoint p) { QTest::mouseRelease(view(), Qt::LeftButton, {}, p); }
};

TEST_F(ReorderableListTest, OnlyALongPressLiftsARow) {
    QSignalSpy clicked(list, &ReorderableList::rowClicked);
    press(2);
    advance(499);
    EXPECT_EQ(list->dragRow(), -1);
    advance(2);
    EXPECT_EQ(list->dragRow(), 2);
    ASSERT_NE(list->proxy(), nullptr);
    EXPECT_TRUE(ProxyDecoratorProvider::of(list->proxy()));
    advance(300);
    const auto* host = qobject_cast<SnapshotTransformHost*>(list->proxy());
    ASSERT_NE(host, nullptr);
    EXPECT_DOUBLE_EQ(host->snapshotTransform().scale, 1.02);
    release(centreOf(2));
    EXPECT_EQ(clicked.count(), 0);

    // A short press is a click; one that moves away first is neither.
    press(1);
    advance(100);
    release(centreOf(1));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    press(1);
    moveTo(centreOf(1) + QPoint(0, 20));
    advance(600);
    EXPECT_EQ(list->dragRow(), -1);
    release(centreOf(1) + QPoint(0, 20));
    EXPECT_EQ(clicked.count(), 1);
}

// The page's handler: when the row moved down, the reported place is one too far.
QStringList applyReorder(QStringList items, int from, int to) {
    if (from < to)
        --to;
    const QString moved = items.takeAt(from);
    items.insert(to, moved);
    return items;
}

TEST_F(ReorderableListTest, NeighboursMakeRoomAndTheDropLandsWhereItWasDropped) {
    struct Case {
        int from;
        int over;
        int expectedTo;
        QStringList expected;
    };
    const Case cases[] = {
        {1, 3, 4, {"row 0", "row 2", "row 3", "row 1", "row 4"}},
        {3, 0, 0, {"row 3", "row 0", "row 1", "row 2", "row 4"}},
        {2, 2, 2, {"row 0", "row 1", "row 2", "row 3", "row 4"}},
    };
    for (const Case& c : cases) {
        QSignalSpy reordered(list, &ReorderableList::reordered);
        press(c.from);
        advance(520);
        ASSERT_EQ(list->dragRow(), c.from);
        moveTo(centreOf(c.over));
        advance(250);
        EXPECT_EQ(list->dropTarget(), c.over);
        // The rows between moved one place towards where the dragged one came from.
        for (int row = 0; row < list->rowCount(); ++row) {
            int shift = 0;
            if (c.from < c.over && row > c.from && row <= c.over)
                shift = -40;
            if (c.over < c.from && row >= c.over && row < c.from)
                shift = 40;
            if (row != c.from)
                EXPECT_EQ(list->visualRowRect(row), list->rowRect(row).translated(0, shift))
                    << "from " << c.from << " row " << row;
        }
        release(centreOf(c.over));
        ASSERT_EQ(reordered.count(), 1);
        EXPECT_EQ(reordered.at(0).at(0).toInt(), c.from);
        EXPECT_EQ(reordered.at(0).at(1).toInt(), c.expectedTo);
        EXPECT_EQ(applyReorder(model.stringList(), c.from, c.expectedTo), c.expected);
        EXPECT_EQ(list->proxy(), nullptr);
        EXPECT_EQ(list->visualRowRect(c.over), list->rowRect(c.over));
    }
}

// Rows as widgets: buttons that count their clicks.
TEST_F(ReorderableListTest, WidgetRowsKeepTheirClicksUntilALongPressLiftsThem) {
    std::vector<int> clicks(100, 0);
    int built = 0;
    list->setRows(100, [&](int row) {
        ++built;
        auto* button = new QPushButton(QStringLiteral("row %1").arg(row));
        QObject::connect(button, &QPushButton::clicked, [&clicks, row] { ++clicks[row]; });
        return button;
    });
    advance(20);
    // Only the rows in view (and one beyond) are built.
    EXPECT_LE(built, 9);
    EXPECT_EQ(list->rowWidget(50), nullptr);
    QWidget* second = list->rowWidget(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->geometry(), list->rowRect(1));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(clicks[1], 1);

    QSignalSpy reordered(list, &ReorderableList::reordered);
    QTest::mousePress(second, Qt::LeftButton);
    advance(520);
    ASSERT_EQ(list->dragRow(), 1);
    EXPECT_FALSE(second->isVisible()) << "the lifted row leaves a gap";
    ASSERT_NE(list->proxy(), nullptr);
    EXPECT_NE(list->proxy()->findChild<QPushButton*>(), nullptr) << "the row built again";
    // The list holds the pointer now.
    moveTo(centreOf(3));
    advance(250);
    EXPECT_EQ(list->rowWidget(2)->geometry(), list->rowRect(1));
    release(centreOf(3));
    ASSERT_EQ(reordered.count(), 1);
    EXPECT_EQ(reordered.at(0).at(1).toInt(), 4);
    EXPECT_EQ(clicks[1], 1) << "the lift took the press back";
    EXPECT_FALSE(qobject_cast<QPushButton*>(second)->isDown());
}

// A list laid out at the full height of its rows inside a scroll area, as on a page that scrolls
// as one: only the rows the scroll area shows are built, as it scrolls and as it grows.
TEST_F(ReorderableListTest, WidgetRowsInAScrollAreaAreBuiltOnlyWhereShown) {
    list->hide();
    auto* area = new QScrollArea;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QWidget;
    header->setFixedHeight(100);
    column->addWidget(header);
    auto* tall = new ReorderableList;
    tall->setRowHeight(40);
    tall->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tall->setFixedHeight(1000 * 40);
    column->addWidget(tall);
    area->setWidget(page);
    area->setWidgetResizable(true);
    layout->addWidget(area);
    tall->setRows(1000, [](int row) { return new QPushButton(QStringLiteral("row %1").arg(row)); });
    // The layout shows the new scroll area on the next pass of the event loop.
    QCoreApplication::processEvents();
    ASSERT_TRUE(tall->isVisible());
    advance(20);
    const auto builtRows = [&] {
        std::vector<int> rows;
        for (int row = 0; row < tall->rowCount(); ++row) {
            if (tall->rowWidget(row))
                rows.push_back(row);
        }
        return rows;
    };
    // The view shows the header and about five rows under it.
    std::vector<int> rows = builtRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 0);
    EXPECT_LE(rows.size(), 9u);
    const auto shownRows = [&] {
        const QPoint top = tall->viewport()->mapFrom(area->viewport(), QPoint(10, 0));
        const int height = area->viewport()->height();
        return std::pair{top.y() / 40, (top.y() + height - 1) / 40};
    };
    for (const int value : {20000, 39000, 5000}) {
        area->verticalScrollBar()->setValue(value);
        advance(20);
        rows = builtRows();
        const auto [first, last] = shownRows();
        ASSERT_FALSE(rows.empty()) << value;
        EXPECT_LE(rows.front(), first) << value;
        EXPECT_GE(rows.back(), last) << value;
        EXPECT_LE(rows.size(), 11u) << value;
        EXPECT_EQ(tall->rowWidget(first)->geometry(), tall->rowRect(first)) << value;
    }
    // A taller window shows more rows, and they are built.
    window->resize(200, 700);
    advance(20);
    rows = builtRows();
    EXPECT_GE(rows.back(), shownRows().second);
    EXPECT_LE(rows.size(), 22u);
}

struct LongReorderableListTest : ReorderableListTest {
    LongReorderableListTest() : ReorderableListTest(100) {}
};

TEST_F(LongReorderableListTest, DraggingPastTheBottomScrollsAndMovesTheTarget) {
    press(2);
    advance(520);
    moveTo(QPoint(50, 295));
    const int before = list->verticalScrollBar()->value();
    advance(200);
    EXPECT_GT(list->verticalScrollBar()->value(), before);
    EXPECT_GT(list->dropTarget(), 7);
    advance(20000);
    // It stops once the lifted row, which stays within the rows, is wholly in view.
    EXPECT_EQ(list->dropTarget(), 99);
    EXPECT_LT(list->rowRect(99).bottom(), list->viewport()->height());
    EXPECT_GE(list->rowRect(99).bottom(), list->viewport()->height() - 40);
    release(QPoint(50, 295));
}

// Rows lift only from their last 40 pixels, as a drag handle at the row's end.
struct ReorderableHandleTest : ReorderableListTest {
    ReorderableHandleTest() {
        list->setDragHandle([](int, const QRect& row) {
            return QRect(row.right() - 39, row.top(), 40, row.height());
        });
    }
    QPoint handleOf(int row) const { return list->rowRect(row).topRight() + QPoint(-20, 20); }
    QPoint bodyOf(int row) const { return list->rowRect(row).topLeft() + QPoint(20, 20); }
};

TEST_F(ReorderableHandleTest, OnlyALongPressOnTheHandleLifts) {
    QSignalSpy clicked(list, &ReorderableList::rowClicked);
    QSignalSpy reordered(list, &ReorderableList::reordered);
    // Off the handle: a long press and a move over another row neither lift nor reorder.
    QTest::mousePress(view(), Qt::LeftButton, {}, bodyOf(1));
    advance(800);
    EXPECT_EQ(list->dragRow(), -1);
    moveTo(bodyOf(3));
    advance(250);
    release(bodyOf(3));
    EXPECT_EQ(reordered.count(), 0);
    EXPECT_EQ(list->proxy(), nullptr);
    // A short tap off the handle stays a click.
    QTest::mousePress(view(), Qt::LeftButton, {}, bodyOf(2));
    release(bodyOf(2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    // On the handle the long press lifts the row and the drop reports its place.
    QTest::mousePress(view(), Qt::LeftButton, {}, handleOf(0));
    advance(520);
    ASSERT_EQ(list->dragRow(), 0);
    moveTo(centreOf(4));
    advance(250);
    release(centreOf(4));
    ASSERT_EQ(reordered.count(), 1);
    EXPECT_EQ(reordered.at(0).at(0).toInt(), 0);
    EXPECT_EQ(reordered.at(0).at(1).toInt(), 5);
}

TEST_F(ReorderableHandleTest, WidgetRowsLiftOnlyFromTheHandle) {
    list->setRows(5, [](int row) { return new QPushButton(QStringLiteral("row %1").arg(row)); });
    advance(20);
    QWidget* second = list->rowWidget(1);
    ASSERT_NE(second, nullptr);
    const auto inRow = [&](QPoint viewportPoint) { return second->mapFrom(view(), viewportPoint); };
    QTest::mousePress(second, Qt::LeftButton, {}, inRow(bodyOf(1)));
    advance(800);
    EXPECT_EQ(list->dragRow(), -1);
    QTest::mouseRelease(second, Qt::LeftButton, {}, inRow(bodyOf(1)));
    QTest::mousePress(second, Qt::LeftButton, {}, inRow(handleOf(1)));
    advance(520);
    EXPECT_EQ(list->dragRow(), 1);
    release(handleOf(1));
}

}  // namespace
}  // namespace ostrune
