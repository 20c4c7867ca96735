/*
 * Drives navigators through pushes, pops and back requests under virtual time, and checks which
 * routes remain, what their awaiters receive, which pages show and which widgets get input. The
 * fixture's home page is already the first route, so one more push makes two. A typical test
 * pushes, calls finish() to run the transition and deliver queued work, acts, and calls finish()
 * again before it looks at the settled stack. Checks placed before finish() are about what must
 * hold at once. Derived fixtures add a guarded page, a navigator inside a page, or a modal dialog.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "common/async.h"
#include "navigation_fixture.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/overlay_layer.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Clicks the barrier of the top route well away from its content.
void tapBarrier(Navigator* navigator) {
    QTest::mouseClick(navigator->topRoute()->view(), Qt::LeftButton, {}, QPoint(5, 5));
}

// What ends an awaited route, and what the awaiter gets.
struct ResultCase {
    const char* name;
    // Passed on to the modal route; false means that a tap on the barrier must leave it open.
    bool dismissible;
    // Gets the fixture as well as the navigator, because one case ends the route by destroying the
    // window.
    std::function<void(NavigationTest&, Navigator*)> end;
    // Whether the awaiter has resumed while the window, if the case spared it, still stands.
    bool resumes;
    // Empty when the awaiter gets no value, and also while it has not resumed.
    std::optional<int> value;
    bool routeStays;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

// NavigationTest is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
struct PopResultTest : NavigationTest, ::testing::WithParamInterface<ResultCase> {};

TEST_P(PopResultTest, AwaiterGetsWhatEndedTheRoute) {
    const ResultCase& c = GetParam();
    showWindow();
    auto* content = new QPushButton(QStringLiteral("content"));
    content->setFixedSize(100, 40);
    // Declared before the waiter, since the coroutine keeps a reference to it.
    Outcome<int> out;
    auto waiter = recordInto(navigator->push<int>(plainModal(content, c.dismissible)), out);
    finish();
    // Becomes null when the case destroys the navigator, and the route count is then skipped.
    QPointer<Navigator> nav = navigator;
    c.end(*this, navigator);
    // Never inside the pop itself.
    EXPECT_FALSE(out.resumed);
    finish();
    EXPECT_EQ(out.resumed, c.resumes);
    EXPECT_EQ(out.value, c.value);
    // The home route counts too: 2 means that the modal is still there, 1 that it has gone.
    if (nav)
        EXPECT_EQ(nav->routes().size(), c.routeStays ? 2u : 1u);
    // The awaiter writes into out: it must end before out does.
    window.reset();
    settle();
    // Holds for the refused barrier tap as well: its route was still open, and destroying the
    // window is what ends the wait.
    EXPECT_TRUE(out.resumed);
}

// The awaiter expects an int, so 7 arrives as it is, while a string ends the wait with no value
// rather than an error. The names also serve as test names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(
    Navigator, PopResultTest,
    ::testing::Values(
        ResultCase{"PoppedWithValue", true, [](auto&, Navigator* n) { n->pop(7); }, true, 7, false},
        ResultCase{"PoppedWithoutValue", true, [](auto&, Navigator* n) { n->pop(); }, true,
                   std::nullopt, false},
        ResultCase{"PoppedWithAnotherType", true,
                   [](auto&, Navigator* n) { n->pop(QStringLiteral("seven")); }, true, std::nullopt,
                   false},
        ResultCase{"BarrierTapDismissible", true, [](auto&, Navigator* n) { tapBarrier(n); }, true,
                   std::nullopt, false},
        ResultCase{"BarrierTapNotDismissible", false, [](auto&, Navigator* n) { tapBarrier(n); },
                   false, std::nullopt, true},
        ResultCase{"NavigatorDestroyed", true,
                   [](NavigationTest& t, Navigator*) { t.window.reset(); }, true, std::nullopt,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// No time has passed since the push, so a value of 1 means that the first route skips its entry. A
// refused maybePop() returns false, and even a direct pop() leaves the last route in place.
TEST_F(NavigationTest, TheFirstRouteShowsAtOnceAndCannotBePopped) {
    ASSERT_EQ(navigator->routes().size(), 1u);
    EXPECT_DOUBLE_EQ(navigator->topRoute()->animation()->value(), 1.0);
    EXPECT_FALSE(navigator->canPop());
    EXPECT_FALSE(navigator->maybePop());
    navigator->pop();
    EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST_F(NavigationTest, PagesBelowAnOpaquePageHideOnceItHasEnteredAndShowWhenItLeaves) {
    showWindow();
    auto* pageA = makePage(Qt::red);
    (void)navigator->push<int>(plainPage(pageA, 100));
    Route* base = navigator->routes().front();
    // Half of the 100 ms entry. The new page is still partly transparent, so hiding the one below
    // now would leave a gap behind it.
    advance(50);
    EXPECT_TRUE(base->view()->isVisible()) << "still visible while the page enters";
    // 150 ms in total, which is past the end of the entry.
    advance(100);
    EXPECT_FALSE(base->view()->isVisible());
    EXPECT_NE(base->view(), nullptr) << "kept alive";

    // A modal route is not opaque: the page under it stays visible.
    (void)navigator->push<int>(plainModal(new QLabel(QStringLiteral("x"))));
    finish();
    EXPECT_TRUE(pageA->isVisible());
    navigator->pop();
    finish();

    navigator->pop();
    // Checked before any time passes, as the leaving page starts to uncover this one at once.
    EXPECT_TRUE(base->view()->isVisible()) << "shown again as soon as the exit starts";
    finish();
    EXPECT_EQ(navigator->routes().size(), 1u);
    // The same route object as at the start: it was hidden, not rebuilt.
    EXPECT_EQ(navigator->topRoute(), base);
}

// The addresses are compared, not the values: under a modal the page has the shared stopped
// animation, and under an opaque page it has the very animation object of the route above.
TEST_F(NavigationTest, TheRouteAboveDrivesTheSecondaryAnimationOnlyWhenOpaque) {
    Route* base = navigator->routes().front();
    (void)navigator->push<int>(plainModal(new QLabel(QStringLiteral("x"))));
    finish();
    EXPECT_EQ(&base->secondaryAnimation(), &StoppedAnimation::instance());
    navigator->pop();
    finish();
    (void)navigator->push<int>(plainPage(makePage(Qt::red), 100));
    Route* top = navigator->topRoute();
    EXPECT_EQ(&base->secondaryAnimation(), static_cast<Animation*>(top->animation()));
    advance(50);
    // 50 of 100 ms is 0.5; the tolerance lets the animation be about 11 ms off.
    EXPECT_NEAR(base->secondaryAnimation().value(), 0.5, 0.11);
}

// The guards of a route and what they answer.
struct GuardTest : NavigationTest {
    int asked = 0;
    // Stays open until a test completes it, which holds the guard in its asking state for as long
    // as the test needs.
    Completer<bool> answer;
    // The route's page owns the scope, so this becomes null once the scope is deleted.
    QPointer<CommonPopScope> scope;

    // A page guarded by a scope whose answer the test gives later.
    Route* pushGuarded(QWidget* child, bool modal = false) {
        // Runs once for each ask and only counts and hands back the pending answer. It reads the
        // member anew each time, so a test can put in a fresh completer for a second ask.
        scope = new CommonPopScope(child, [this](QWidget* context) -> QCoro::Task<bool> {
            ++asked;
            EXPECT_EQ(context, scope.data());
            return answer.future();
        });
        QWidget* guarded = scope;
        if (modal) {
            (void)navigator->push<int>(plainModal(guarded));
        } else {
            (void)navigator->push<int>(plainPage(guarded));
        }
        // The entry has ended before the route is returned, so the tests start from a settled
        // stack.
        finish();
        return navigator->topRoute();
    }
};

// The true from maybePop() says that the request was taken, not that a route went; the refusal
// then leaves the route in place.
TEST_F(GuardTest, FalseKeepsTheRoute) {
    Route* guarded = pushGuarded(makePage(Qt::red));
    EXPECT_TRUE(navigator->maybePop()) << "a guard took the request";
    EXPECT_EQ(asked, 1);
    answer.complete(false);
    finish();
    EXPECT_EQ(navigator->topRoute(), guarded);
}

// With three routes, a confirmed pop that ran twice or went on to the next route would leave fewer
// than two.
TEST_F(GuardTest, TruePopsExactlyOneRoute) {
    (void)navigator->push<int>(plainPage(makePage(Qt::green)));
    finish();
    Route* middle = navigator->topRoute();
    pushGuarded(makePage(Qt::red));
    ASSERT_EQ(navigator->routes().size(), 3u);
    navigator->maybePop();
    answer.complete(true);
    finish();
    ASSERT_EQ(navigator->routes().size(), 2u);
    EXPECT_EQ(navigator->topRoute(), middle);
}

TEST_F(GuardTest, TrueAfterTheRouteWentByOtherMeansPopsNothing) {
    (void)navigator->push<int>(plainPage(makePage(Qt::green)));
    finish();
    Route* middle = navigator->topRoute();
    pushGuarded(makePage(Qt::red));
    navigator->maybePop();
    // Popped by code meanwhile; the scope may still stand while its route runs its exit.
    navigator->pop();
    // Only 20 of the 100 ms exit, so the late answer comes while the route is still leaving.
    // Acting on it would pop the middle route too and leave one instead of two.
    advance(20);
    answer.complete(true);
    finish();
    EXPECT_EQ(navigator->topRoute(), middle);
    EXPECT_EQ(navigator->routes().size(), 2u);
}

TEST_F(GuardTest, ABarrierTapGoesThroughTheGuard) {
    showWindow();
    auto* content = new QPushButton(QStringLiteral("content"));
    content->setFixedSize(100, 40);
    Route* dialog = pushGuarded(content, true);
    tapBarrier(navigator);
    // Checked before any events are processed: the tap itself asks the guard.
    EXPECT_EQ(asked, 1);
    answer.complete(false);
    finish();
    EXPECT_EQ(navigator->topRoute(), dialog);
}

// pop() is the direct way out and maybePop() the one that asks, so code that has already decided
// is not held up by a guard.
TEST_F(GuardTest, ACodePopPassesTheGuardWithoutAskingIt) {
    pushGuarded(makePage(Qt::red));
    navigator->pop(1);
    finish();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(navigator->routes().size(), 1u);
}

// Uses a navigator of its own with no window around it. The guard answers true, but the last route
// cannot be popped, so the request counts as taken and the stack stays at one.
TEST_F(GuardTest, TheGuardOfTheOnlyRouteIsAskedByABackRequest) {
    // The home route's own guard: nothing to pop, yet the request is taken and asked.
    auto* shell = new CommonPopScope(makePage(Qt::blue), CommonPopScope::answer([this](QWidget*) {
                                         ++asked;
                                         return true;
                                     }));
    Navigator nav;
    (void)nav.push<int>(plainPage(shell));
    EXPECT_TRUE(Navigator::back(&nav));
    finish();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(nav.routes().size(), 1u);
}

// One ask at a time: back requests while the guard still asks are taken and dropped.
struct GuardOnceTest : GuardTest {};

// Three requests come during the first ask and two during the second, yet the guard is called only
// twice. The first round is refused and the second confirmed, which shows that the block lifts
// after an answer.
TEST_F(GuardOnceTest, RequestsWhileAskingAreDroppedAndTheNextAskComesAfterTheAnswer) {
    (void)navigator->push<int>(plainPage(makePage(Qt::green)));
    finish();
    Route* middle = navigator->topRoute();
    Route* guarded = pushGuarded(makePage(Qt::red));
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_TRUE(navigator->maybePop()) << "taken, not passed to the route below";
    EXPECT_TRUE(Navigator::back(navigator));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(scope->isAsking());
    // Refused: the scope asks again on the next request.
    answer.complete(false);
    finish();
    EXPECT_EQ(navigator->topRoute(), guarded);
    EXPECT_FALSE(scope->isAsking());
    // The old completer has already given its answer, so the second ask needs a new one.
    answer = Completer<bool>();
    navigator->maybePop();
    navigator->maybePop();
    EXPECT_EQ(asked, 2);
    answer.complete(true);
    finish();
    ASSERT_EQ(navigator->routes().size(), 2u) << "popped once for two confirmed requests";
    EXPECT_EQ(navigator->topRoute(), middle);
}

TEST_F(GuardOnceTest, AFailedAskLetsTheNextRequestAskAgain) {
    int failures = 0;
    // The co_return makes this a coroutine, so the exception is kept in the returned task instead
    // of flying out of maybePop(). Only the first call throws; later ones refuse.
    scope = new CommonPopScope(makePage(Qt::red), [&](QWidget*) -> QCoro::Task<bool> {
        ++asked;
        if (failures++ == 0)
            throw std::runtime_error("asking failed");
        co_return false;
    });
    (void)navigator->push<int>(plainPage(scope.data()));
    finish();
    navigator->maybePop();
    finish();
    // A scope that still counted as asking after the failure would drop every later request.
    EXPECT_FALSE(scope->isAsking());
    navigator->maybePop();
    finish();
    EXPECT_EQ(asked, 2);
}

// A page that holds a navigator of its own, with two pages on it.
struct NestedTest : NavigationTest {
    Navigator* inner = new Navigator;
    QWidget* innerPage = makePage(Qt::yellow, QStringLiteral("inner"));

    NestedTest() {
        auto* outerPage = new QWidget;
        auto* box = new QVBoxLayout(outerPage);
        box->addWidget(inner);
        (void)navigator->push<int>(plainPage(outerPage));
        (void)inner->push<int>(plainPage(makePage(Qt::gray)));
        (void)inner->push<int>(plainPage(innerPage));
        showWindow();
        finish();
    }
};

TEST_F(NestedTest, NavigatorOfFindsTheNearestOne) {
    EXPECT_EQ(Navigator::of(innerPage), inner);
    // Starts from the parent, so the search begins above the inner navigator and reaches the outer
    // one.
    EXPECT_EQ(Navigator::of(inner->parentWidget()), navigator);
    EXPECT_EQ(Navigator::root(window.get()), navigator);
}

// The inner stack goes from 2 to 1 first. Its last route cannot be popped, so the second request
// passes to the outer navigator, and the third finds nothing and returns false.
TEST_F(NestedTest, BackPopsTheInnerRouteFirst) {
    EXPECT_TRUE(Navigator::back(window.get()));
    finish();
    EXPECT_EQ(inner->routes().size(), 1u);
    EXPECT_EQ(navigator->routes().size(), 2u);
    EXPECT_TRUE(Navigator::back(window.get()));
    finish();
    EXPECT_EQ(navigator->routes().size(), 1u);
    EXPECT_FALSE(Navigator::back(window.get())) << "nothing left to pop";
}

TEST_F(NestedTest, EscapeAndTheMouseBackButtonAreBackRequests) {
    innerPage->setFocus();
    QTest::keyClick(innerPage, Qt::Key_Escape);
    finish();
    EXPECT_EQ(inner->routes().size(), 1u);
    // The inner navigator is down to its last route by now, so this request removes the outer
    // page.
    QTest::mouseClick(navigator->topRoute()->view(), Qt::BackButton, {}, QPoint(10, 10));
    finish();
    EXPECT_EQ(navigator->routes().size(), 1u);
}

// A window with a side button outside the navigator, a page button under the dialog, and a
// dialog of two buttons.
struct ModalityTest : NavigationTest {
    QPushButton* side = new QPushButton(QStringLiteral("side"));
    QPushButton* onPage = new QPushButton(QStringLiteral("page"), home);
    QWidget* dialog = new QWidget;
    QPushButton* first = new QPushButton(QStringLiteral("first"), dialog);
    QPushButton* second = new QPushButton(QStringLiteral("second"), dialog);
    // Shared by all four buttons, so a test can tell that none of them reacted.
    int clicks = 0;

    ModalityTest() {
        layout->insertWidget(0, side);
        auto* box = new QHBoxLayout(dialog);
        box->addWidget(first);
        box->addWidget(second);
        dialog->setFixedSize(200, 60);
        onPage->setGeometry(0, 0, 80, 30);
        for (QPushButton* b : {side, onPage, first, second})
            QObject::connect(b, &QPushButton::clicked, [this] { ++clicks; });
        showWindow();
        // Focus is set before the push, so the dialog has an opener to give it back to. The dialog
        // is not dismissible, so clicks outside cannot close it during a test.
        onPage->setFocus();
        (void)navigator->push<int>(plainModal(dialog, false));
        finish();
    }
};

// The events are sent straight to the widgets, so lying under the barrier is not what stops them:
// they have to be refused. The side button shows that this reaches beyond the navigator, and the
// key press that it covers the keyboard too.
TEST_F(ModalityTest, InputOutsideTheDialogIsRefused) {
    QTest::mouseClick(onPage, Qt::LeftButton);
    QTest::mouseClick(side, Qt::LeftButton);
    side->setFocus();
    QTest::keyClick(side, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "the dialog itself takes input";
}

TEST_F(ModalityTest, FocusMovesInTabCyclesInsideAndFocusReturnsToTheOpener) {
    // No test code moved the focus: opening the dialog took it from the page's button.
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    // From the last button Tab wraps to the first, and Backtab wraps the other way, instead of
    // leaving for the page.
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    navigator->pop();
    finish();
    EXPECT_EQ(QApplication::focusWidget(), onPage);
    QTest::mouseClick(side, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "input flows again once the dialog is gone";
}

TEST_F(NavigationTest, TheOverlayLayerLetsThePointerThroughExceptOnItsChildren) {
    auto* under = new QPushButton(QStringLiteral("under"), home);
    under->setGeometry(10, 10, 80, 30);
    showWindow();
    OverlayLayer* layer = OverlayLayer::of(navigator);
    EXPECT_EQ(layer, OverlayLayer::of(window.get()));
    EXPECT_EQ(layer->geometry(), window->rect());
    // The layer covers the whole window, yet the hit test finds the button below it.
    EXPECT_EQ(window->childAt(20, 20), under);

    auto* toast = new QPushButton(QStringLiteral("toast"), layer);
    toast->setGeometry(0, 0, 120, 50);
    toast->show();
    // (20, 20) lies in both buttons and the toast wins; (200, 200) lies in neither, so the page is
    // found through the layer.
    EXPECT_EQ(window->childAt(20, 20), toast);
    EXPECT_EQ(window->childAt(200, 200), home);
    window->resize(500, 320);
    EXPECT_EQ(layer->geometry(), window->rect());

    // A modal route refuses input to the page, not to the layer's widgets.
    int clicks = 0;
    QObject::connect(toast, &QPushButton::clicked, [&] { ++clicks; });
    // Adds 100 so that the sum tells the buttons apart: 1 is the toast alone, 100 the covered
    // button alone and 101 both.
    QObject::connect(under, &QPushButton::clicked, [&] { clicks += 100; });
    (void)navigator->push<int>(plainModal(new QLabel(QStringLiteral("x"))));
    finish();
    QTest::mouseClick(toast, Qt::LeftButton);
    QTest::mouseClick(under, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
