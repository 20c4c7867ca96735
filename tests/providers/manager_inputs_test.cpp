// The records the managers act on: when the proxy counts as started, the DNS pair, the tray
// title's sample, the exit-check trigger and hotkey bindings.
#include "providers/manager_inputs.h"

#include <gtest/gtest.h>

#include "models/groups_state.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "providers_test_support.h"

using namespace ostrune;

namespace {

// Serves both as the current network in the "suspended" row and as the one excluded network in
// every row, so the two match exactly.
const QString office = QStringLiteral("Office");

// Each row feeds one combination of run time, core status and network name to two records. The
// proxy record needs all three conditions, while the tray record looks at the run time alone.
TEST(ProxyStateTest, IsStartNeedsTheRunTimeTheCoreAndAWiFiThatIsNotExcluded) {
    struct Row {
        const char* what;
        std::optional<qint64> runTime;
        CoreStatus status;
        std::optional<QString> ssid;
        bool isStart;
        bool trayIsStart;
    };
    // Rows two to five each change one input of the first. In "suspended" the run time is 5000 and
    // the core is connected, but the network is the excluded one, so isStart is false while the
    // tray still shows true. Only the last row, without a run time, turns both off.
    const std::vector<Row> rows = {
        {"running", 5000, CoreStatus::connected, std::nullopt, true, true},
        {"on another Wi-Fi", 5000, CoreStatus::connected, QStringLiteral("Home"), true, true},
        {"suspended", 5000, CoreStatus::connected, office, false, true},
        {"core disconnected", 5000, CoreStatus::disconnected, std::nullopt, false, true},
        {"core connecting", 5000, CoreStatus::connecting, std::nullopt, false, true},
        {"switched off", std::nullopt, CoreStatus::connected, std::nullopt, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A port and a bypass list chosen here must turn up in the record, which shows that they
        // are taken from these two settings.
        PatchClashConfig patch;
        patch.mixedPort = 7899;
        NetworkProps network;
        network.bypassDomain = {QStringLiteral("localhost")};
        rx::Container container({runTimeProvider.overrideWithState(row.runTime),
                                 coreStatusProvider.overrideWithState(row.status),
                                 currentSSIDProvider.overrideWithState(row.ssid),
                                 excludeSSIDsProvider.overrideWithState({office}),
                                 patchClashConfigProvider.overrideWithState(patch),
                                 networkSettingProvider.overrideWithState(network),
                                 selectedMapProvider.overrideWithState({})});
        // The true in second place is set by nothing in this test, so it rests on a default;
        // changing that default would break every row.
        EXPECT_EQ(container.read(proxyStateProvider),
                  (ProxyState{row.isStart, true, {QStringLiteral("localhost")}, 7899}));
        // The tray's start item follows the user's switch alone.
        EXPECT_EQ(container.read(trayStateProvider).isStart, row.trayIsStart);
    }
}

TEST(TrayStateTest, TheMenuRecordFromTheSettingsAndTheGroupsOfTheMode) {
    PatchClashConfig patch;
    patch.mode = Mode::global;
    patch.mixedPort = 7891;
    patch.tun.enable = true;
    AppSettingProps app;
    app.autoLaunch = true;
    app.locale = QStringLiteral("ja");
    app.showTrayTitle = false;
    // The hidden group is also the one named in the selection map, so the record must carry that
    // selection whatever happens to the group itself.
    Group hidden;
    hidden.name = QStringLiteral("Hidden");
    hidden.hidden = true;
    hidden.now = QStringLiteral("HK");
    const QMap<QString, QString> selected = {{QStringLiteral("Hidden"), QStringLiteral("HK")}};
    rx::Container container({patchClashConfigProvider.overrideWithState(patch),
                             appSettingProvider.overrideWithState(app),
                             groupsProvider.overrideWithState({hidden}),
                             selectedMapProvider.overrideWithState(selected),
                             systemBrightnessProvider.overrideWithState(Brightness::light)});
    // Fields not assigned below keep their defaults and are compared too. That includes isStart,
    // as no run time is given to the container.
    TrayState expected;
    expected.mode = Mode::global;
    expected.port = 7891;
    expected.autoLaunch = true;
    expected.systemProxy = true;
    expected.tunEnable = true;
    expected.locale = QStringLiteral("ja");
    expected.brightness = Brightness::light;
    // Calls the same function the record is expected to agree with, so this checks that the groups
    // are arranged for the global mode, not which groups that arrangement keeps.
    expected.groups = GroupsStateExt::forMode({hidden}, Mode::global).value;
    expected.selectedMap = selected;
    expected.showTrayTitle = false;
    EXPECT_EQ(container.read(trayStateProvider), expected);

    // A tick of the run time or a traffic sample does not rebuild the menu.
    test::Told told(container, trayStateProvider);
    // The one announcement counted below comes from this line: the run time goes from absent to 1
    // and isStart turns true. Going from 1 to 2 and adding a sample leave the record equal.
    container.read(runTimeProvider.notifier())->set(qint64{1});
    container.read(runTimeProvider.notifier())->set(qint64{2});
    container.read(trafficsProvider.notifier())->addTraffic(Traffic{1, 2});
    EXPECT_EQ(told.count(), 1);
}

TEST(ProxyStateTest, RunTimeTicksAndOtherSettingsAreNotAChange) {
    // Starting with a run time and a connected core makes isStart true from the outset, so the
    // tick to 2000 cannot switch it on.
    rx::Container container({runTimeProvider.overrideWithState(qint64{1000}),
                             coreStatusProvider.overrideWithState(CoreStatus::connected)});
    test::Told told(container, proxyStateProvider);
    container.read(runTimeProvider.notifier())->set(qint64{2000});
    // The route mode lives in the same settings object as values the proxy record does use, so the
    // object changes while the record stays equal and nobody is told.
    container.read(networkSettingProvider.notifier())->update([](NetworkProps n) {
        n.routeMode = RouteMode::bypassPrivate;
        return n;
    });
    EXPECT_EQ(told.count(), 0);
    container.read(coreStatusProvider.notifier())->set(CoreStatus::disconnected);
    EXPECT_EQ(told.count(), 1);
    EXPECT_FALSE(container.read(proxyStateProvider).isStart);
}

// The first field is true only when tun is on and a run time exists; the second follows the
// autoSetSystemDns setting.
TEST(AutoSetSystemDnsStateTest, TunCountsOnlyWhileSwitchedOn) {
    rx::Container container;
    const auto realTun = container.read(realTunEnableProvider.notifier());
    test::Told told(container, autoSetSystemDnsStateProvider);
    // Without a run time the pair stays {false, true}, so this is not announced. That is why the
    // count is still 1 after the run time appears and then ticks to 2.
    realTun->set(true);
    EXPECT_EQ(container.read(autoSetSystemDnsStateProvider), (VM2<bool, bool>{false, true}));
    container.read(runTimeProvider.notifier())->set(qint64{1});
    EXPECT_EQ(container.read(autoSetSystemDnsStateProvider), (VM2<bool, bool>{true, true}));
    container.read(runTimeProvider.notifier())->set(qint64{2});
    EXPECT_EQ(told.count(), 1);
    container.read(networkSettingProvider.notifier())->update([](NetworkProps n) {
        n.autoSetSystemDns = false;
        return n;
    });
    EXPECT_EQ(container.read(autoSetSystemDnsStateProvider), (VM2<bool, bool>{true, false}));
}

TEST(TrayTitleStateTest, TheNewestSampleOrAZeroOne) {
    // Starts with an empty sample list, so the first expectation covers the case where there is no
    // newest sample and zeros stand in.
    rx::Container container({trafficsProvider.overrideWithState(FixedList<Traffic>(30))});
    EXPECT_EQ(container.read(trayTitleStateProvider), (TrayTitleState{Traffic{0, 0}, true}));
    const auto traffics = container.read(trafficsProvider.notifier());
    traffics->addTraffic(Traffic{10, 20});
    traffics->addTraffic(Traffic{30, 40});
    EXPECT_EQ(container.read(trayTitleStateProvider), (TrayTitleState{Traffic{30, 40}, true}));
}

// Four records are watched in one container while run time and traffic move together, so a
// dependency added to the wrong record shows up as an extra announcement.
TEST(TrayTitleStateTest, ATickTellsOnlyTheTitleAndOnlyForANewSample) {
    rx::Container container({runTimeProvider.overrideWithState(qint64{1000}),
                             trafficsProvider.overrideWithState(FixedList<Traffic>(30))});
    test::Told title(container, trayTitleStateProvider);
    test::Told tray(container, trayStateProvider);
    test::Told proxy(container, proxyStateProvider);
    test::Told dns(container, autoSetSystemDnsStateProvider);
    const auto runTime = container.read(runTimeProvider.notifier());
    const auto traffics = container.read(trafficsProvider.notifier());
    const Traffic samples[] = {{10, 20}, {10, 20}, {30, 20}};
    qint64 ms = 1000;
    for (const Traffic& sample : samples) {
        // The run time moves on in each round, 2000, 3000, 4000, yet is never absent, so whatever
        // only asks whether it exists sees no change.
        runTime->set(ms += 1000);
        traffics->addTraffic(sample);
    }
    // From the zero sample to {10, 20} is the first change, the repeat is none, and {30, 20} is
    // the second, although only one of its two numbers differs.
    EXPECT_EQ(title.count(), 2) << "the repeated sample is no change";
    EXPECT_EQ(container.read(trayTitleStateProvider), (TrayTitleState{Traffic{30, 20}, true}));
    // Counts cannot be negative, so a sum of 0 means that none of the three was told.
    EXPECT_EQ(tray.count() + proxy.count() + dns.count(), 0);
    container.read(appSettingProvider.notifier())->update([](AppSettingProps s) {
        s.showTrayTitle = false;
        return s;
    });
    EXPECT_EQ(title.count(), 3);
    EXPECT_FALSE(container.read(trayTitleStateProvider).showTrayTitle);
}

// The three fields are the start-up flag, the request number and whether a detection card is on
// one of the two pages. Both pages begin without the card, so the third starts false.
TEST(CheckIpTest, ADetectionCardOnEitherPageCounts) {
    AppSettingProps noCard;
    noCard.dashboardWidgets = {DashboardWidget::networkSpeed};
    BeginnerHomeProps noModule;
    noModule.modules = {BeginnerHomeModule::dailyMode};
    rx::Container container({appSettingProvider.overrideWithState(noCard),
                             beginnerHomeProvider.overrideWithState(noModule)});
    EXPECT_EQ(container.read(checkIpProvider), (VM3<bool, qint64, bool>{false, 0, false}));
    container.read(initProvider.notifier())->set(true);
    container.read(checkIpNumProvider.notifier())->add();
    // Only this page gets the card here; the dashboard still has none, so the true below is due to
    // it alone.
    container.read(beginnerHomeProvider.notifier())->update([](BeginnerHomeProps b) {
        b.modules.append(BeginnerHomeModule::networkDetection);
        return b;
    });
    EXPECT_EQ(container.read(checkIpProvider), (VM3<bool, qint64, bool>{true, 1, true}));
    // Takes the card away again before the dashboard gets one. Without this step the last check
    // would pass on the first card and say nothing about the dashboard.
    container.read(beginnerHomeProvider.notifier())->set(noModule);
    container.read(appSettingProvider.notifier())->update([](AppSettingProps s) {
        s.dashboardWidgets.append(DashboardWidget::networkDetection);
        return s;
    });
    EXPECT_TRUE(container.read(checkIpProvider).c);
}

TEST(HotKeyActionTest, TheStoredBindingOrAnEmptyOneOfThatAction) {
    const HotKeyAction stored{HotAction::mode, 4, {KeyboardModifier::meta}};
    rx::Container container({hotKeyActionsProvider.overrideWithState({stored})});
    EXPECT_EQ(container.read(getHotKeyActionProvider(HotAction::mode)), stored);
    // No binding is stored for tun, so the result names the action asked for, with no key and no
    // modifiers, rather than borrowing the stored mode binding.
    const HotKeyAction none = container.read(getHotKeyActionProvider(HotAction::tun));
    EXPECT_EQ(none, (HotKeyAction{HotAction::tun, std::nullopt, {}}));
    // Asking again must give an equal record, so an unbound action does not look changed from one
    // read to the next.
    EXPECT_EQ(none, container.read(getHotKeyActionProvider(HotAction::tun)));
}

}  // namespace
