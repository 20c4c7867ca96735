/*
 * Checks what registering the platform services makes reachable and what is left once they are
 * destroyed, and how the main window and the application delegate behave. A table gives each
 * kind's name and a check for its result, and one test walks it in step with the registration
 * list. The fixture builds a window and its services anew for each test, because the global
 * accessors answer only while those services live. Quitting is tried with real events and signals,
 * reopening with a source the test operates by hand. An application object must exist before the
 * tests run.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <functional>

#include "actions/start_up.h"
#include "app_delegate.h"
#include "fake_process_runner.h"
#include "main_window.h"
#include "platform/link_manager.h"
#include "platform/physical_key_reader.h"
#include "platform/url_opener.h"
#include "platform/wifi_ssid_manager.h"
#include "platform/window_control.h"
#include "platform/window_ext_manager.h"
#include "register_platform_services.h"
#include "temp_home.h"
#include "wait_until.h"

using namespace ostrune;

namespace {

using Present = std::function<bool(const PlatformServices&, const HostContext&)>;

struct KindRow {
    const char* kind;
    // What the application reaches afterwards; none for kinds with nothing to install.
    Present present;
};

// Turns an accessor that throws std::logic_error when nothing is installed into a yes or no. An
// exception of another type passes through and fails the test.
template <typename F>
bool answers(F accessor) {
    try {
        accessor();
        return true;
    } catch (const std::logic_error&) {
        return false;
    }
}

// The order of the rows is part of the check, because row i is compared with registration i. A new
// kind therefore needs its row at the same position, with an empty check when it installs nothing.
const QList<KindRow>& kindTable() {
    static const QList<KindRow> rows = {
        {"deep links",
         [](const PlatformServices& s, const HostContext&) {
             // Asking answers() first keeps the second call from throwing; comparing addresses
             // then shows that the global accessor leads to the object these services own.
             return answers(linkManager) && &linkManager() == s.linkManager.get();
         }},
        {"connectivity",
         [](const PlatformServices& s, const HostContext&) { return s.connectivity != nullptr; }},
        {"device information", {}},
        {"system colours",
         [](const PlatformServices&, const HostContext& c) { return c.platformColours; }},
        {"motion preference", {}},
        {"file picking",
         [](const PlatformServices&, const HostContext& c) { return c.fileDialogs != nullptr; }},
        {"image open panel",
         [](const PlatformServices&, const HostContext& c) { return c.fileDialogs != nullptr; }},
        {"JavaScript engine", {}},
        {"global hotkeys",
         [](const PlatformServices& s, const HostContext&) { return s.hotKeys != nullptr; }},
        {"physical keys",
         [](const PlatformServices& s, const HostContext&) {
             // This accessor returns a pointer, so the reader is tested first: two null pointers
             // would otherwise compare equal and pass.
             return s.keyReader && physicalKeyReader() == s.keyReader.get();
         }},
        {"barcode scanning",
         [](const PlatformServices&, const HostContext& c) { return c.qrReader != nullptr; }},
        {"package information", {}},
        {"screen information", {}},
        {"key-value preferences", {}},
        {"SQLite through a channel", {}},
        {"SQLite for the database layer", {}},
        {"tray", [](const PlatformServices&,
                    const HostContext& c) { return c.trayService && !c.trayIconPath.isEmpty(); }},
        {"URL opening",
         [](const PlatformServices&, const HostContext& c) {
             return answers(urlOpener) && &urlOpener() == c.urlOpener;
         }},
        {"wifi_ssid",
         [](const PlatformServices& s, const HostContext&) {
             return answers(wifiSsidManager) && &wifiSsidManager() == s.wifiSsidManager.get();
         }},
        {"window_ext",
         [](const PlatformServices& s, const HostContext&) {
             return answers(windowExtManager) && &windowExtManager() == s.windowExtManager.get();
         }},
        {"window control",
         [](const PlatformServices&, const HostContext& c) { return c.windowControl; }},
    };
    return rows;
}

// The services are declared after the window they were registered with, so they are destroyed
// before it.
struct RegistrationTest : ::testing::Test {
    test::TempHome config;
    MainWindow window;
    std::unique_ptr<PlatformServices> services = registerPlatformServices(
        window, std::make_shared<test::FakeProcessRunner>(), config.path());
};

TEST_F(RegistrationTest, EveryKindInTheTableOrderWithItsImplementationOrAReason) {
    HostContext context;
    // The checks in the table read the context, so it has to be filled before the rows are walked.
    services->fill(context);
    const QList<KindRow>& rows = kindTable();
    // A differing count ends the test before the loop can index past the shorter list.
    ASSERT_EQ(services->registrations.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const PlatformRegistration& r = services->registrations[i];
        SCOPED_TRACE(rows[i].kind);
        EXPECT_EQ(r.kind, QString::fromLatin1(rows[i].kind));
        // An empty std::function converts to false, so the "JavaScript engine" row demands
        // installed == false while "tray" demands true. The note is required either way.
        EXPECT_EQ(r.installed, static_cast<bool>(rows[i].present));
        EXPECT_FALSE(r.note.isEmpty());
        if (rows[i].present)
            EXPECT_TRUE(rows[i].present(*services, context));
    }
    // The platform's proxy and DNS services go to start-up, which installs them.
    EXPECT_NE(context.systemProxy, nullptr);
    EXPECT_NE(context.dns, nullptr);
    EXPECT_NE(context.launchAtStartup, nullptr);
}

TEST_F(RegistrationTest, NothingStaysInstalledAfterTheServicesAreGone) {
    // The accessors have to throw again from here on instead of handing out references to
    // destroyed objects.
    services.reset();
    EXPECT_FALSE(answers(linkManager));
    EXPECT_FALSE(answers(urlOpener));
    EXPECT_FALSE(answers(wifiSsidManager));
    EXPECT_FALSE(answers(windowExtManager));
}

TEST_F(RegistrationTest, TheWindowStartsHiddenAndTheWindowControlDrivesIt) {
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ostrune"));
    services->windowControl->show();
    EXPECT_TRUE(window.isVisible());
    services->windowControl->hide();
    EXPECT_FALSE(window.isVisible());
}

struct QuitRecorder : WindowExtListener {
    int requests = 0;
    void onShouldTerminate() override { ++requests; }
};

// Every way the system asks to quit reaches the application as "shouldTerminate", and the
// process goes on until the application's own exit ends it.
TEST_F(RegistrationTest, QuitRequestsReachTheApplicationInsteadOfQuitting) {
    QuitRecorder recorder;
    windowExtManager().addListener(&recorder);
    // Without a handler in place, SIGTERM or SIGINT would end the test process itself, so reaching
    // the next check already shows that the signal was caught.
    const QList<std::pair<const char*, std::function<void()>>> requests = {
        {"quit event",
         [] {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
         }},
        {"SIGTERM", [] { ::raise(SIGTERM); }},
        {"SIGINT", [] { ::raise(SIGINT); }},
    };
    int expected = 0;
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        request();
        ++expected;
        // Waits because a request may reach the listener some time after it was made. The total
        // has to become 1, 2 and 3 in turn, one notification for each request.
        EXPECT_TRUE(test::waitUntil([&] { return recorder.requests == expected; },
                                    std::chrono::seconds(5)));
    }
    // The recorder lives on this function's stack, so it must be unregistered before the function
    // returns.
    windowExtManager().removeListener(&recorder);
}

TEST(MainWindowTest, TheContentKeepsTheFrameTheWindowHad) {
    MainWindow window;
    window.setGeometry(40, 50, 500, 400);
    auto* root = new QLabel(QStringLiteral("root"));
    // The minimum of 300 by 200 fits inside the 500 by 400 window, so the content gives no cause
    // to grow or move it.
    root->setMinimumSize(300, 200);
    window.setCentralWidget(root);
    EXPECT_EQ(window.centralWidget(), root);
    EXPECT_EQ(window.geometry(), QRect(40, 50, 500, 400));
}

TEST(AppDelegateTest, ClosingTheLastWindowNeverQuits) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Switched on first, so that the value read below is the delegate's doing and not left over
    // from an earlier test.
    app->setQuitOnLastWindowClosed(true);
    AppDelegate delegate(*app);
    EXPECT_FALSE(app->quitOnLastWindowClosed());
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());
}

// Keeps the handler it is given so that the test can call it in the system's place.
struct ManualReopen : ReopenSource {
    Handler handler;
    void setHandler(Handler h) override { handler = std::move(h); }
};

TEST(AppDelegateTest, ReopenShowsHiddenWindowsOnlyWhenNoneIsVisible) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    AppDelegate delegate(*app);
    ManualReopen source;
    delegate.listenForReopen(source);
    MainWindow window;
    // Calling an empty std::function would throw, so the test ends here if no handler was
    // registered.
    ASSERT_TRUE(source.handler);
    // The argument decides what happens: true leaves the hidden window alone, false shows it. The
    // handler answers true in both cases.
    EXPECT_TRUE(source.handler(true));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(source.handler(false));
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
