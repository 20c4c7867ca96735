// The live list: a new list matched against the rows shown by key or by position, rows that stay
// keeping their widgets, their place on screen and a selection; heights measured once per entry
// and width; a small pool of row widgets however far the list scrolls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "widgets/list/live_list_view.h"

namespace ostrune {
namespace {

struct Item {
    QString key;
    QString text;
    // Lines of 20 at a wide row; a narrow one wraps each into two.
    int lines = 1;
    bool operator==(const Item&) const = default;
};

// A row showing an item in a selectable label.
class ItemRow final : public QWidget {
public:
    explicit ItemRow(const Item& item) : _label(new QLabel(this)) {
        _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bind(item);
    }
    void bind(const Item& item) {
        _item = item;
        if (_label->text() != item.text)
            _label->setText(item.text);
        updateGeometry();
    }
    const Item& item() const { return _item; }
    QLabel* label() const { return _label; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return 20 * _item.lines * (width < 200 ? 2 : 1);
    }
    QSize sizeHint() const override { return {100, 20 * _item.lines}; }

private:
    QLabel* _label;
    Item _item;
};

QList<Item> items(const QStringList& keys) {
    QList<Item> out;
    for (const QString& key : keys)
        out.append({key, key, 1});
    return out;
}

constexpr QSize kLiveView{300, 400};

struct LiveListViewTest : ::testing::Test {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    LiveListView<Item>* list = nullptr;

    void open(bool byKey) {
        list = new LiveListView<Item>(
            [](const Item& item) { return new ItemRow(item); },
            [](QWidget* row, const Item& item) { static_cast<ItemRow*>(row)->bind(item); });
        if (byKey)
            list->setKeyOf([](const Item& item) { return item.key; });
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list);
        window->resize(kLiveView);
        window->show();
        settle();
    }
    static void settle() {
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ItemRow* row(qsizetype index) const { return static_cast<ItemRow*>(list->rowWidget(index)); }
    QList<ItemRow*> rows() const {
        QList<ItemRow*> out;
        for (qsizetype i = 0; i < list->rowCount(); ++i)
            out << row(i);
        return out;
    }
    // Every built row shows its own entry, at the place the list gives it.
    void expectRowsShowTheirEntries() const {
        for (qsizetype i = 0; i < list->rowCount(); ++i) {
            ItemRow* widget = row(i);
            if (!widget)
                continue;
            ASSERT_EQ(widget->item(), list->entries().at(i)) << "row " << i;
            ASSERT_TRUE(widget->isVisible()) << "row " << i;
            ASSERT_EQ(widget->geometry(), list->rowRect(i)) << "row " << i;
        }
    }
};

// What each row of the new list must be: the widget of an old row (its index), or a new one.
constexpr qsizetype kNew = -1;

struct MatchCase {
    const char* name;
    QList<Item> before;
    QList<Item> after;
    LiveUpdate update;
    QList<qsizetype> widgetOf;
};

void expectMatch(LiveListViewTest& t, const MatchCase& c) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(t.list->setEntries(c.before),
              c.before.isEmpty() ? LiveUpdate::same : LiveUpdate::reset);
    LiveListViewTest::settle();
    const QList<ItemRow*> before = t.rows();
    EXPECT_EQ(t.list->setEntries(c.after), c.update);
    LiveListViewTest::settle();
    ASSERT_EQ(t.list->rowCount(), c.after.size());
    QList<ItemRow*> kept;
    for (const qsizetype old : c.widgetOf) {
        if (old != kNew)
            kept << before.at(old);
    }
    for (qsizetype i = 0; i < c.after.size(); ++i) {
        SCOPED_TRACE(i);
        ItemRow* widget = t.row(i);
        ASSERT_TRUE(widget);
        if (c.widgetOf[i] == kNew)
            EXPECT_FALSE(kept.contains(widget)) << "a new row took a kept row's widget";
        else
            EXPECT_EQ(widget, before.at(c.widgetOf[i])) << "a kept row lost its widget";
    }
    t.expectRowsShowTheirEntries();
    t.list->setEntries({});
    LiveListViewTest::settle();
}

TEST_F(LiveListViewTest, MatchesByKeyARepeatedKeyByItsOccurrence) {
    open(true);
    const Item changedA{"a", "a, grown", 2};
    const MatchCase cases[] = {
        {"the same list",
         items({"a", "b", "c"}),
         items({"a", "b", "c"}),
         LiveUpdate::same,
         {0, 1, 2}},
        {"one gone from the middle, one new at the end",
         items({"a", "b", "c"}),
         items({"a", "c", "d"}),
         LiveUpdate::differences,
         {0, 2, kNew}},
        {"a repeated key: each occurrence keeps its own row, the changed one is bound again",
         items({"a", "b", "a", "c"}),
         QList<Item>{items({"b"})[0], items({"a"})[0], changedA, items({"c"})[0], items({"d"})[0]},
         LiveUpdate::differences,
         {1, 0, 2, 3, kNew}},
        {"a repeated key seen once more than before",
         items({"a", "b"}),
         items({"a", "a", "b"}),
         LiveUpdate::differences,
         {0, kNew, 1}},
        {"moved rows keep their widgets",
         items({"a", "b", "c"}),
         items({"c", "a", "b"}),
         LiveUpdate::differences,
         {2, 0, 1}},
        {"nothing in common",
         items({"a", "b"}),
         items({"x", "y"}),
         LiveUpdate::reset,
         {kNew, kNew}},
    };
    for (const MatchCase& c : cases)
        expectMatch(*this, c);
}

TEST_F(LiveListViewTest, MatchesByPositionAddsAtOneEndDropsAtTheOther) {
    open(false);
    const QList<Item> five = items({"5", "4", "3", "2", "1"});
    const MatchCase cases[] = {
        {"new at the top, oldest gone at the bottom",
         five,
         items({"7", "6", "5", "4", "3"}),
         LiveUpdate::differences,
         {kNew, kNew, 0, 1, 2}},
        {"new at the top only",
         five,
         items({"6", "5", "4", "3", "2", "1"}),
         LiveUpdate::differences,
         {kNew, 0, 1, 2, 3, 4}},
        {"new at the bottom, first ones gone",
         five,
         items({"3", "2", "1", "0"}),
         LiveUpdate::differences,
         {2, 3, 4, kNew}},
        {"an equal list", five, five, LiveUpdate::same, {0, 1, 2, 3, 4}},
        {"one changed in the middle is a reset",
         five,
         items({"5", "4", "x", "2", "1"}),
         LiveUpdate::reset,
         {kNew, kNew, kNew, kNew, kNew}},
        {"another order is a reset",
         five,
         items({"4", "5", "3", "2", "1"}),
         LiveUpdate::reset,
         {kNew, kNew, kNew, kNew, kNew}},
        {"everything replaced is a reset",
         five,
         items({"9", "8"}),
         LiveUpdate::reset,
         {kNew, kNew}},
    };
    for (const MatchCase& c : cases)
        expectMatch(*this, c);
}

TEST_F(LiveListViewTest, RowsInViewTheirHoverAndASelectionOutliveARefresh) {
    open(false);
    QList<Item> entries;
    for (int i = 999; i >= 0; --i)
        entries.append({QString::number(i), QStringLiteral("line %1").arg(i), 1 + i % 3});
    list->setEntries(entries);
    settle();
    list->verticalScrollBar()->setValue(3000);
    settle();
    const qsizetype read = [&] {
        for (qsizetype i = 0; i < list->rowCount(); ++i) {
            if (list->rowRect(i).bottom() >= 0)
                return i;
        }
        return qsizetype(-1);
    }();
    ASSERT_GT(read, 0);
    ItemRow* reading = row(read);
    ASSERT_TRUE(reading);
    const int readTop = list->rowRect(read).top();
    reading->label()->setSelection(0, 4);
    ASSERT_TRUE(reading->label()->hasSelectedText());
    QTest::mouseMove(reading, QPoint(10, 5));
    settle();
    ASSERT_TRUE(reading->underMouse());

    // A bounded list: five new at the top, the five oldest gone, twice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QList<Item> next;
        for (int i = 0; i < 5; ++i) {
            const int n = 1000 + round * 5 + (4 - i);
            next.append({QString::number(n), QStringLiteral("line %1").arg(n), 3});
        }
        next += entries.mid(0, entries.size() - 5);
        entries = next;
        EXPECT_EQ(list->setEntries(entries), LiveUpdate::differences);
        settle();
        const qsizetype at = read + 5 * (round + 1);
        EXPECT_EQ(row(at), reading) << "the row read lost its widget";
        EXPECT_EQ(list->rowRect(at).top(), readTop) << "the row read moved";
        EXPECT_TRUE(reading->label()->hasSelectedText());
        EXPECT_TRUE(reading->underMouse());
        expectRowsShowTheirEntries();
    }

    // At the top, a new entry kept out of view when the view is kept, and shown at the top
    // when it is not (a list following its newest entry).
    list->verticalScrollBar()->setValue(0);
    settle();
    ItemRow* topRow = row(0);
    for (const bool keepView : {true, false}) {
        SCOPED_TRACE(keepView);
        QList<Item> next{{QStringLiteral("new %1").arg(keepView), QStringLiteral("new"), 1}};
        next += entries.mid(0, entries.size() - 1);
        entries = next;
        list->setEntries(entries, keepView);
        settle();
        EXPECT_EQ(list->rowRect(keepView ? 1 : 0).top(), 0);
        EXPECT_EQ(row(1), topRow);
        EXPECT_EQ(list->verticalScrollBar()->value() == 0, !keepView);
        list->verticalScrollBar()->setValue(0);
        settle();
        topRow = row(0);
    }
}

TEST_F(LiveListViewTest, HeightsAreMeasuredOncePerEntryAndWidth) {
    open(true);
    QList<Item> entries;
    for (int i = 0; i < 200; ++i)
        entries.append({QString::number(i), QStringLiteral("line %1").arg(i), 1 + i % 2});
    list->setEntries(entries);
    settle();
    const qsizetype firstLayout = list->measureCount();
    ASSERT_GT(firstLayout, 0);
    EXPECT_EQ(list->rowRect(1).height(), 40);

    // Far away and back: the rows come back from the pool with their heights known.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    const qsizetype far = list->measureCount();
    list->verticalScrollBar()->setValue(0);
    settle();
    EXPECT_EQ(list->measureCount(), far) << "rows measured again at a width already known";
    expectRowsShowTheirEntries();

    // A new list with one changed entry in view: that row alone is measured again.
    entries[2].lines = 4;
    list->setEntries(entries);
    settle();
    EXPECT_EQ(list->measureCount(), far + 1);
    EXPECT_EQ(list->rowRect(2).height(), 80);

    // Another width measures the rows in view; going back to the first width measures none.
    window->resize(150, kLiveView.height());
    settle();
    const qsizetype narrow = list->measureCount();
    EXPECT_GT(narrow, far + 1);
    EXPECT_EQ(list->rowRect(1).height(), 80);
    window->resize(kLiveView);
    settle();
    EXPECT_EQ(list->measureCount(), narrow);
    EXPECT_EQ(list->rowRect(1).height(), 40);
    EXPECT_EQ(list->rowRect(2).height(), 80);
    expectRowsShowTheirEntries();
}

TEST_F(LiveListViewTest, ThePoolStaysSmallWhileScrollingTenThousandRows) {
    open(false);
    QList<Item> entries;
    for (int i = 0; i < 10'000; ++i)
        entries.append({QString::number(i), QStringLiteral("line %1").arg(i), 1 + i % 4});
    list->setEntries(entries);
    settle();
    QScrollBar* bar = list->verticalScrollBar();
    qsizetype mostBuilt = 0;
    // Two and a half views at a time to the end, then a few jumps across the list.
    for (int value = 0; value < bar->maximum(); value += 1000) {
        bar->setValue(value);
        settle();
        mostBuilt = std::max(mostBuilt, list->builtRowCount());
    }
    for (const int value : {0, bar->maximum() / 2, bar->maximum(), 1234, 0}) {
        bar->setValue(value);
        settle();
        expectRowsShowTheirEntries();
    }
    // The band of rows around the view, and as many spare widgets at most.
    EXPECT_LT(mostBuilt, 80);
    EXPECT_LE(list->createdRowCount(), 2 * mostBuilt);
    EXPECT_LE(list->spareRowCount(), mostBuilt);
    EXPECT_LE(list->viewport()->findChildren<ItemRow*>(Qt::FindDirectChildrenOnly).size(),
              2 * mostBuilt);
}

}  // namespace
}  // namespace ostrune
