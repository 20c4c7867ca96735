#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "models/app_setting_props.h"
#include "models/beginner_home_props.h"
#include "models/dav_props.h"
#include "models/hot_key_action.h"
#include "models/network_props.h"
#include "models/patch_clash_config.h"
#include "models/proxies_style_props.h"
#include "models/record.h"
#include "models/theme_props.h"
#include "models/vpn_props.h"
#include "models/window_props.h"

namespace ostrune {

// The whole of the persisted settings, stored as one JSON text. The groups with a tolerant reader
// (app settings, theme, beginner home, and the TUN, DNS and geo-data sections of the overrides)
// fall back to their defaults when damaged; damage anywhere else fails the whole read.
struct Config {
    // None when no profile is chosen.
    std::optional<qint64> currentProfileId;
    // The DNS section of the overrides replaces the profile's own.
    bool overrideDns = false;
    // At most one per HotAction.
    QList<HotKeyAction> hotKeyActions;
    AppSettingProps appSettingProps;
    // None when no WebDAV account is set up.
    std::optional<DAVProps> davProps;
    NetworkProps networkProps;
    VpnProps vpnProps;
    ThemeProps themeProps = ThemeProps::fallback();
    ProxiesStyleProps proxiesStyleProps;
    WindowProps windowProps;
    PatchClashConfig patchClashConfig;
    BeginnerHomeProps beginnerHomeProps;
    // Wi-Fi names on which the proxy counts as paused.
    QList<QString> excludeSSIDs;

    bool operator==(const Config&) const = default;
    OSTRUNE_RECORD(Config);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(currentProfileId),
            OSTRUNE_FIELD(overrideDns),
            OSTRUNE_FIELD(hotKeyActions),
            OSTRUNE_FIELD(appSettingProps).codec<TolerantSection<&AppSettingProps::safeFromJson>>(),
            OSTRUNE_FIELD(davProps),
            OSTRUNE_FIELD(networkProps),
            OSTRUNE_FIELD(vpnProps),
            OSTRUNE_FIELD(themeProps).codec<TolerantSection<&ThemeProps::safeFromJson>>(),
            OSTRUNE_FIELD(proxiesStyleProps),
            OSTRUNE_FIELD(windowProps),
            OSTRUNE_FIELD(patchClashConfig),
            OSTRUNE_FIELD(beginnerHomeProps)
                .codec<TolerantSection<&BeginnerHomeProps::safeFromJson>>(),
            OSTRUNE_FIELD(excludeSSIDs),
        };
    }
    // Every field in order; the WebDAV password is never part of it.
    Json toJson() const;
    // Throws JsonReadError on the first damage outside the tolerant groups; never partial.
    static Config fromJson(const Json& json);
    // The default settings for null, else fromJson.
    static Config realFromJson(const Json& json);
};

}  // namespace ostrune
