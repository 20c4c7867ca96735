// The system-proxy, tray, hotkey and window managers wired to the real actions over the first
// phase: what reaches the macOS tools, the tray, the hotkey service, the login item and the
// window.
#include <gtest/gtest.h>

#include <QShortcut>

#include "common/render.h"
#include "models/proxy_state.h"
#include "platform/tray.h"
#include "providers/manager_inputs.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Drives the managers that the fixture stacks around a page and checks what comes out at the far
// end: networksetup command lines, tray and window calls, login item writes and exit codes. Each
// test runs startApp first, which stores the settings and builds the application, and then mount,
// which builds the managers over its container. After that a test changes provider state or fires
// one of the fakes. It polls with waitUntil where the effect arrives later, and moves the virtual
// clock where a delay itself is measured.
class DesktopWiringTest : public ManagerFixture {
public:
    qsizetype trayCalls(const QString& call) const { return trayService.calls.count(call); }
    // The first item of the tray's menu with that label.
    const MenuItem* trayItem(const QString& label) const {
        if (!trayService.menu)
            return nullptr;
        // Searches the top level only, not submenus. The pointer leads into the menu held now, so
        // look the item up again after a rebuild.
        for (const MenuItem& item : trayService.menu->items()) {
            if (item.label == label)
                return &item;
        }
        return nullptr;
    }
};

TEST_F(DesktopWiringTest, AStartWithTheSystemProxySettingOnFirstClearsWhatAnEarlierRunLeft) {
    Config config;
    config.networkProps.systemProxy = true;
    config.networkProps.bypassDomain = {QStringLiteral("localhost"), QStringLiteral("*.lan")};
    startApp(config);
    // Drops the calls made during startApp, so the exact comparison below covers only what
    // mounting causes.
    runner->clear();
    mount();
    // Waits for idle rather than for a number of calls, so that a surplus command would be in the
    // list too.
    ASSERT_TRUE(waitUntil([&] { return stack.proxy->isIdle(); }));
    // Only Wi-Fi appears because the fixture's service listing marks Bluetooth PAN with an
    // asterisk, meaning disabled. "Empty" is the word networksetup takes to clear the bypass list.
    const QStringList stop{"-listallnetworkservices",
                           "-setautoproxystate Wi-Fi off",
                           "-setwebproxystate Wi-Fi off",
                           "-setsecurewebproxystate Wi-Fi off",
                           "-setsocksfirewallproxystate Wi-Fi off",
                           "-setproxybypassdomains Wi-Fi Empty"};
    EXPECT_EQ(networksetupCalls(), stop);

    // Switched on with the core connected: a start follows, to the mixed port.
    runner->clear();
    // Batched so that the connected status and the run time reach the listeners as one change.
    container().batch([&] {
        container().read(coreStatusProvider.notifier())->set(CoreStatus::connected);
        container().read(runTimeProvider.notifier())->set(1000);
    });
    // The start makes eight calls. The listing, the web proxy and the closing bypass list are
    // compared; the five between are only counted.
    ASSERT_TRUE(waitUntil([&] { return networksetupCalls().size() == 8; }));
    const QString port = QString::number(container().read(proxyStateProvider).port);
    EXPECT_EQ(networksetupCalls().mid(0, 2),
              QStringList({"-listallnetworkservices", "-setwebproxy Wi-Fi 127.0.0.1 " + port}));
    EXPECT_EQ(networksetupCalls().last(), "-setproxybypassdomains Wi-Fi localhost *.lan");
}

TEST_F(DesktopWiringTest, TheMenuFollowsTheTrayStateWhileTheTitleFollowsEveryTrafficSample) {
    startApp();
    mount();
    attach();
    ASSERT_TRUE(trayService.menu.has_value());
    // The menu and title counts below start from zero here and add up through the test.
    trayService.calls.clear();

    auto traffics = container().read(trafficsProvider.notifier());
    for (double up : {1536.0, 2048.0, 4096.0})
        traffics->addTraffic(Traffic{.up = up, .down = 0});
    // Each sample reaches the title; a text equal to the one shown is not set again.
    const QString last = Tray::trayTitle(container().read(trayTitleStateProvider).showTrayTitle,
                                         Traffic{.up = 4096, .down = 0});
    // Both texts are computed under the current title setting, because that setting decides
    // whether they differ at all.
    const QString first = Tray::trayTitle(container().read(trayTitleStateProvider).showTrayTitle,
                                          Traffic{.up = 1536, .down = 0});
    EXPECT_TRUE(waitUntil([&] { return trayService.title == last; }));
    // Samples that arrive together may be shown as one.
    if (first == last) {
        EXPECT_LE(trayCalls("title"), 1);
    } else {
        EXPECT_GE(trayCalls("title"), 1);
        EXPECT_LE(trayCalls("title"), 3);
    }
    // Traffic alone must not rebuild the menu.
    EXPECT_EQ(trayCalls("menu"), 0);

    // New groups rebuild the menu; a member is ticked when the group really uses it.
    Group group;
    group.name = QStringLiteral("Proxy");
    group.all = {Proxy{.name = QStringLiteral("a")}, Proxy{.name = QStringLiteral("b")}};
    group.now = QStringLiteral("b");
    container().read(groupsProvider.notifier())->set({group});
    ASSERT_TRUE(waitUntil([&] { return trayCalls("menu") == 1; }));
    const MenuItem* members = trayItem(QStringLiteral("Proxy"));
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->submenu.size(), 2);
    EXPECT_FALSE(members->submenu[0].checked);
    EXPECT_TRUE(members->submenu[1].checked);

    container().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig c) {
        c.mode = Mode::global;
        return c;
    });
    ASSERT_TRUE(waitUntil([&] { return trayCalls("menu") == 2; }));
    // Fetched anew, since the mode change has just rebuilt the menu that earlier pointers led
    // into.
    const MenuItem* global = trayItem(QStringLiteral("Global"));
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(global->checked);

    // The speed item flips the title setting and brings frames back for 5 s.
    const bool shown = container().read(trayTitleStateProvider).showTrayTitle;
    // Pausing and letting 5 s pass first means that frames running after the click are the click's
    // doing.
    render().pause();
    clock.advance(5s);
    const MenuItem* speed = trayItem(QStringLiteral("Speed statistics"));
    ASSERT_NE(speed, nullptr);
    trayService.click(*speed);
    EXPECT_EQ(container().read(trayTitleStateProvider).showTrayTitle, !shown);
    EXPECT_FALSE(render().isPaused());
    clock.advance(5s);
    EXPECT_TRUE(render().isPaused());
    render().resume();

    // Right shows the menu and leaves a hidden window hidden; left shows the window.
    windowControl.calls.clear();
    trayService.pressRight();
    EXPECT_EQ(trayCalls("popUp"), 1);
    EXPECT_FALSE(windowControl.calls.contains("show"));
    trayService.pressLeft();
    EXPECT_TRUE(waitUntil([&] { return windowControl.calls.contains("show"); }));
}

TEST_F(DesktopWiringTest, StoredHotkeysAreRegisteredAtMountAndRunTheirActions) {
    Config config;
    config.hotKeyActions = {
        HotKeyAction{HotAction::proxy, 0x04, {KeyboardModifier::meta}},
        HotKeyAction{HotAction::view, 0x05, {KeyboardModifier::alt, KeyboardModifier::shift}},
        HotKeyAction{HotAction::tun, 0x06, {}},
        HotKeyAction{HotAction::mode, std::nullopt, {KeyboardModifier::alt}},
    };
    startApp(config);
    mount();
    // Two of the four are left out: tun has a key but no modifier, and mode has a modifier but no
    // key.
    EXPECT_EQ(hotKeys.registrations.size(), 2);

    const bool systemProxy = container().read(networkSettingProvider).systemProxy;
    ASSERT_TRUE(hotKeys.press(0x04));
    EXPECT_EQ(container().read(networkSettingProvider).systemProxy, !systemProxy);
    // A key without a registration reports false, which confirms that tun was the one skipped.
    EXPECT_FALSE(hotKeys.press(0x06));

    // Starts hidden, so the first press has to show the window and the second has to hide it.
    windowControl.visible = false;
    ASSERT_TRUE(hotKeys.press(0x05));
    EXPECT_TRUE(waitUntil([&] { return windowControl.visible; }));
    ASSERT_TRUE(hotKeys.press(0x05));
    EXPECT_TRUE(waitUntil([&] { return !windowControl.visible; }));
}

TEST_F(DesktopWiringTest, ABurstOfLaunchAtLoginTogglesMakesOneUpdateWithTheFinalValue) {
    startApp();
    mount();
    // The toggles fall at 0, 300 and 600 ms, and the loop ends at 900. Nothing is read at 1199 and
    // the update comes at 1200, so each toggle restarts a wait of 600 ms.
    for (const bool on : {true, false, true}) {
        updateSettings([on](AppSettingProps& p) { p.autoLaunch = on; });
        clock.advance(300ms);
    }
    clock.advance(299ms);
    EXPECT_EQ(login->reads, 0);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return login->writes.size() == 1; }));
    EXPECT_EQ(login->writes, QList<bool>({true}));
    const int reads = login->reads;
    clock.advance(5s);
    // This wait is meant to run out: it gives a stray second update real time to show itself as
    // another read.
    EXPECT_FALSE(waitUntil([&] { return login->reads > reads; }, 200ms));
    EXPECT_EQ(login->writes.size(), 1);
}

TEST_F(DesktopWiringTest, WindowEventsReachTheSettingsAndCloseWithMinimiseOnExitHidesAndSaves) {
    startApp();
    mount();
    ASSERT_TRUE(container().read(appSettingProvider).minimizeOnExit);

    // The resize event carries no size, so the new one must be in place before the event is
    // raised.
    windowControl.currentSize = QSizeF(900, 700);
    windowControl.raise([](WindowControlListener* l) { l->onWindowResized(); });
    EXPECT_EQ(container().read(windowSettingProvider).width, 900);
    EXPECT_EQ(container().read(windowSettingProvider).height, 700);

    // A recognisable value to look for in the stored config after the close.
    updateSettings(
        [](AppSettingProps& p) { p.testUrl = QStringLiteral("https://probe.example/c"); });
    windowControl.calls.clear();
    windowControl.raise([](WindowControlListener* l) { l->onWindowClose(); });
    // The store is read as soon as the hide is seen, so saving has to be finished before the
    // window hides.
    ASSERT_TRUE(waitUntil([&] { return windowControl.calls.contains("hide"); }));
    EXPECT_EQ(storedConfig()["appSettingProps"].value("testUrl", ""), "https://probe.example/c");
    EXPECT_EQ(storedConfig()["windowProps"].value("width", 0.0), 900);
    EXPECT_TRUE(endCodes.isEmpty());

    // The in-window close combination ends the same way.
    windowControl.calls.clear();
    // The first close hid the window, so it is made visible again for the second.
    windowControl.visible = true;
    emit stack.hotKeys->closeWindowShortcut()->activated();
    EXPECT_TRUE(waitUntil([&] { return windowControl.calls.contains("hide"); }));
    EXPECT_TRUE(endCodes.isEmpty());
}

TEST_F(DesktopWiringTest, AQuitRequestOfTheSystemLeavesThroughTheExit) {
    startApp();
    mount();
    ASSERT_TRUE(quitSource.handler);
    // Both names pass through the same handler; this one must leave the application running.
    quitSource.handler(QStringLiteral("taskbarCreated"));
    EXPECT_TRUE(endCodes.isEmpty());
    quitSource.handler(QStringLiteral("shouldTerminate"));
    ASSERT_TRUE(waitUntil([&] { return !endCodes.isEmpty(); }));
    EXPECT_EQ(endCodes.first(), 0);
}

}  // namespace
}  // namespace ostrune::test
