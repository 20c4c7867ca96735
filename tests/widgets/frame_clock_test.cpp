/*
 * Checks animation controllers, post-frame callbacks and the render pause, which share a window's
 * frame clock, against virtual time. A running controller or a waiting callback makes the clock
 * ask for frames 16 ms apart, and once nothing needs a frame, no scheduled work may remain.
 * Expected values therefore belong to the last frame reached, not to the exact time advanced. The
 * pause tests connect that clock to the shared render object, whose pause takes hold after a delay
 * and must stop values and callbacks without losing their place.
 */
#include "widgets/motion/frame_clock.h"

#include <QLabel>

#include "common/render.h"
#include "common/throttler.h"
#include "motion_fixture.h"
#include "theme/motion/spring_simulation.h"
#include "widgets/motion/animation_controller.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::MotionTest;

namespace {

using Statuses = QList<AnimationStatus>;

// The list is on the heap because the controller may outlive the calling scope. It is freed when
// the controller is destroyed, so the returned pointer must not be used after that.
Statuses* recordStatuses(AnimationController* controller) {
    auto* statuses = new Statuses;
    QObject::connect(controller, &AnimationController::statusChanged, controller,
                     [statuses](AnimationStatus s) { *statuses << s; });
    QObject::connect(controller, &QObject::destroyed, [statuses] { delete statuses; });
    return statuses;
}

using ControllerTest = MotionTest;

// Frames fall on multiples of 16 ms. At 300 ms the last one was at 288, giving 0.96, and the frame
// at 304 is the first to reach the end, so 16 ms more are needed.
TEST_F(ControllerTest, ForwardRunsOverItsDurationAndCompletesOnce) {
    auto* c = new AnimationController(window.get(), 300ms);
    const Statuses* statuses = recordStatuses(c);
    c->forward();
    EXPECT_EQ(*statuses, Statuses{AnimationStatus::forward});
    advance(150);
    EXPECT_NEAR(c->value(), 144.0 / 300.0, 1e-9) << "last frame at 144 ms";
    advance(150);
    EXPECT_LT(c->value(), 1.0);
    advance(16);
    EXPECT_EQ(c->value(), 1.0);
    advance(1000);
    EXPECT_EQ(*statuses, (Statuses{AnimationStatus::forward, AnimationStatus::completed}));
    EXPECT_EQ(clock.pendingCount(), 0) << "an idle clock asks for no frames";
}

TEST_F(ControllerTest, ReverseFromTheMiddleTakesTheRemainingShare) {
    auto* c = new AnimationController(window.get(), 300ms);
    const Statuses* statuses = recordStatuses(c);
    c->forward();
    advance(150);
    const double middle = c->value();
    c->reverse();
    EXPECT_EQ(c->value(), middle);
    // The middle is 0.48, so the way back takes 0.48 of 300 ms, or 144 ms, and half of that should
    // leave about 0.24. The tolerance of 0.06 covers one frame, which is worth 16 / 300 or about
    // 0.053.
    advance(middle * 300 / 2);
    EXPECT_NEAR(c->value(), middle / 2, 0.06);
    advance(middle * 300 / 2 + 16);
    EXPECT_EQ(c->value(), 0.0);
    EXPECT_EQ(*statuses, (Statuses{AnimationStatus::forward, AnimationStatus::reverse,
                                   AnimationStatus::dismissed}));

    // This controller starts at 1.0 with 300 ms forwards and 100 ms backwards. After 112 ms, seven
    // frames, it is done; at the forward duration it would still stand near 0.63.
    auto* quickBack = new AnimationController(window.get(), 300ms, 100ms, 1.0);
    quickBack->reverse();
    advance(112);
    EXPECT_TRUE(quickBack->isDismissed()) << "the reverse duration applies backwards";
}

TEST_F(ControllerTest, RepeatWithReverseGoesBackAndForthUntilStopped) {
    auto* c = new AnimationController(window.get(), 100ms);
    const Statuses* statuses = recordStatuses(c);
    c->repeat(true);
    advance(48);
    EXPECT_NEAR(c->value(), 0.48, 1e-9);
    advance(100);
    EXPECT_NEAR(c->value(), 0.56, 1e-9) << "at 144 ms: 44 ms into the way back";
    EXPECT_EQ(c->status(), AnimationStatus::reverse);
    // The total is now 248 ms with the last frame at 240, which is 40 ms into the third leg, so
    // the direction is forward again.
    advance(100);
    EXPECT_EQ(c->status(), AnimationStatus::forward);
    EXPECT_EQ(*statuses, (Statuses{AnimationStatus::forward, AnimationStatus::reverse,
                                   AnimationStatus::forward}));
    c->stop();
    EXPECT_FALSE(c->isAnimating());
    const double stopped = c->value();
    // A stopped controller must hold its value and leave no frame scheduled.
    advance(500);
    EXPECT_EQ(c->value(), stopped);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(ControllerTest, ASpringRetargetedMidwayKeepsItsVelocity) {
    auto* c = AnimationController::unbounded(window.get());
    c->animateWith(std::make_shared<SpringSimulation>(thumbSpringSimulation()));
    advance(100);
    const double x = c->value();
    const double v = c->velocity();
    // A clear speed is required first, as otherwise keeping the velocity would prove nothing.
    ASSERT_GT(v, 1.0);
    // The new simulation starts from the current position and velocity and pulls towards 0.3, so
    // both the value and the speed continue without a break.
    c->animateWith(
        std::make_shared<SpringSimulation>(SpringDescription{1.0, 503.551, 44.8799}, x, 0.3, v));
    EXPECT_NEAR(c->velocity(), v, 1e-9);
    advance(16);
    EXPECT_GT(c->value(), x) << "momentum carries on before the new pull wins";
    advance(2000);
    EXPECT_NEAR(c->value(), 0.3, 1e-3);
    EXPECT_TRUE(c->isCompleted());
}

// Two controllers animate for the same child widget but have different owners. One dies with the
// child; the other survives it and must stop silently, while a controller on the window runs on.
TEST_F(ControllerTest, AControllerWhoseWidgetIsGoneStopsWithoutACallback) {
    auto* child = new QWidget(window.get());
    auto* ownedByChild = new AnimationController(child, 300ms);
    auto* keptElsewhere = new AnimationController(child, 300ms);
    QObject holder;
    // Moving it under another parent keeps the object alive when the child is deleted, so its
    // state can still be examined afterwards.
    keptElsewhere->setParent(&holder);
    auto* living = new AnimationController(window.get(), 300ms);
    int lateReports = 0;
    ownedByChild->forward();
    keptElsewhere->forward();
    living->forward();
    advance(100);
    // Connected just before the deletion, so the count covers only what is reported from then on.
    QObject::connect(keptElsewhere, &AnimationController::valueChanged, [&] { ++lateReports; });
    QObject::connect(keptElsewhere, &AnimationController::statusChanged, [&] { ++lateReports; });
    delete child;
    // With the earlier 100 ms this makes 400, past the 300 ms duration, so the living controller
    // has completed.
    advance(300);
    EXPECT_EQ(lateReports, 0);
    EXPECT_FALSE(keptElsewhere->isAnimating());
    EXPECT_TRUE(living->isCompleted());
    EXPECT_EQ(clock.pendingCount(), 0);
}

using PostFrameTest = MotionTest;

TEST_F(PostFrameTest, RunsOnceAfterTheLayoutPassAlsoWhileHidden) {
    layout->addStretch();
    auto* label = new QWidget;
    label->setFixedHeight(10);
    layout->insertWidget(0, label);
    // Runs the first layout at once, so the label is known to start at the top before anything is
    // inserted above it.
    layout->activate();
    ASSERT_EQ(label->geometry(), QRect(0, 0, 200, 10));
    int runs = 0;
    QRect seen;
    // The callback reads the geometry itself: y must already be 30, the height of the widget
    // inserted above, which shows that the pending layout ran before it.
    FrameClock::of(label)->addPostFrameCallback([&] {
        ++runs;
        seen = label->geometry();
    });
    auto* above = new QWidget;
    above->setFixedHeight(30);
    layout->insertWidget(0, above);  // a layout now pending, and no event loop to run it
    advance(16);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, QRect(0, 30, 200, 10));
    advance(100);
    EXPECT_EQ(runs, 1);
}

TEST_F(PostFrameTest, RunInTheirOrderAndOnesAddedMeanwhileWaitAFrame) {
    FrameClock* frames = FrameClock::of(window.get());
    QStringList order;
    frames->addPostFrameCallback([&] {
        order << "a";
        // Added while the callbacks of a frame are running, so it joins the next frame instead of
        // extending this one.
        frames->addPostFrameCallback([&] { order << "c"; });
    });
    frames->addPostFrameCallback([&] { order << "b"; });
    advance(0);
    EXPECT_EQ(order, QStringList({"a", "b"})) << "a window's first frame is drawn at once";
    advance(15);
    EXPECT_EQ(order, QStringList({"a", "b"})) << "the next one keeps a frame's interval";
    advance(1);
    EXPECT_EQ(order, QStringList({"a", "b", "c"}));
}

TEST_F(PostFrameTest, ACallbackMayCloseTheWindowMidFrame) {
    FrameClock* frames = FrameClock::of(window.get());
    (new AnimationController(window.get(), 300ms))->forward();
    int later = 0;
    // The first callback destroys the window while its controller is animating and a second
    // callback waits. The clock has to notice this before going on to the rest of the frame.
    frames->addPostFrameCallback([&] { window.reset(); });
    frames->addPostFrameCallback([&] { ++later; });
    advance(16);
    EXPECT_FALSE(window);
    EXPECT_EQ(later, 0) << "the rest of a gone window's frame is dropped";
    advance(100);
    EXPECT_EQ(clock.pendingCount(), 0);
}

// A widget two levels down resolves to its top-level window's clock, while a separate window has
// one of its own.
TEST_F(PostFrameTest, OneClockPerWindow) {
    auto* nested = new QWidget(new QWidget(window.get()));
    QWidget other;
    EXPECT_EQ(FrameClock::of(nested), FrameClock::of(window.get()));
    EXPECT_NE(FrameClock::of(&other), FrameClock::of(window.get()));
}

// The render object and the throttler are shared beyond a single test, so this fixture clears what
// an earlier test may have left. The clock comes from the base fixture's window, which is already
// built when this member is initialised.
struct RenderPauseTest : MotionTest {
    FrameClock* frames = FrameClock::of(window.get());
    void SetUp() override {
        // The old frame control is detached first and a pending pause is cancelled; only after
        // resuming is this window's clock connected, so it starts unpaused.
        render().setFrameControl(nullptr);
        throttler().cancel(FunctionTag::renderPause);
        render().resume();
        render().setFrameControl(frames);
    }
    // Cancels a pause still waiting and detaches the clock before the window that owns it goes
    // away, then leaves rendering resumed for the next test.
    void TearDown() override {
        throttler().cancel(FunctionTag::renderPause);
        render().setFrameControl(nullptr);
        render().resume();
    }
};

TEST_F(RenderPauseTest, PauseFreezesValuesAndCallbacksAndResumeReleasesThem) {
    auto* c = new AnimationController(window.get(), 60s);
    c->forward();
    advance(1000);
    // The pause does not take hold at once, so values keep moving until it does; the frozen value
    // is read only after isPaused() confirms it.
    render().pause();
    advance(5000);
    ASSERT_TRUE(render().isPaused());
    const double frozen = c->value();
    int runs = 0;
    frames->addPostFrameCallback([&] { ++runs; });
    advance(10000);
    EXPECT_EQ(c->value(), frozen);
    EXPECT_EQ(runs, 0);
    // Even with an unfinished animation and a waiting callback, a paused clock schedules nothing.
    EXPECT_EQ(clock.pendingCount(), 0);

    render().resume();
    advance(16);
    EXPECT_EQ(runs, 1);
    EXPECT_GT(c->value(), frozen);
    // The bound equals 50 ms of a 60 s run. Counting the 10 s spent in the pause would add about
    // 0.167 and fail.
    EXPECT_LT(c->value(), frozen + 50.0 / 60000) << "goes on where it stood, no jump";
}

TEST_F(RenderPauseTest, AWidgetAnimatedBeforeItsWindowMovesToTheWindowsClock) {
    // A page builds and starts its endless animations before it is placed in the window.
    auto* page = new QWidget;
    // The page has no parent yet, so its controller starts on a clock of the page's own and has to
    // change clocks when the page enters the window.
    auto* water = new AnimationController(page, 1000ms);
    water->repeat();
    int callbacks = 0;
    FrameClock::of(page)->addPostFrameCallback([&] { ++callbacks; });
    advance(100);
    ASSERT_NE(FrameClock::of(page), frames);
    EXPECT_EQ(callbacks, 1);
    // Left waiting on purpose, so that it is still queued on the page's clock when the page moves.
    FrameClock::of(page)->addPostFrameCallback([&] { ++callbacks; });
    layout->addWidget(page);
    advance(16);
    const double before = water->value();
    advance(16);
    EXPECT_EQ(callbacks, 2) << "a callback waiting on the old clock runs on the window's";
    EXPECT_GT(water->value(), before);
    EXPECT_LT(water->value(), before + 50.0 / 1000) << "goes on where it stood, no jump";

    // Now the window's pause stops it, and nothing else keeps ticking.
    render().pause();
    advance(5000);
    ASSERT_TRUE(render().isPaused());
    const double frozen = water->value();
    advance(10000);
    EXPECT_EQ(water->value(), frozen);
    EXPECT_EQ(clock.pendingCount(), 0);
    render().resume();
    advance(16);
    // Compared for difference, not for growth, since a repeating value falls back to its start
    // when a round ends.
    EXPECT_NE(water->value(), frozen);
}

TEST_F(RenderPauseTest, ActiveResumesAndArmsThePauseAgain) {
    auto* c = new AnimationController(window.get(), 60s);
    c->forward();
    render().pause();
    advance(5000);
    const double frozen = c->value();
    // This call does two things: it lets frames run again at once and starts the pause delay anew.
    // After 1000 ms the value has grown, and after 5000 ms in total rendering is paused again.
    render().active();
    advance(1000);
    EXPECT_GT(c->value(), frozen);
    advance(4000);
    EXPECT_TRUE(render().isPaused());
    const double again = c->value();
    advance(3000);
    EXPECT_EQ(c->value(), again);
}

}  // namespace
