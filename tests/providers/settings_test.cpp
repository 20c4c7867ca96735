// The settings notifiers: start values from the stored Config, the joined Config, and that a
// changed setting survives while nothing watches it.
#include "providers/settings.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "providers/runtime.h"
#include "providers_test_support.h"

using namespace ostrune;

namespace {

// A stored Config whose every group differs from its default.
Config storedConfig() {
    // The values have to differ from the defaults: a seed that was forgotten, or joined into the
    // wrong field, would otherwise compare equal and go unnoticed.
    Config config;
    config.currentProfileId = 42;
    config.overrideDns = true;
    config.hotKeyActions = {HotKeyAction{HotAction::mode, 4, {KeyboardModifier::alt}}};
    config.appSettingProps.locale = QStringLiteral("ja");
    config.davProps = DAVProps{"https://dav.example/", "me", "", "mine.zip"};
    config.networkProps.systemProxy = false;
    config.vpnProps.enable = true;
    // The lifetime test sets this group and several others to values that differ from these. If a
    // stored value is changed to match its target there, that row can no longer tell a kept change
    // from a new start out of the seed.
    config.themeProps.pureBlack = true;
    config.proxiesStyleProps.type = ProxiesType::list;
    config.windowProps.width = 1024;
    config.patchClashConfig.mixedPort = 7899;
    config.beginnerHomeProps.onboardingDismissed = true;
    config.excludeSSIDs = {QStringLiteral("Home")};
    return config;
}

// The check goes both ways: the stored Config is split into one seed for each setting, and
// configProvider has to put the same Config together again from the notifiers.
TEST(SettingsSeedTest, EachNotifierStartsFromItsGroup) {
    const Config stored = storedConfig();
    QStringList order;
    for (const rx::Override& o : buildConfigOverrides(stored))
        order << o.entry().key.id->name;
    // The order of the overrides is part of the expectation, so a new setting has to be entered
    // here at the place where buildConfigOverrides puts it.
    EXPECT_EQ(
        order,
        QStringList({"appSettingProvider", "windowSettingProvider", "vpnSettingProvider",
                     "networkSettingProvider", "themeSettingProvider", "currentProfileIdProvider",
                     "davSettingProvider", "overrideDnsProvider", "hotKeyActionsProvider",
                     "proxiesStyleSettingProvider", "patchClashConfigProvider",
                     "beginnerHomeProvider", "excludeSSIDsProvider"}));

    rx::Container seeded(buildConfigOverrides(stored));
    EXPECT_EQ(seeded.read(currentProfileIdProvider), 42);
    EXPECT_EQ(seeded.read(davSettingProvider), stored.davProps);
    EXPECT_EQ(seeded.read(patchClashConfigProvider).mixedPort, 7899);
    EXPECT_EQ(seeded.read(excludeSSIDsProvider), stored.excludeSSIDs);
    // Joined back, every group lands in its own field.
    EXPECT_EQ(seeded.read(configProvider), stored);

    // Both fields are optional. Their absence has to pass through seed and join as absence and
    // must not be replaced by a default record.
    Config none = stored;
    none.currentProfileId.reset();
    none.davProps.reset();
    rx::Container withoutIds(buildConfigOverrides(none));
    EXPECT_FALSE(withoutIds.read(currentProfileIdProvider).has_value());
    EXPECT_FALSE(withoutIds.read(davSettingProvider).has_value());
    EXPECT_EQ(withoutIds.read(configProvider), none);

    // Without the seed: default records, and no primary colour chosen.
    rx::Container bare;
    // The unseeded theme notifier starts from a plain ThemeProps, so the theme that Config itself
    // starts with is replaced by one before the two are compared.
    Config defaults;
    defaults.themeProps = ThemeProps{};
    EXPECT_EQ(bare.read(configProvider), defaults);
    EXPECT_FALSE(bare.read(themeSettingProvider).primaryColor.has_value());
}

// Each setting (and the real TUN flag) is changed, left without watcher or listener past the
// end of the event-loop turn, and read again.
TEST(SettingsLifetimeTest, AChangeOutlivesItsWatchers) {
    // change writes the setting through its notifier, and kept reads it again after the turn has
    // ended. Neither of them leaves a listener behind, which is the condition under test.
    struct Row {
        const char* name;
        std::function<void(rx::Container&)> change;
        std::function<bool(rx::Container&)> kept;
    };
    // All rows run one after the other on the same container, which works because each of them
    // touches a provider of its own.
    const std::vector<Row> rows = {
        {"appSetting",
         [](rx::Container& c) {
             // update() hands the function the current record and stores what it returns, so the
             // other fields of the group keep their stored values.
             c.read(appSettingProvider.notifier())->update([](AppSettingProps p) {
                 p.autoRun = true;
                 return p;
             });
         },
         [](rx::Container& c) { return c.read(appSettingProvider).autoRun; }},
        {"windowSetting",
         [](rx::Container& c) {
             // The stored width is 1024, so reading 1 later proves that the notifier was not built
             // again from its seed.
             c.read(windowSettingProvider.notifier())
                 ->set(WindowProps{1, 2, std::nullopt, std::nullopt});
         },
         [](rx::Container& c) { return c.read(windowSettingProvider).width == 1; }},
        {"vpnSetting",
         [](rx::Container& c) {
             VpnProps p;
             // The stored Config has this switched on; off is therefore the value that would be
             // lost if the notifier were dropped.
             p.enable = false;
             c.read(vpnSettingProvider.notifier())->set(p);
         },
         [](rx::Container& c) { return !c.read(vpnSettingProvider).enable; }},
        {"networkSetting",
         [](rx::Container& c) {
             c.read(networkSettingProvider.notifier())->update([](NetworkProps p) {
                 p.systemProxy = true;
                 return p;
             });
         },
         [](rx::Container& c) { return c.read(networkSettingProvider).systemProxy; }},
        {"themeSetting",
         [](rx::Container& c) { c.read(themeSettingProvider.notifier())->set(ThemeProps{}); },
         [](rx::Container& c) { return !c.read(themeSettingProvider).pureBlack; }},
        {"currentProfileId",
         [](rx::Container& c) { c.read(currentProfileIdProvider.notifier())->set(7); },
         [](rx::Container& c) { return c.read(currentProfileIdProvider) == 7; }},
        {"davSetting",
         [](rx::Container& c) { c.read(davSettingProvider.notifier())->set(std::nullopt); },
         [](rx::Container& c) { return !c.read(davSettingProvider).has_value(); }},
        {"overrideDns",
         [](rx::Container& c) { c.read(overrideDnsProvider.notifier())->set(false); },
         [](rx::Container& c) { return !c.read(overrideDnsProvider); }},
        {"hotKeyActions",
         [](rx::Container& c) { c.read(hotKeyActionsProvider.notifier())->set({}); },
         [](rx::Container& c) { return c.read(hotKeyActionsProvider).isEmpty(); }},
        {"proxiesStyleSetting",
         [](rx::Container& c) {
             c.read(proxiesStyleSettingProvider.notifier())->set(ProxiesStyleProps{});
         },
         [](rx::Container& c) {
             // The stored type is list, so tab can only come from the default record set in the
             // change.
             return c.read(proxiesStyleSettingProvider).type == ProxiesType::tab;
         }},
        {"patchClashConfig",
         [](rx::Container& c) {
             c.read(patchClashConfigProvider.notifier())->update([](PatchClashConfig p) {
                 p.mixedPort = 1080;
                 return p;
             });
         },
         [](rx::Container& c) { return c.read(patchClashConfigProvider).mixedPort == 1080; }},
        {"beginnerHome",
         [](rx::Container& c) {
             c.read(beginnerHomeProvider.notifier())->set(BeginnerHomeProps{});
         },
         [](rx::Container& c) { return !c.read(beginnerHomeProvider).onboardingDismissed; }},
        {"excludeSSIDs",
         [](rx::Container& c) { c.read(excludeSSIDsProvider.notifier())->set({"Office"}); },
         [](rx::Container& c) { return c.read(excludeSSIDsProvider) == QList<QString>{"Office"}; }},
        {"realTunEnable",
         [](rx::Container& c) { c.read(realTunEnableProvider.notifier())->set(true); },
         [](rx::Container& c) { return c.read(realTunEnableProvider); }},
    };
    // Both sets of overrides are needed: the real TUN flag belongs to the runtime state, all other
    // rows to the Config.
    std::vector<rx::Override> overrides =
        buildAppStateOverrides(AppState::startUp(14, Brightness::dark));
    for (auto& o : buildConfigOverrides(storedConfig()))
        overrides.push_back(std::move(o));
    rx::Container container(std::move(overrides));
    for (const Row& row : rows) {
        row.change(container);
        // Without ending the turn the test would prove nothing, since an unwatched provider is
        // dropped only then. One that was dropped would start again from its seed, and kept would
        // return false.
        test::endOfTurn();
        EXPECT_TRUE(row.kept(container)) << row.name;
    }
}

TEST(ConfigProviderTest, OneChangedGroupGivesANewConfigAnEqualListDoesNot) {
    rx::Container container(buildConfigOverrides(storedConfig()));
    // The listener is not fired on attaching, so this collects only the Configs announced after a
    // change.
    std::vector<Config> configs;
    auto sub = container.listen(configProvider, [&](const Config& c) { configs.push_back(c); });
    test::Told hotKeysTold(container, hotKeyActionsProvider);

    container.read(networkSettingProvider.notifier())->update([](NetworkProps p) {
        p.autoSetSystemDns = false;
        return p;
    });
    // One changed group has to lead to exactly one new Config. ASSERT also guards the access to
    // the first element below.
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_FALSE(configs[0].networkProps.autoSetSystemDns);
    // A group that was not touched still carries its stored value in the new Config.
    EXPECT_EQ(configs[0].patchClashConfig.mixedPort, 7899);

    // Re-storing the hotkeys with equal content: the notifier tells its listeners, the joined
    // Config stays equal and announces nothing (so nothing is saved).
    const QList<HotKeyAction> same = container.read(hotKeyActionsProvider);
    // Building the list from iterators gives it storage of its own, so it is equal in content but
    // not the same list. The notifier announces it, and comparing by value in the joined Config
    // stops it there.
    container.read(hotKeyActionsProvider.notifier())
        ->set(QList<HotKeyAction>(same.begin(), same.end()));
    EXPECT_EQ(hotKeysTold.count(), 1);
    EXPECT_EQ(configs.size(), 1u);
}

}  // namespace
