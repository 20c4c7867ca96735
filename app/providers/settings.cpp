#include "providers/settings.h"

#include <memory>

namespace ostrune {

namespace {

// Field by field in the record's order.
Config joinSettings(rx::Ref& ref) {
    Config config;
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

const rx::Provider<Config> configProvider{"configProvider", joinSettings};

std::vector<rx::Override> buildConfigOverrides(const Config& config) {
    const auto seed = std::make_shared<const Config>(config);
    const auto from = [&seed](const auto& provider, auto field) {
        return provider.overrideWithBuild([seed, field](rx::Ref&) { return (*seed).*field; });
    };
    return {
        from(appSettingProvider, &Config::appSettingProps),
        from(windowSettingProvider, &Config::windowProps),
        from(vpnSettingProvider, &Config::vpnProps),
        from(networkSettingProvider, &Config::networkProps),
        from(themeSettingProvider, &Config::themeProps),
        from(currentProfileIdProvider, &Config::currentProfileId),
        from(davSettingProvider, &Config::davProps),
        from(overrideDnsProvider, &Config::overrideDns),
        from(hotKeyActionsProvider, &Config::hotKeyActions),
        from(proxiesStyleSettingProvider, &Config::proxiesStyleProps),
        from(patchClashConfigProvider, &Config::patchClashConfig),
        from(beginnerHomeProvider, &Config::beginnerHomeProps),
        from(excludeSSIDsProvider, &Config::excludeSSIDs),
    };
}

}  // namespace ostrune
