#pragma once

// The closed vocabularies of the app. The order of every list is binding: a few operations
// branch on positions, although positions are never stored or sent. Wire texts are the names
// unless OSTRUNE_ENUM_WIRE says otherwise. Operations and constant data: "enum/enum_ext.h".

#include <array>
#include <string_view>

#include "enum/enum_info.h"

namespace ostrune {

// ---- Core channel and rules ----

// Method of a request to the core and of its reply.
OSTRUNE_ENUM(ActionMethod, message, initClash, getIsInit, forceGc, shutdown, validateConfig,
             updateConfig, getConfig, getProxies, changeProxy, getTraffic, getTotalTraffic,
             resetTraffic, asyncTestDelay, getConnections, closeConnections, resetConnections,
             closeConnection, getExternalProviders, getExternalProvider, updateGeoData,
             updateExternalProvider, sideLoadExternalProvider, startLog, stopLog, startListener,
             stopListener, getCountryCode, getMemory, crash, setupConfig, deleteFile, setState,
             startTun, stopTun, getRunTime, updateDns, getAndroidVpnOptions, getCurrentProfileName);

// Kind of event that the core pushes.
OSTRUNE_ENUM(CoreEventType, log, delay, request, loaded, crash);

// Outcome of a core reply: the reply's "code" is the JSON number 0 or -1.
OSTRUNE_ENUM(ResultType, success, error);
template <>
struct EnumWire<ResultType> {
    static constexpr long long numbers[] = {0, -1};
};

// State of the channel to the core (not stored).
OSTRUNE_ENUM(CoreStatus, connecting, connected, disconnected);

// Outcome of asking for administrator rights to install the privileged core (not stored).
OSTRUNE_ENUM(AuthorizeCode, none, success, error);

// Type of a routing rule. JSON and the database keep the name; the core's rule text uses
// value(RuleAction), the name with "-" for "_".
OSTRUNE_ENUM(RuleAction, DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_WILDCARD, DOMAIN_REGEX,
             GEOSITE, IP_CIDR, IP_CIDR6, IP_SUFFIX, IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN,
             SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT, IN_PORT, IN_TYPE, IN_USER, IN_NAME,
             PROCESS_PATH, PROCESS_PATH_WILDCARD, PROCESS_PATH_REGEX, PROCESS_NAME,
             PROCESS_NAME_WILDCARD, PROCESS_NAME_REGEX, UID, NETWORK, DSCP, RULE_SET, AND, OR, NOT,
             SUB_RULE, MATCH);

// The built-in targets that every rule may name besides proxies and groups.
OSTRUNE_ENUM(RuleTarget, DIRECT, REJECT);

// Link of a rule to a profile: added in front of its rules, a global rule switched off for it,
// or a rule of its custom overwrite.
OSTRUNE_ENUM(RuleScene, added, disabled, custom);

// Type of a proxy group; the wire text is the core's spelling, value(GroupType).
OSTRUNE_ENUM(GroupType, Selector, URLTest, Fallback, LoadBalance, Relay);
OSTRUNE_ENUM_WIRE(GroupType, "select", "url-test", "fallback", "load-balance", "relay");

// The core's built-in group of global mode (not stored).
OSTRUNE_ENUM(GroupName, GLOBAL);

// Outbound mode of the core; the name is also the key of its shown text.
OSTRUNE_ENUM(Mode, rule, global, direct);

// Level of the core's log and of the app's own log lines.
OSTRUNE_ENUM(LogLevel, debug, info, warning, error, silent);

// Whether the core looks up the process of each connection; unlisted texts read as always.
OSTRUNE_ENUM(FindProcessMode, always, off);
OSTRUNE_ENUM_UNLISTED(FindProcessMode, always);

// How the core loads its geo databases.
OSTRUNE_ENUM(GeodataLoader, standard, memconservative);

// Whether the core's control API listens, and where; the wire text is value(...).
OSTRUNE_ENUM(ExternalControllerStatus, close, open);
OSTRUNE_ENUM_WIRE(ExternalControllerStatus, "", "127.0.0.1:9090");

// Network stack of the TUN device.
OSTRUNE_ENUM(TunStack, gvisor, system, mixed);

// The core's DNS mode.
OSTRUNE_ENUM(DnsMode, normal, fakeIp, redirHost, hosts);
OSTRUNE_ENUM_WIRE(DnsMode, "normal", "fake-ip", "redir-host", "hosts");

// Which routes the TUN device takes.
OSTRUNE_ENUM(RouteMode, bypassPrivate, config);

// ---- Settings and interface ----

// How a profile is changed before it reaches the core.
OSTRUNE_ENUM(OverwriteType, standard, script, custom);

// Kind of profile, derived from its URL (not stored).
OSTRUNE_ENUM(ProfileType, file, url);

// How a restore treats the existing data: merge or replace.
OSTRUNE_ENUM(RestoreStrategy, compatible, override);

// What a restore takes from the archive (not stored).
OSTRUNE_ENUM(RestoreOption, all, onlyProfiles);

// A card of the dashboard; grid items and platforms in "enum/enum_ext.h".
OSTRUNE_ENUM(DashboardWidget, networkSpeed, outboundModeV2, outboundMode, trafficUsage,
             networkDetection, tunButton, vpnButton, systemProxyButton, intranetIp, memoryInfo);

// Platforms that dashboard cards are offered on (not stored).
OSTRUNE_ENUM(SupportPlatform, Windows, MacOS, Linux, Android);

// What a global hotkey does.
OSTRUNE_ENUM(HotAction, start, view, mode, proxy, tun);

// A modifier of a hotkey binding; its physical keys in "enum/enum_ext.h".
OSTRUNE_ENUM(KeyboardModifier, alt, capsLock, control, fn, meta, shift);

// Layout of the proxies page; the name is also the key of its shown text.
OSTRUNE_ENUM(ProxiesType, tab, list);

// Order of the nodes of a group on the proxies page.
OSTRUNE_ENUM(ProxiesSortType, none, delay, name);

// Spacing of the proxies page.
OSTRUNE_ENUM(ProxiesLayout, loose, standard, tight);

// Size of a node card on the proxies page; the name is also the key of its shown text.
OSTRUNE_ENUM(ProxyCardType, expand, shrink, min);

// How group icons are shown.
OSTRUNE_ENUM(ProxiesIconStyle, none, standard, icon);

// Per-application access control of other platforms, kept in the stored settings.
OSTRUNE_ENUM(AccessControlMode, acceptSelected, rejectSelected);

// Sort order of that access-control list.
OSTRUNE_ENUM(AccessSortType, none, name, time);

// The pages of the navigation shell; the name is also the key of the page's title.
OSTRUNE_ENUM(PageLabel, home, dashboard, recommendations, proxies, profiles, tools, logs, requests,
             resources, connections);

// Where a navigation entry is shown.
OSTRUNE_ENUM(NavigationItemMode, mobile, desktop, more);

// Layout class of the window, from its width.
OSTRUNE_ENUM(ViewMode, mobile, laptop, desktop);

// Place of an item in a visually grouped list; decides the shape of its corners.
OSTRUNE_ENUM(ItemPosition, start, middle, end, startAndEnd);

// Style of a card of the shared components.
OSTRUNE_ENUM(CommonCardType, plain, filled);

// The surface secondary content is shown on; content outside any sheet counts as a page.
OSTRUNE_ENUM(SheetType, page, bottomSheet, sideSheet);

// Style of a chip of the shared components. "delete" is a C++ keyword, so the value is
// `delete_` and the table is written out.
enum class ChipType { action, delete_ };
template <>
struct EnumInfo<ChipType> {
    static constexpr std::string_view typeName = "ChipType";
    static constexpr std::array<std::string_view, 2> names = {"action", "delete"};
};

// Unit of a shown byte count, in steps of 1024.
OSTRUNE_ENUM(TrafficUnit, B, KB, MB, GB, TB);

// Language of the code editor's highlighting.
OSTRUNE_ENUM(Language, yaml, javaScript, json);

// Keys of the tagged throttle and debounce timers.
OSTRUNE_ENUM(FunctionTag, updateConfig, updateStatus, updateGroups, applyProfile, savePreferences,
             changeProxy, checkIp, handleWill, updateDelay, autoLaunch, renderPause, logs, requests,
             loadedProvider, suspend);

// Keys of the busy flags of the application state.
OSTRUNE_ENUM(LoadingTag, profiles, backup_restore, proxies, batteryOptimization);

// Key of a search query of the application state.
OSTRUNE_ENUM(QueryTag, proxies);

// The location permission that reading the Wi-Fi name needs (not stored).
OSTRUNE_ENUM(WifiSsidPermission, granted, denied, permanentlyDenied);

// Kind of a network connection the machine has; none when it has no other (not stored).
OSTRUNE_ENUM(ConnectivityKind, wifi, ethernet, vpn, none);

// What set off a probe of the smart proxy engine; stored by name with each probe record.
OSTRUNE_ENUM(SmartProxyProbeEventType, manualTest, applyModeProbe, startupProbe, backgroundProbe,
             connectivityChanged, switchEvent);

}  // namespace ostrune
