/*
 * Tests the window's life from opening to quit requests. Tests of visible effects put Window on a
 * real QMainWindow through QtWindowControl, while tests of step order use a fake control that logs
 * its calls. Window events and quit requests travel through WindowContainerHandlers and
 * WindowExtManager to recorded actions. The fixture supplies an instance lock in a temporary home,
 * a virtual clock and a list of exit codes. A QApplication must exist, and the shared throttler
 * and render state are reset around each test.
 */
#include "platform/window.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

#include "common/render.h"
#include "common/throttler.h"
#include "fake_window_control.h"
#include "log_capture.h"
#include "platform/single_instance_lock.h"
#include "platform/ui/close_window_intent.h"
#include "platform/ui/qt_quit_request_source.h"
#include "platform/ui/qt_window_control.h"
#include "platform/window_container_handlers.h"
#include "platform/window_ext_manager.h"
#include "run_task.h"
#include "temp_home.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// One object can register for window events and for quit requests. It counts instead of setting a
// flag, so a duplicate delivery shows as well.
struct CountingListener : WindowControlListener, WindowExtListener {
    int closes = 0;
    int terminates = 0;
    void onWindowClose() override { ++closes; }
    void onShouldTerminate() override { ++terminates; }
};

struct WindowTest : ::testing::Test {
    test::VirtualScheduler clock;
    test::TempHome home;
    // Must stay below home, because members are initialized in order and the path comes from home.
    SingleInstanceLock lock{home.file(QStringLiteral("Quellix.lock"))};
    QList<int> endedWith;

    void SetUp() override { throttler().cancel(FunctionTag::renderPause); }
    void TearDown() override {
        // Cancelling comes before resuming, so a pause left pending by a test cannot fire
        // afterwards.
        throttler().cancel(FunctionTag::renderPause);
        render().resume();
    }
    // The end callback records the code instead of ending the process, so code after it still runs
    // in tests. It holds the fixture, and the control must outlive the returned window.
    Window makeWindow(WindowControl& control) {
        return Window(control, lock, [this](int code) { endedWith << code; });
    }
};

TEST_F(WindowTest, QtWindowOpensAtStoredOrDefaultSizeAndKeepsTheMinimum) {
    QMainWindow main;
    QtWindowControl control(&main);
    Window window = makeWindow(control);
    test::runTask(window.init(14, WindowProps{}));
    // Lets work that init() left to the event loop run before the size is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(main.size(), QSize(680, 580));
    EXPECT_EQ(main.minimumSize(), QSize(380, 400));
    EXPECT_FALSE(main.isVisible());
    // Both dimensions lie below the minimum, so 100x100 is raised to 380x400.
    main.resize(100, 100);
    EXPECT_EQ(main.size(), QSize(380, 400));

    QMainWindow stored;
    QtWindowControl storedControl(&stored);
    // Uses the same lock object as the first window. Holding it already does not count as a second
    // copy, so this window opens too.
    Window storedWindow(storedControl, lock, [](int) {});
    test::runTask(storedWindow.init(14, WindowProps{900, 700, 10, 20}));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored.size(), QSize(900, 700));
    EXPECT_TRUE(endedWith.isEmpty());
}

TEST_F(WindowTest, CloseButtonRaisesTheHandlerAndLeavesTheWindowOpen) {
    QMainWindow main;
    QtWindowControl control(&main);
    Window window = makeWindow(control);
    test::runTask(window.init(14, WindowProps{}));
    QCoreApplication::processEvents();
    CountingListener listener;
    control.addListener(&listener);
    test::runTask(window.show());
    ASSERT_TRUE(main.isVisible());
    // QWidget::close() returns false when the close event is ignored. The window stays open, and
    // the decision passes to the listener.
    EXPECT_FALSE(main.close());
    EXPECT_EQ(listener.closes, 1);
    EXPECT_TRUE(main.isVisible());
    // The way out closes for real.
    test::runTask(window.close());
    // The window's own close() gets past the refusal without raising the handler again, so the
    // count stays at 1.
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(listener.closes, 1);
    // The listener is destroyed before the control, so it is removed while the control's pointer
    // to it is still valid.
    control.removeListener(&listener);
}

TEST_F(WindowTest, HidePausesRenderingFiveSecondsLaterAndShowResumes) {
    QMainWindow main;
    QtWindowControl control(&main);
    Window window = makeWindow(control);
    test::runTask(window.init(14, WindowProps{}));
    test::runTask(window.show());
    test::runTask(window.hide());
    EXPECT_FALSE(main.isVisible());
    // Tests the boundary: rendering goes on at 4999 ms and pauses at 5000 ms. The virtual clock
    // makes this exact and needs no waiting.
    clock.advance(4999ms);
    EXPECT_FALSE(render().isPaused());
    clock.advance(1ms);
    EXPECT_TRUE(render().isPaused());
    test::runTask(window.show());
    EXPECT_FALSE(render().isPaused());
    EXPECT_TRUE(main.isVisible());
}

TEST_F(WindowTest, InitStepsFollowTheVersion) {
    struct Case {
        int version;
        bool hiddenTitleBar;
    };
    for (const Case c : {Case{10, false}, Case{11, true}, Case{14, true}}) {
        test::FakeWindowControl control;
        Window window = makeWindow(control);
        WindowProps props;
        // A stored height without a width does not change the opening size, so 680x580 is still
        // expected below.
        props.height = 500;
        test::runTask(window.init(c.version, props));
        // The second half of init() waits in this callback until the control is ready. The check
        // stops the test before an empty function is called.
        ASSERT_TRUE(control.pendingReady);
        control.pendingReady();
        // Size and minimum appear twice, once before waitReady and once after it. The title bar
        // step comes in from version 11, so 10 and 11 test both sides of that limit.
        QStringList expected{"init", "size 680x580", "minimum 380x400"};
        if (c.hiddenTitleBar)
            expected << "titleBarHidden 1";
        expected << "maximizable 1"
                 << "waitReady"
                 << "normal"
                 << "size 680x580"
                 << "minimum 380x400"
                 << "preventClose 1";
        EXPECT_EQ(control.calls, expected) << c.version;
    }
}

TEST_F(WindowTest, SecondCopyEndsSilentlyBeforeTouchingTheWindow) {
    // A second lock object on the same file plays the part of the copy that is already running. It
    // is held until the test ends, so the fixture's lock cannot be acquired.
    SingleInstanceLock first(home.file(QStringLiteral("Quellix.lock")));
    ASSERT_EQ(first.acquire(), SingleInstanceLock::Result::acquired);
    test::LogCapture log;
    test::FakeWindowControl control;
    Window window = makeWindow(control);
    test::runTask(window.init(14, WindowProps{}));
    // The end callback returns here, so init() itself has to stop after it. The empty call list
    // shows that no window step follows.
    EXPECT_EQ(endedWith, QList<int>{0});
    EXPECT_TRUE(control.calls.isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(WindowTest, ShowRestoresAMinimisedWindowAndVisibilityIsLogged) {
    test::FakeWindowControl control;
    control.minimized = true;
    Window window = makeWindow(control);
    test::runTask(window.show());
    // A minimized window is restored before it is shown and focused, and its taskbar entry comes
    // back last. Hiding does the reverse and removes the entry after the window is gone.
    EXPECT_EQ(control.calls, QStringList({"restore", "show", "focus", "skipTaskbar 0"}));
    test::LogCapture log;
    EXPECT_TRUE(test::runTask(window.isVisible()));
    control.calls.clear();
    test::runTask(window.hide());
    EXPECT_EQ(control.calls, QStringList({"hide", "skipTaskbar 1"}));
    EXPECT_FALSE(test::runTask(window.isVisible()));
    // Hiding happens while the capture is active, so exactly two lines means that only the
    // visibility checks were logged.
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[0].text.endsWith(QStringLiteral("window visible check: true")));
    EXPECT_TRUE(log.lines[1].text.endsWith(QStringLiteral("window visible check: false")));
}

// Keeps the handler that WindowExtManager sets, so a test can send event names directly without a
// real quit request.
struct NullQuitSource : QuitRequestSource {
    Handler handler;
    void setHandler(Handler h) override { handler = std::move(h); }
};

TEST_F(WindowTest, ContainerHandlersRouteEventsAndKeepOtherSettingFields) {
    test::FakeWindowControl control;
    NullQuitSource source;
    WindowExtManager ext(source);
    QStringList actions;
    WindowProps settings{800, 600, 10, 20};
    WindowContainerActions table;
    table.handleBackOrExit = [&] { actions << "backOrExit"; };
    table.handleExit = [&] { actions << "exit"; };
    table.savePreferencesDebounce = [&] { actions << "save"; };
    table.windowSettings = [&] { return settings; };
    table.setWindowSettings = [&](const WindowProps& p) { settings = p; };
    {
        WindowContainerHandlers handlers(control, ext, table);
        control.raise([](WindowControlListener* l) { l->onWindowClose(); });
        source.handler(QStringLiteral("shouldTerminate"));
        // Neither this event nor an unknown name leads to an action, so the list below holds just
        // the close and the terminate request.
        source.handler(QStringLiteral("taskbarCreated"));
        source.handler(QStringLiteral("somethingElse"));
        EXPECT_EQ(actions, QStringList({"backOrExit", "exit"}));

        control.currentSize = QSizeF(700, 650);
        control.raise([](WindowControlListener* l) { l->onWindowResized(); });
        // A resize replaces width and height and keeps the stored position of 10 and 20.
        EXPECT_EQ(settings, (WindowProps{700, 650, 10, 20}));
        control.currentPosition = QPointF(30, 40);
        control.raise([](WindowControlListener* l) { l->onWindowMoved(); });
        // The last two fields hold the vertical offset first, so the point x = 30, y = 40 is
        // stored as 40, 30. The size set before is kept.
        EXPECT_EQ(settings, (WindowProps{700, 650, 40, 30}));

        // Minimizing saves at once, while the render pause waits 5 s. Restoring ends the pause.
        control.raise([](WindowControlListener* l) { l->onWindowMinimize(); });
        EXPECT_EQ(actions.last(), QStringLiteral("save"));
        clock.advance(5s);
        EXPECT_TRUE(render().isPaused());
        control.raise([](WindowControlListener* l) { l->onWindowRestore(); });
        EXPECT_FALSE(render().isPaused());
    }
    // Unregistered from both when removed.
    EXPECT_TRUE(control.listeners.isEmpty());
    // The manager still exists and receives the event, but the removed handlers no longer do, so
    // the count of exits stays at 1.
    source.handler(QStringLiteral("shouldTerminate"));
    EXPECT_EQ(actions.count(QStringLiteral("exit")), 1);
}

TEST_F(WindowTest, QuitRequestsAreRefusedAndReachEveryListenerOnce) {
    QtQuitRequestSource source;
    WindowExtManager ext(source);
    CountingListener first;
    CountingListener second;
    ext.addListener(&first);
    ext.addListener(&second);

    // The event queue takes ownership of the posted event. A quit that was not refused would close
    // the application under the remaining tests.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    QCoreApplication::processEvents();
    EXPECT_EQ(first.terminates, 1);
    EXPECT_EQ(second.terminates, 1);

    // The signal goes to the test process itself, which SIGTERM would end by default, so the
    // source must already exist. Delivery reaches the listeners through the event loop, hence the
    // wait instead of a direct check.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(test::waitUntil([&] { return first.terminates == 2; }));
    EXPECT_EQ(second.terminates, 2);

    // After the removal the next signal raises first to 3 and leaves second at 2.
    ext.removeListener(&second);
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    EXPECT_TRUE(test::waitUntil([&] { return first.terminates == 3; }));
    EXPECT_EQ(second.terminates, 2);
    ext.removeListener(&first);
}

}  // namespace

namespace {

TEST(CloseWindowIntentTest, ControlWRunsTheBackOrExitAction) {
    QMainWindow main;
    int ran = 0;
    installCloseWindowIntent(&main, [&] { ++ran; });
    main.show();
    main.activateWindow();
    // The key should act in the active window, and activation is up to the window system, so the
    // test waits for it before sending keys.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &main; }));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"));
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier,
                       QStringLiteral("w"));
    // For a real key press Qt sends ShortcutOverride before KeyPress. sendEvent() delivers just
    // the event it is given, so the test sends both, and the pair must run the action once.
    QApplication::sendEvent(&main, &override);
    QApplication::sendEvent(&main, &press);
    EXPECT_EQ(ran, 1);
    // The same key without Control must be left alone, so the count does not change.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    QApplication::sendEvent(&main, &plain);
    EXPECT_EQ(ran, 1);
}

}  // namespace
