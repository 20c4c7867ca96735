// The lazy list: rows built near the view only, dropped far from it, placed end to end while
// estimated heights turn into measured ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "widgets/list/lazy_list_view.h"
#include "widgets/list/sections.h"

namespace ostrune {
namespace {

// A row of a chosen height that can change it later.
class Block final : public QWidget {
public:
    explicit Block(int height) : _height(height) {}
    void setHeight(int height) {
        _height = height;
        updateGeometry();
    }
    QSize sizeHint() const override { return {100, _height}; }

private:
    int _height;
};

constexpr QSize kView{300, 400};
constexpr int kBottom = 16;

struct LazyListViewTest : ::testing::Test {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    LazyListView* list = nullptr;
    // How often each row was built.
    std::map<qsizetype, int> builds;

    // count rows of height(index), in a window of kView.
    void open(qsizetype count, std::function<int(qsizetype)> height) {
        list = generateListView(count, [this, height](qsizetype index) -> QWidget* {
            ++builds[index];
            return new Block(height(index));
        });
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list);
        window->resize(kView);
        window->show();
        settle();
    }
    static void settle() {
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void scrollTo(int value) {
        list->verticalScrollBar()->setValue(value);
        settle();
    }
    int viewHeight() const { return list->viewport()->height(); }

    // The built rows lie end to end in order, each at its measured height, and cover the view.
    void expectRowsCoverTheView() const {
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < list->rowCount(); ++i) {
            if (!list->rowWidget(i))
                continue;
            if (first == -1)
                first = i;
            else
                ASSERT_EQ(last, i - 1) << "a gap in the built rows at " << i;
            last = i;
        }
        ASSERT_NE(first, -1);
        for (qsizetype i = first; i <= last; ++i) {
            QWidget* row = list->rowWidget(i);
            EXPECT_EQ(row->height(), row->sizeHint().height()) << "row " << i;
            if (i > first)
                EXPECT_EQ(row->y(), list->rowWidget(i - 1)->geometry().bottom() + 1) << "row " << i;
            EXPECT_TRUE(row->isVisible()) << "row " << i;
        }
        EXPECT_LE(list->rowWidget(first)->y(), 0);
        const int end = list->rowWidget(last)->geometry().bottom() + 1;
        const QScrollBar* bar = list->verticalScrollBar();
        if (last == list->rowCount() - 1 && bar->value() == bar->maximum())
            EXPECT_EQ(end + kBottom, viewHeight()) << "the last row sits above the padding";
        else
            EXPECT_GE(end, viewHeight());
    }
};

TEST_F(LazyListViewTest, FiveThousandRowsOpenWithTheRowsNearTheView) {
    open(5000, [](qsizetype) { return 50; });
    // The view and the cache on either side, in rows of 50; nothing above the first row.
    const int band = (viewHeight() + LazyListView::kCacheExtent) / 50 + 1;
    EXPECT_LE(list->builtRowCount(), band + 1);
    EXPECT_GE(list->builtRowCount(), viewHeight() / 50);
    expectRowsCoverTheView();
    EXPECT_EQ(list->rowWidget(0)->y(), 0);
    // Labels in rows draw in the page's text colour, not in the one of an editor's viewport.
    EXPECT_EQ(list->rowWidget(0)->foregroundRole(), QPalette::WindowText);
    EXPECT_EQ(list->contentHeight(), 5000 * 50 + kBottom);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 5000 * 50 + kBottom - viewHeight());
    for (const auto& [index, count] : builds)
        EXPECT_EQ(count, 1) << "row " << index << " was built more than once";
}

TEST_F(LazyListViewTest, ScrollingAwayDropsRowsAndScrollingBackBuildsThemAgain) {
    open(1000, [](qsizetype) { return 40; });
    QPointer<QWidget> firstRow = list->rowWidget(0);
    ASSERT_TRUE(firstRow);
    scrollTo(20000);
    EXPECT_FALSE(firstRow) << "a row far out of view is deleted";
    EXPECT_FALSE(list->rowWidget(0));
    EXPECT_TRUE(list->rowWidget(500));
    EXPECT_EQ(list->rowWidget(500)->y(), 0);
    expectRowsCoverTheView();
    EXPECT_LE(list->builtRowCount(), (viewHeight() + 2 * LazyListView::kCacheExtent) / 40 + 2);

    // A row just past the drop distance goes; one inside it stays.
    for (int value = 20000; value >= 0; value -= 30) {
        scrollTo(value);
        EXPECT_LE(list->builtRowCount(), (viewHeight() + 2 * LazyListView::kDropExtent) / 40 + 2)
            << "at " << value;
    }
    expectRowsCoverTheView();
    EXPECT_EQ(builds[0], 2);
    EXPECT_EQ(builds[500], 1) << "jumped straight to it, built once";
}

// Heights the list cannot know before it builds a row: estimates must give way to measurements
// without leaving gaps, overlaps or a last row that cannot be reached.
TEST_F(LazyListViewTest, RowsOfManyHeightsLieEndToEndWhereverTheViewJumps) {
    const auto height = [](qsizetype i) { return 20 + static_cast<int>(i * 37 % 90); };
    open(3000, height);
    expectRowsCoverTheView();

    struct Jump {
        const char* name;
        double fraction;
    };
    for (const Jump jump : {Jump{"middle", 0.5}, Jump{"quarter", 0.25}, Jump{"end", 1.0},
                            Jump{"near the start", 0.01}, Jump{"end again", 1.0}}) {
        SCOPED_TRACE(jump.name);
        scrollTo(static_cast<int>(list->verticalScrollBar()->maximum() * jump.fraction));
        expectRowsCoverTheView();
    }
    // At the very end the bar's maximum is exact, whatever was estimated before.
    EXPECT_TRUE(list->rowWidget(2999));
    EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());

    // Walking up a view at a time, what was on screen moves down by just that, however
    // the rows above it turn out.
    while (list->verticalScrollBar()->value() > 0) {
        const int step = viewHeight();
        qsizetype seen = 0;
        while (!list->rowWidget(seen) || list->rowWidget(seen)->y() < 0)
            ++seen;
        const int before = list->rowWidget(seen)->y();
        scrollTo(std::max(0, list->verticalScrollBar()->value() - step));
        if (list->verticalScrollBar()->value() > 0)
            EXPECT_EQ(list->rowWidget(seen)->y(), before + step) << "row " << seen;
        expectRowsCoverTheView();
    }
    EXPECT_EQ(list->rowWidget(0)->y(), 0);
    EXPECT_EQ(list->contentHeight(), [&] {
        int sum = kBottom;
        for (qsizetype i = 0; i < 3000; ++i)
            sum += height(i);
        return sum;
    }()) << "every row measured on the way";
}

TEST_F(LazyListViewTest, ARowThatGrowsPushesTheRowsBelowIt) {
    // Few enough that all are built and measured.
    open(15, [](qsizetype) { return 30; });
    auto* second = static_cast<Block*>(list->rowWidget(1));
    ASSERT_TRUE(second);
    second->setHeight(90);
    settle();
    EXPECT_EQ(second->height(), 90);
    EXPECT_EQ(list->rowWidget(2)->y(), 30 + 90);
    EXPECT_EQ(list->contentHeight(), 14 * 30 + 90 + kBottom);
    expectRowsCoverTheView();
}

TEST_F(LazyListViewTest, TheFocusedRowOutlivesItsDistance) {
    QPointer<QLineEdit> field;
    list = generateListView(400, [&](qsizetype index) -> QWidget* {
        if (index != 1)
            return new Block(40);
        field = new QLineEdit;
        return field;
    });
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(list);
    window->resize(kView);
    window->show();
    QApplication::setActiveWindow(window.get());
    settle();
    ASSERT_TRUE(field);
    field->setFocus();
    field->setText(QStringLiteral("typed"));
    scrollTo(10000);
    EXPECT_TRUE(field) << "typing in a row must not lose it";
    EXPECT_FALSE(list->rowWidget(2)) << "its neighbours go";
    scrollTo(0);
    EXPECT_EQ(field->text(), QStringLiteral("typed"));
    expectRowsCoverTheView();
}

// Views built before the list are kept when they leave the view, shown when they come back,
// and deleted with the list.
TEST_F(LazyListViewTest, ViewsBuiltAheadAreSetAsideNotDeleted) {
    QList<QWidget*> views;
    QList<QPointer<QWidget>> watched;
    for (int i = 0; i < 200; ++i) {
        views << new Block(60);
        watched << views.back();
    }
    list = generateListView(views);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list);
    window->resize(kView);
    window->show();
    settle();
    EXPECT_TRUE(watched[0]->isVisible());
    EXPECT_FALSE(watched[150]->isVisible()) << "far rows are not shown";
    scrollTo(8000);
    EXPECT_TRUE(watched[0]) << "set aside";
    EXPECT_FALSE(watched[0]->isVisible());
    EXPECT_EQ(list->rowWidget(8000 / 60), watched[8000 / 60]);
    expectRowsCoverTheView();
    scrollTo(0);
    EXPECT_EQ(list->rowWidget(0), watched[0]);
    expectRowsCoverTheView();
    window.reset();
    for (const auto& view : watched)
        EXPECT_FALSE(view);
}

// A ready-made row its owner hides (an entry offered only in some states) stays hidden and
// takes no room, near the view or not; shown again by its owner, it takes its room back.
TEST_F(LazyListViewTest, ARowItsOwnerHidesStaysHiddenAndTakesNoRoom) {
    QList<QWidget*> views;
    for (int i = 0; i < 20; ++i)
        views << new Block(60);
    QPointer<QWidget> near = views[2];
    QPointer<QWidget> far = views[19];
    near->hide();
    far->hide();
    list = generateListView(views);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list);
    window->resize(kView);
    window->show();
    settle();
    EXPECT_FALSE(near->isVisible());
    EXPECT_EQ(list->rowWidget(3)->y(), list->rowWidget(1)->geometry().bottom() + 1);
    scrollTo(list->verticalScrollBar()->maximum());
    EXPECT_FALSE(far->isVisible()) << "the list showed a row its owner hid";
    EXPECT_EQ(list->rowWidget(18)->geometry().bottom() + 1 + kBottom, viewHeight());

    scrollTo(0);
    near->show();
    settle();
    EXPECT_TRUE(near->isVisible());
    EXPECT_EQ(near->y(), list->rowWidget(1)->geometry().bottom() + 1);
    EXPECT_EQ(list->rowWidget(3)->y(), near->geometry().bottom() + 1);
}

}  // namespace
}  // namespace ostrune
