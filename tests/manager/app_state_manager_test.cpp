// The application-state manager over the first phase: what its subscriptions do and, as much,
// what they leave alone; the lifecycle, the system's appearance and hovering.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include "common/render.h"
#include "core/core_controller.h"
#include "manager_fixture.h"
#include "providers/manager_inputs.h"
#include "providers/network_detection.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "screenshots.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Fixture for the application-state manager tests. Its helpers read results back from outside the
// manager: the settings on disk, the journal of core calls, the exit-IP request counter. Some
// tests pause rendering, so the teardown resumes it.
class AppStateManagerTest : public ManagerFixture {
public:
    // Rendering is resumed first, while the base fixture still stands, so a test that ends paused
    // does not pass that on to the teardown.
    void TearDown() override {
        render().resume();
        ManagerFixture::TearDown();
    }

    // The settings as stored on disk, the test URL alone.
    std::string storedTestUrl() const {
        // A missing testUrl reads as an empty string, but appSettingProps itself must be an
        // object, because value() throws on other JSON types.
        return storedConfig()["appSettingProps"].value("testUrl", "");
    }
    qint64 checkIpNum() { return container().read(checkIpNumProvider); }
    // Keeps the journal's order and drops methods with other endings, so a comparison with
    // {"stopListener"} fails on a missing, surplus or reordered listener call but ignores
    // unrelated core traffic.
    QStringList listenerCalls() const {
        QStringList out;
        for (const QString& method : coreFiles.journalMethods()) {
            if (method.endsWith(QLatin1String("Listener")))
                out << method;
        }
        return out;
    }
    // Writes the provider directly, with no connectivity report or Wi-Fi lookup involved;
    // std::nullopt sets the state of having no name.
    void setSsid(std::optional<QString> ssid) {
        container().read(currentSSIDProvider.notifier())->set(std::move(ssid));
    }
};

// The test first shows that mounting schedules nothing, then moves the virtual clock around the
// 600 ms save delay, and at the end triggers the exit-IP check and the group update one at a time.
TEST_F(AppStateManagerTest, MountingActsOnNothingAndLaterChangesSaveOnce600msAfterTheLast) {
    Config config;
    config.appSettingProps.dashboardWidgets = {DashboardWidget::networkDetection};
    startApp(config);
    attach();
    // The dashboard card keeps the detection alive.
    auto card = container().listen(networkDetectionProvider, [](const NetworkDetectionState&) {});
    // The check's condition already holds before mounting, so the later expectation that checkIp
    // is idle cannot pass merely because the condition was unmet.
    ASSERT_TRUE(container().read(checkIpProvider).a);
    ASSERT_FALSE(debouncer().isPending(FunctionTag::savePreferences));
    // Taken before mounting, as the reference for "nothing was written" both after the mount and
    // during the debounce.
    const std::string storedUrl = storedTestUrl();

    mount();
    EXPECT_FALSE(debouncer().isPending(FunctionTag::savePreferences));
    EXPECT_FALSE(debouncer().isPending(FunctionTag::checkIp));
    // Far beyond the 600 ms delay, so a save scheduled by mounting would have reached the disk by
    // now.
    clock.advance(5s);
    EXPECT_EQ(storedTestUrl(), storedUrl);

    updateSettings(
        [](AppSettingProps& p) { p.testUrl = QStringLiteral("https://probe.example/a"); });
    // The first change is at 0 ms and the second at 400 ms. A delay counted from the first would
    // save at 600 ms; counted from the last it saves at 1000 ms. The checks therefore sit at 999
    // ms and 1000 ms.
    clock.advance(400ms);
    updateSettings(
        [](AppSettingProps& p) { p.testUrl = QStringLiteral("https://probe.example/b"); });
    clock.advance(599ms);
    EXPECT_EQ(storedTestUrl(), storedUrl);
    clock.advance(1ms);
    // The clock step only sets the save off; the file is waited for, and it must hold the second
    // URL, not the first.
    ASSERT_TRUE(waitUntil([&] { return storedTestUrl() == "https://probe.example/b"; }));
    EXPECT_FALSE(debouncer().isPending(FunctionTag::savePreferences));

    // A new exit-IP request starts the check while start-up is done and the card shows.
    container().read(checkIpNumProvider.notifier())->add();
    EXPECT_TRUE(debouncer().isPending(FunctionTag::checkIp));
    // Opening the proxies page asks for the groups.
    EXPECT_FALSE(debouncer().isPending(FunctionTag::updateGroups));
    // The expectation just before this shows updateGroups idle, so the pending entry afterwards
    // comes from the page change.
    container().read(currentPageLabelProvider.notifier())->set(PageLabel::proxies);
    EXPECT_TRUE(debouncer().isPending(FunctionTag::updateGroups));
}

// One burst of Wi-Fi names with its expected outcome. listenerCalls is the complete expected list,
// so an empty one means that no listener call may happen, and checkIpBumps is the growth of the
// exit-IP counter.
struct SuspendCase {
    const char* name;
    bool running;
    // The current Wi-Fi names, 300 ms apart; "cafe" is excluded.
    QList<std::optional<QString>> names;
    QStringList listenerCalls;
    qint64 checkIpBumps;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of a
    // dump of the struct's bytes.
    friend void PrintTo(const SuspendCase& c, std::ostream* os) { *os << c.name; }
};

class SuspendTest : public AppStateManagerTest,
                    public ::testing::WithParamInterface<SuspendCase> {};

TEST_P(SuspendTest, OnlyTheLastExclusionStateOfABurstActsOnTheListeners) {
    const SuspendCase& c = GetParam();
    Config config;
    config.excludeSSIDs = {QStringLiteral("cafe")};
    startApp(config);
    ASSERT_EQ(runTask(coreController().preload()), std::nullopt);
    container().read(coreStatusProvider.notifier())->set(CoreStatus::connected);
    // Set before mounting, so the allowed name is the starting state and "cafe" is the first
    // change the manager sees.
    setSsid(QStringLiteral("home"));
    // A run time that is set is what makes the case count as running; otherwise it stays unset.
    if (c.running)
        container().read(runTimeProvider.notifier())->set(1000);
    mount();
    // Read after mounting, so only bumps caused by the burst count.
    const qint64 before = checkIpNum();

    for (const std::optional<QString>& name : c.names) {
        setSsid(name);
        clock.advance(300ms);
    }
    // The loop has already let 300 ms pass since the last name, so 299 ms more lead to 599 ms.
    // With two names, at 0 and 300 ms, this is 899 ms: a delay counted from "cafe" would have
    // fired at 600 ms and shown up here.
    clock.advance(599ms - 300ms);
    EXPECT_TRUE(listenerCalls().isEmpty()) << "nothing before 600 ms after the last change";
    clock.advance(1ms);
    if (!c.listenerCalls.isEmpty())
        ASSERT_TRUE(waitUntil([&] { return checkIpNum() == before + c.checkIpBumps; }));
    // Leaves 200 ms for a surplus call to turn up before the exact comparison, which alone would
    // miss a late one.
    EXPECT_FALSE(waitUntil([&] { return listenerCalls().size() > c.listenerCalls.size(); }, 200ms));
    EXPECT_EQ(listenerCalls(), c.listenerCalls);
    EXPECT_EQ(checkIpNum(), before + c.checkIpBumps);
    EXPECT_FALSE(debouncer().isPending(FunctionTag::suspend));
}

// In the second case the burst ends on "home", so one startListener is expected and no
// stopListener before it. The generator returns the case names as test names, which GoogleTest
// limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuspendTest,
    ::testing::Values(
        SuspendCase{
            "ExcludedWhileRunningStopsThem", true, {QStringLiteral("cafe")}, {"stopListener"}, 1},
        SuspendCase{"ExcludedAndAllowedAgainWithin600msEndsAllowed",
                    true,
                    {QStringLiteral("cafe"), QStringLiteral("home")},
                    {"startListener"},
                    1},
        SuspendCase{"ExcludedWhileStoppedDoesNothing", false, {QStringLiteral("cafe")}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The pair is the TUN state and the autoSetSystemDns setting. The test changes one half at a time
// and counts the DNS writes, so each step must add exactly one.
TEST_F(AppStateManagerTest, TheDnsPairAppliesOrRestoresAndAFailureLeavesTheSubscriptionWorking) {
    startApp();
    container().read(runTimeProvider.notifier())->set(1000);
    mount();
    // Other networksetup calls, such as queries, are left out of the count.
    const auto dnsWrites = [&] {
        return networksetupCalls().filter(QStringLiteral("-setdnsservers"));
    };
    ASSERT_TRUE(container().read(networkSettingProvider).autoSetSystemDns);

    container().read(realTunEnableProvider.notifier())->set(true);
    ASSERT_TRUE(waitUntil([&] { return dnsWrites().size() == 1; }));
    // The server already in use stays first and the added one follows it; the restore below writes
    // the first one alone.
    EXPECT_EQ(dnsWrites().last(), "-setdnsservers Wi-Fi 192.168.1.1 1.1.1.1");

    // TUN stops: the pair changes with a false, and the remembered servers come back.
    container().read(realTunEnableProvider.notifier())->set(false);
    ASSERT_TRUE(waitUntil([&] { return dnsWrites().size() == 2; }));
    EXPECT_EQ(dnsWrites().last(), "-setdnsservers Wi-Fi 192.168.1.1");

    toolsFail = true;
    container().read(realTunEnableProvider.notifier())->set(true);
    ASSERT_TRUE(waitUntil([&] { return consoleHas(QStringLiteral("update system dns failed")); }));
    // The tools must work again before the next change. The failed attempt left no DNS write in
    // the list, so the following one is number 3.
    toolsFail = false;
    // TUN is still on here, so this covers the other half of the pair: switching the setting off
    // restores the servers too.
    container().read(networkSettingProvider.notifier())->update([](NetworkProps p) {
        p.autoSetSystemDns = false;
        return p;
    });
    ASSERT_TRUE(waitUntil([&] { return dnsWrites().size() == 3; }));
    EXPECT_EQ(dnsWrites().last(), "-setdnsservers Wi-Fi 192.168.1.1");
}

TEST_F(AppStateManagerTest, EachReturnToTheForegroundChecksPermissionsAndResumesRendering) {
    startApp();
    mount();
    // A second round shows that the reaction repeats and is not used up by the first return.
    for (int round = 1; round <= 2; ++round) {
        render().pause();
        // Rendering has to be really paused before the return, or the final expectation would hold
        // without any resume.
        clock.advance(5s);
        ASSERT_TRUE(render().isPaused());
        const qsizetype checks = wifi->count(QStringLiteral("checkPermission"));
        // Emitting the signal by hand reaches the connected slots without needing a real focus
        // change. Going inactive must not check permissions.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        EXPECT_EQ(wifi->count(QStringLiteral("checkPermission")), checks);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_EQ(wifi->count(QStringLiteral("checkPermission")), checks + 1) << round;
        EXPECT_FALSE(render().isPaused()) << round;
    }
    EXPECT_TRUE(consoleHas(QStringLiteral("lifecycle: inactive")));
    EXPECT_TRUE(consoleHas(QStringLiteral("lifecycle: resumed")));
}

TEST_F(AppStateManagerTest, ADarkerSystemReachesTheStateAfterTheNextFrame) {
    startApp();
    mount();
    // A known starting value, so that the later dark can only have come from the change.
    container().read(systemBrightnessProvider.notifier())->set(Brightness::light);
    ui.brightness = Brightness::dark;
    colours.setBrightness(Brightness::dark);
    // The change has been announced but no frame drawn, so the state still holds the old value;
    // drawFrame() then lets it through.
    EXPECT_EQ(container().read(systemBrightnessProvider), Brightness::light);
    ui.drawFrame();
    EXPECT_EQ(container().read(systemBrightnessProvider), Brightness::dark);
}

TEST_F(AppStateManagerTest, TheStackFillsTheWindowAndHoveringWithoutAButtonResumesRendering) {
    startApp();
    mount();
    root->resize(640, 480);
    root->show();
    EXPECT_TRUE(waitUntil(
        [&] { return stack.page->isVisible() && stack.page->size() == QSize(640, 480); }));
    // The managers draw nothing of their own: every pixel is the page's.
    const QColor pageColour(0x12, 0x34, 0x56);
    QPalette palette;
    palette.setColor(QPalette::Window, pageColour);
    stack.page->setPalette(palette);
    // Without this a child widget need not paint its palette's window colour, and the pixel
    // comparison would say nothing about the page.
    stack.page->setAutoFillBackground(true);
    const QImage shot = root->grab().toImage();
    saveScreenshot(QStringLiteral("manager"), QStringLiteral("stack"), shot);
    // The two opposite corners and the centre of the 640 by 480 image; (639, 479) is its last
    // pixel. Widget and image coordinates agree at a device pixel ratio of 1.
    for (const QPoint at : {QPoint(0, 0), QPoint(639, 479), QPoint(320, 240)})
        EXPECT_EQ(shot.pixelColor(at), pageColour) << at.x() << "," << at.y();
    // A widget has a native window only once it has been created, which show() has done by now.
    QWindow* window = root->windowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(stack.appState->hoverWindow(), window);

    struct Move {
        Qt::MouseButtons buttons;
        bool resumes;
    };
    // The drag comes first and must leave rendering paused; the plain hover then resumes it. Both
    // start from a fresh pause.
    for (const Move& move : {Move{Qt::LeftButton, false}, Move{Qt::NoButton, true}}) {
        render().pause();
        clock.advance(5s);
        ASSERT_TRUE(render().isPaused());
        // A move event is caused by no button, hence Qt::NoButton; the buttons held down during it
        // are the separate argument the case varies.
        QMouseEvent event(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton,
                          move.buttons, Qt::NoModifier);
        // sendEvent() delivers before it returns, so the result can be read at once.
        QCoreApplication::sendEvent(window, &event);
        EXPECT_EQ(render().isPaused(), !move.resumes) << int(move.buttons);
    }
}

}  // namespace
}  // namespace ostrune::test
