/*
 * Splits one Config into a notifier per field and joins it again. buildConfigOverrides turns a
 * record into the notifiers' start values, and joinSettings, run by configProvider, reads them all
 * back into a new record. The two field lists must stay in step: a group missing from the
 * overrides starts at its build() default, and one missing from the join reaches the joined Config
 * as a default, whatever the user chose.
 */
#include "providers/settings.h"

namespace ostrune {

namespace {

// Field by field in the record's order.
Config joinSettings(rx::Ref& ref) {
    // Starts from the record's own defaults, so a new Config field has to be assigned below or its
    // current value does not reach the result.
    Config config;
    // watch, unlike a one-time read, makes the join depend on the notifier: when the VPN settings
    // alone change, the whole function runs again and picks up the other twelve values as they
    // stand.
    config.currentProfileId = ref.watch(currentProfileIdProvider);
    config.overrideDns = ref.watch(overrideDnsProvider);
    config.hotKeyActions = ref.watch(hotKeyActionsProvider);
    config.appSettingProps = ref.watch(appSettingProvider);
    config.davProps = ref.watch(davSettingProvider);
    config.networkProps = ref.watch(networkSettingProvider);
    config.vpnProps = ref.watch(vpnSettingProvider);
    config.themeProps = ref.watch(themeSettingProvider);
    config.proxiesStyleProps = ref.watch(proxiesStyleSettingProvider);
    config.windowProps = ref.watch(windowSettingProvider);
    config.patchClashConfig = ref.watch(patchClashConfigProvider);
    config.beginnerHomeProps = ref.watch(beginnerHomeProvider);
    config.excludeSSIDs = ref.watch(excludeSSIDsProvider);
    return config;
}

}  // namespace

const rx::NotifierProvider<AppSetting> appSettingProvider{"appSettingProvider", {rx::keepAlive}};
const rx::NotifierProvider<WindowSetting> windowSettingProvider{"windowSettingProvider",
                                                                {rx::keepAlive}};
const rx::NotifierProvider<VpnSetting> vpnSettingProvider{"vpnSettingProvider", {rx::keepAlive}};
const rx::NotifierProvider<NetworkSetting> networkSettingProvider{"networkSettingProvider",
                                                                  {rx::keepAlive}};
const rx::NotifierProvider<ThemeSetting> themeSettingProvider{"themeSettingProvider",
                                                              {rx::keepAlive}};
const rx::NotifierProvider<CurrentProfileId> currentProfileIdProvider{"currentProfileIdProvider",
                                                                      {rx::keepAlive}};
const rx::NotifierProvider<DavSetting> davSettingProvider{"davSettingProvider", {rx::keepAlive}};
const rx::NotifierProvider<OverrideDns> overrideDnsProvider{"overrideDnsProvider", {rx::keepAlive}};
const rx::NotifierProvider<HotKeyActions> hotKeyActionsProvider{"hotKeyActionsProvider",
                                                                {rx::keepAlive}};
const rx::NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider{
    "proxiesStyleSettingProvider", {rx::keepAlive}};
const rx::NotifierProvider<PatchClashConfigNotifier> patchClashConfigProvider{
    "patchClashConfigProvider", {rx::keepAlive}};
const rx::NotifierProvider<BeginnerHome> beginnerHomeProvider{"beginnerHomeProvider",
                                                              {rx::keepAlive}};
const rx::NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider{"excludeSSIDsProvider",
                                                              {rx::keepAlive}};

// Not marked keepAlive, unlike the notifiers above: they hold the state, and this value can be
// joined from them again at any time.
const rx::Provider<Config> configProvider{"configProvider", joinSettings};

std::vector<rx::Override> buildConfigOverrides(const Config& config) {
    // Each entry takes the same field that joinSettings fills from that provider, so a record that
    // goes through both without a change comes back with the same settings. The entries name their
    // provider, so their order carries no meaning.
    return {
        appSettingProvider.overrideWithState(config.appSettingProps),
        windowSettingProvider.overrideWithState(config.windowProps),
        vpnSettingProvider.overrideWithState(config.vpnProps),
        networkSettingProvider.overrideWithState(config.networkProps),
        themeSettingProvider.overrideWithState(config.themeProps),
        currentProfileIdProvider.overrideWithState(config.currentProfileId),
        davSettingProvider.overrideWithState(config.davProps),
        overrideDnsProvider.overrideWithState(config.overrideDns),
        hotKeyActionsProvider.overrideWithState(config.hotKeyActions),
        proxiesStyleSettingProvider.overrideWithState(config.proxiesStyleProps),
        patchClashConfigProvider.overrideWithState(config.patchClashConfig),
        beginnerHomeProvider.overrideWithState(config.beginnerHomeProps),
        excludeSSIDsProvider.overrideWithState(config.excludeSSIDs),
    };
}

}  // namespace ostrune
