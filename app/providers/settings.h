#pragma once

// The persisted settings, one notifier per group of Config. Start-up seeds them from the
// stored Config (buildConfigOverrides); configProvider joins them back into one Config, which
// the settings manager saves after each change.

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "models/config.h"
#include "rx/notifier.h"

namespace ostrune {

class AppSetting : public rx::Notifier<AppSettingProps> {
public:
    AppSettingProps build() override { return {}; }
};

class WindowSetting : public rx::Notifier<WindowProps> {
public:
    WindowProps build() override { return {}; }
};

class VpnSetting : public rx::Notifier<VpnProps> {
public:
    VpnProps build() override { return {}; }
};

class NetworkSetting : public rx::Notifier<NetworkProps> {
public:
    NetworkProps build() override { return {}; }
};

// Without the seed no primary colour is chosen.
class ThemeSetting : public rx::Notifier<ThemeProps> {
public:
    ThemeProps build() override { return {}; }
};

class CurrentProfileId : public rx::Notifier<std::optional<qint64>> {
public:
    std::optional<qint64> build() override { return std::nullopt; }
};

// None while no WebDAV account is set up.
class DavSetting : public rx::Notifier<std::optional<DAVProps>> {
public:
    std::optional<DAVProps> build() override { return std::nullopt; }
};

class OverrideDns : public rx::Notifier<bool> {
public:
    bool build() override { return false; }
};

// Compared by identity: storing a rebuilt list counts as a change of this notifier.
class HotKeyActions : public rx::Notifier<QList<HotKeyAction>> {
public:
    QList<HotKeyAction> build() override { return {}; }
};

class ProxiesStyleSetting : public rx::Notifier<ProxiesStyleProps> {
public:
    ProxiesStyleProps build() override { return {}; }
};

// The core overrides (not to be confused with the record it holds).
class PatchClashConfigNotifier : public rx::Notifier<PatchClashConfig> {
public:
    PatchClashConfig build() override { return {}; }
};

class BeginnerHome : public rx::Notifier<BeginnerHomeProps> {
public:
    BeginnerHomeProps build() override { return {}; }
};

// Wi-Fi names on which the proxy pauses; compared by identity like the hotkeys.
class ExcludeSSIDs : public rx::Notifier<QList<QString>> {
public:
    QList<QString> build() override { return {}; }
};

// All thirteen live as long as the container: a rebuilt one would fall back to its start-up
// value and silently undo the user's change.
extern const rx::NotifierProvider<AppSetting> appSettingProvider;
extern const rx::NotifierProvider<WindowSetting> windowSettingProvider;
extern const rx::NotifierProvider<VpnSetting> vpnSettingProvider;
extern const rx::NotifierProvider<NetworkSetting> networkSettingProvider;
extern const rx::NotifierProvider<ThemeSetting> themeSettingProvider;
extern const rx::NotifierProvider<CurrentProfileId> currentProfileIdProvider;
extern const rx::NotifierProvider<DavSetting> davSettingProvider;
extern const rx::NotifierProvider<OverrideDns> overrideDnsProvider;
extern const rx::NotifierProvider<HotKeyActions> hotKeyActionsProvider;
extern const rx::NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider;
extern const rx::NotifierProvider<PatchClashConfigNotifier> patchClashConfigProvider;
extern const rx::NotifierProvider<BeginnerHome> beginnerHomeProvider;
extern const rx::NotifierProvider<ExcludeSSIDs> excludeSSIDsProvider;

// The Config of the thirteen current values; a change of any gives a new one, announced only
// when it differs by value.
extern const rx::Provider<Config> configProvider;

// The thirteen start values from the stored Config, in the order of the groups above.
std::vector<rx::Override> buildConfigOverrides(const Config& config);

}  // namespace ostrune
