// Scroll views: dragging with the mouse, which views get a bar, clamping, and lists that follow
// their newest entry.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <memory>

#include "virtual_scheduler.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/scroll/base_scroll_behavior.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/scroll/next_clamping_scroll_physics.h"
#include "widgets/scroll/scroll_to_end_box.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// The list is returned without a parent: the caller hands it to a layout or to a box. Both scroll
// modes are per pixel, so a step of one on a scroll bar is one pixel of content, and tests can
// compare bar values with drag distances. Scrolling per item would count rows instead.
QListWidget* makeList(int rows, QListView::Flow flow = QListView::TopToBottom) {
    auto* list = new QListWidget;
    list->setFlow(flow);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int i = 0; i < rows; ++i)
        list->addItem(QStringLiteral("row %1").arg(i));
    return list;
}

// A wheel turn over the view, as the user makes it.
void wheel(QAbstractScrollArea* area, int delta) {
    // The turn lands in the middle of the viewport. Its pixel delta is empty and delta goes in as
    // the vertical angle: 120 is one notch up, -120 one notch down.
    const QPointF at(area->viewport()->width() / 2.0, area->viewport()->height() / 2.0);
    QWheelEvent event(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so callers can check the bar and the cancel count on the next
    // line.
    QApplication::sendEvent(area->viewport(), &event);
}

// p is in viewport coordinates and is mapped to the top-level window, as in dragBy. QTest waits
// the last argument, 20 ms, before it sends the event.
void releaseAt(QWidget* viewport, QPoint p) {
    QTest::mouseRelease(viewport->window()->windowHandle(), Qt::LeftButton, {},
                        viewport->mapTo(viewport->window(), p), 20);
}

// Drags the viewport's content by dy in small steps with the left button held, through the
// window as the display server would; releases only when asked.
void dragBy(QWidget* viewport, QPoint from, int dy, bool release) {
    // windowHandle is null until the native window exists, so the window has to be shown before a
    // drag.
    QWindow* window = viewport->window()->windowHandle();
    const auto at = [&](QPoint p) { return viewport->mapTo(viewport->window(), p); };
    QTest::mousePress(window, Qt::LeftButton, {}, at(from), 0);
    const int steps = 12;
    // Multiplying before dividing puts the last step exactly on dy: for -90 the first move is at
    // -7 and the twelfth at -90. The real 20 ms pauses give the scroller a time between moves.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, at(from + QPoint(0, dy * i / steps)), 20);
    if (release)
        releaseAt(viewport, from + QPoint(0, dy));
}

// The behavior is installed in the constructor, so it is in place before a test makes its list.
// The window owns the layout and is declared first, because the layout's initialiser uses it.
struct ScrollBehaviorTest : ::testing::Test {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout* layout = new QVBoxLayout(window.get());

    ScrollBehaviorTest() {
        BaseScrollBehavior::install();
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(240, 200);
    }
};

TEST_F(ScrollBehaviorTest, OnlyVerticalViewsOutsideHiddenSubtreesGetTheBar) {
    struct Case {
        const char* name;
        QListView::Flow flow;
        bool hidden;
        bool verticalBar;
    };
    const Case cases[] = {
        {"vertical", QListView::TopToBottom, false, true},
        {"horizontal", QListView::LeftToRight, false, false},
        {"vertical under a hidden-bar subtree", QListView::TopToBottom, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_unique<QWidget>();
        auto* holderLayout = new QVBoxLayout(holder.get());
        // Applied while the holder is still empty, so the list joins a subtree that already hides
        // its bars.
        if (c.hidden)
            HiddenBarScrollBehavior::applyTo(holder.get());
        QListWidget* list = makeList(200, c.flow);
        holderLayout->addWidget(list);
        holder->resize(240, 200);
        holder->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        // The cast is null for an ordinary QScrollBar. The next check therefore accepts a plain
        // bar as well as a hidden one in the two cases that expect no common bar.
        const bool common = qobject_cast<CommonScrollBar*>(list->verticalScrollBar()) != nullptr;
        EXPECT_EQ(common && list->verticalScrollBar()->isVisible(), c.verticalBar);
        if (c.verticalBar)
            EXPECT_EQ(list->verticalScrollBar()->width(), CommonScrollBar::kThickness);
    }
}

TEST_F(ScrollBehaviorTest, ThumbOfTheBarCanBeDraggedToTheEnd) {
    QListWidget* list = makeList(200);
    layout->addWidget(list);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* bar = qobject_cast<CommonScrollBar*>(list->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    const QPoint thumb(bar->width() / 2, 4);  // the thumb starts at the top
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    EXPECT_EQ(bar->value(), 0);  // pressing the thumb does not page
    // The middle of the bar must give a value strictly between the two ends, which shows that the
    // thumb follows the pointer and does not jump.
    QTest::mouseMove(bar, QPoint(thumb.x(), bar->height() / 2));
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), bar->maximum());
    // The pointer goes 40 pixels below the bar, and the value must stop at the maximum.
    QTest::mouseMove(bar, QPoint(thumb.x(), bar->height() + 40));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(thumb.x(), bar->height() + 40));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(ScrollBehaviorTest, MouseDragMovesTheListByTheDragDistance) {
    QListWidget* list = makeList(200);
    layout->addWidget(list);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QScrollBar* bar = list->verticalScrollBar();
    // Starting at 400 leaves room in both directions. Dragging the content up by 90 raises the
    // value by the same amount, to 490.
    bar->setValue(400);
    QScroller* scroller = QScroller::scroller(list->viewport());
    // The button stays down, so no fling after a release can add to the 90 pixels.
    dragBy(list->viewport(), QPoint(60, 150), -90, false);
    EXPECT_EQ(scroller->state(), QScroller::Dragging);
    // The scroller moves the content on its own animation ticks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 490; }, 2000)) << bar->value();
    releaseAt(list->viewport(), QPoint(60, 60));
    scroller->stop();
}

TEST_F(ScrollBehaviorTest, ClampingListReleasedBeyondItsEndStandsAtTheEnd) {
    QListWidget* list = makeList(200);
    layout->addWidget(list);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    NextClampingScrollPhysics::applyTo(list);
    QScrollBar* bar = list->verticalScrollBar();
    // With 30 pixels left, the drag of 120 asks for 90 more than the list has.
    bar->setValue(bar->maximum() - 30);
    // QScroller shows an overshoot on a scroll area by shifting the viewport, not by changing the
    // bar, so the viewport's position has to be compared too.
    const QPoint viewportAt = list->viewport()->pos();
    dragBy(list->viewport(), QPoint(60, 150), -120, false);
    // No overshoot: the content does not move past its end while held.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 2000));
    // A little longer with the button held, so that a late animation tick would still show an
    // overshoot.
    QTest::qWait(50);
    EXPECT_EQ(list->viewport()->pos(), viewportAt);
    releaseAt(list->viewport(), QPoint(60, 30));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(list->viewport()->pos(), viewportAt);
    QScroller::scroller(list->viewport())->stop();
}

// The virtual clock is declared first, so it exists before the box is built and outlives it. The
// list must come before the box, whose initialiser takes it.
struct ScrollToEndTest : ::testing::Test {
    test::VirtualScheduler clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QListWidget* list = makeList(100);
    ScrollToEndBox<int>* box = new ScrollToEndBox<int>(list);
    int cancels = 0;

    ScrollToEndTest() {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(box);
        window->resize(200, 120);
        box->setOnCancel([this] { ++cancels; });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Looks the bar up through list on each call, so it stays right after a test has put a new
    // list in place.
    QScrollBar* bar() const { return list->verticalScrollBar(); }
    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
};

TEST_F(ScrollToEndTest, FollowingCancelsOnUserScrollsExceptDuringItsOwnJump) {
    struct Case {
        const char* name;
        std::function<void(ScrollToEndTest&)> build;
        int cancels;
    };
    const Case cases[] = {
        {"the jump after following is switched on",
         [](ScrollToEndTest& t) {
             t.box->update({1, 2}, false);
             t.box->update({1, 2}, true);
         },
         0},
        {"an ordinary follow step",
         [](ScrollToEndTest& t) {
             t.box->update({1, 2}, true);
             t.box->update({1, 2, 3}, true);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollToEndTest& t = *this;
        t.cancels = 0;
        // Each case needs a new box, since the first update of a box sets what later ones are
        // compared with. Deleting the old one also takes it out of the window's layout.
        delete t.box;
        t.list = makeList(100);
        t.box = new ScrollToEndBox<int>(t.list);
        t.window->layout()->addWidget(t.box);
        t.box->setOnCancel([&t] { ++t.cancels; });
        t.box->show();
        t.bar()->setValue(0);
        c.build(t);
        // 48 ms is three frames of 16. The two asserts below make sure the wheel turn comes in
        // mid-run; before or after it the case would prove nothing.
        t.advance(48);  // past the frame: the run to the end is under way
        ASSERT_GT(t.bar()->value(), 0);
        ASSERT_LT(t.bar()->value(), t.bar()->maximum());
        wheel(t.list, 120);
        EXPECT_EQ(t.cancels, c.cancels);
        t.advance(400);
        EXPECT_FALSE(t.box->ownJumpRunning());
    }
}

TEST_F(ScrollToEndTest, RunsToTheEndInTwoHundredMillisecondsAfterTheFrame) {
    box->update({1}, true);
    bar()->setValue(0);
    box->update({1, 2}, true);
    EXPECT_EQ(bar()->value(), 0);  // nothing before the frame ends
    // One frame of 16 ms to start, the run itself, and one more frame in which its last value is
    // set.
    advance(16 + ScrollToEndBoxBase::kToEndMs + 16);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_EQ(cancels, 0);
}

TEST_F(ScrollToEndTest, ANewestOnTopListRunsToTheMinimum) {
    box->setEndAtMinimum(true);
    box->update({1}, true);
    bar()->setValue(bar()->maximum());
    // Without room to scroll, the checks for the minimum would pass even if nothing ran.
    ASSERT_GT(bar()->value(), 0);
    box->update({2, 1}, true);
    advance(16 + ScrollToEndBoxBase::kToEndMs + 16);
    EXPECT_EQ(bar()->value(), bar()->minimum());
    // Switching following back on jumps there too.
    box->update({2, 1}, false);
    // Following is off here, so the list can be put at the far end again without a cancel.
    bar()->setValue(bar()->maximum());
    box->update({2, 1}, true);
    advance(16 + ScrollToEndBoxBase::kToEndMs + 16);
    EXPECT_EQ(bar()->value(), bar()->minimum());
    EXPECT_EQ(cancels, 0);
}

TEST_F(ScrollToEndTest, BuildsThatMustNotScroll) {
    struct Case {
        const char* name;
        std::function<void(ScrollToEndBox<int>*)> build;
    };
    const Case cases[] = {
        {"first build while following",
         [](auto* b) {
             b->update({1, 2, 3}, true);
         }},
        {"equal entries while following",
         [](auto* b) {
             b->update({1, 2, 3}, true);
             b->update(QList<int>{1, 2, 3}, true);
         }},
        {"new entries while not following",
         [](auto* b) {
             b->update({1}, false);
             b->update({1, 2}, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete box;
        list = makeList(100);
        box = new ScrollToEndBox<int>(list);
        window->layout()->addWidget(box);
        box->show();
        // setValue clamps to the bar's range, so the box has to be shown first. Ten is neither
        // end, so a run either way would be seen.
        bar()->setValue(10);
        c.build(box);
        // Longer than a frame and a whole run, so a run started by mistake would have moved the
        // bar.
        advance(500);
        EXPECT_EQ(bar()->value(), 10);
    }
}

TEST_F(ScrollToEndTest, WheelScrollWhileFollowingRunsTheCancelCallbackAndIsPassedOn) {
    box->update({1}, true);
    QSignalSpy passedOn(box, &ScrollToEndBoxBase::userScrolled);
    // This turn goes down, towards the end being followed, and still counts as a user scroll. The
    // single update before it starts no run.
    wheel(list, -120);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(passedOn.count(), 1);
}

}  // namespace
