/*
 * Condenses settings, run time, core status, traffic and groups into small records returned by
 * value. Each provider body watches its sources, mostly through a selection of the fields it
 * needs, so that a change elsewhere in a large settings object leaves the selected value equal.
 * Nothing here stores state or acts on it; the record is the whole result. Two records have an
 * isStart: the proxy's also depends on suspension and the core status, the tray's does not.
 */
#include "providers/manager_inputs.h"

#include "common/collection_ext.h"
#include "models/beginner_home_props.h"
#include "providers/derived.h"
#include "providers/profile_state.h"
#include "providers/proxies_view.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// The per-second ticks of the run time reach these values only as "set" or "not set": one
// selection, shared, is all a tick evaluates.
bool watchRunTimeIsSet(rx::Ref& ref) {
    return ref.watch(isStartProvider);
}

}  // namespace

const rx::Provider<ProxyState> proxyStateProvider{
    "proxyStateProvider", [](rx::Ref& ref) {
        // Suspension and run time are read unconditionally, the core status behind them: && stops
        // at the first false, so while suspended or without a run time the core status is not
        // watched and its changes recompute nothing.
        const bool suspended = ref.watch(suspendProvider);
        const bool runTimeSet = watchRunTimeIsSet(ref);
        const auto network = ref.watch(networkSettingProvider.select([](const NetworkProps& n) {
            return VM2<bool, QList<QString>>{n.systemProxy, n.bypassDomain};
        }));
        const qint64 port = ref.watch(
            patchClashConfigProvider.select([](const PatchClashConfig& c) { return c.mixedPort; }));
        // The core status matters only while the proxy could count as started.
        const bool isStart =
            !suspended && runTimeSet && ref.watch(coreStatusProvider) == CoreStatus::connected;
        return ProxyState{isStart, network.a, network.b, port};
    }};

const rx::Provider<TrayState> trayStateProvider{
    "trayStateProvider", [](rx::Ref& ref) {
        const bool runTimeSet = watchRunTimeIsSet(ref);
        const bool systemProxy = ref.watch(
            networkSettingProvider.select([](const NetworkProps& n) { return n.systemProxy; }));
        // The letters are positions: mode is a, the port b and the TUN switch c. A reordering here
        // must be repeated in the assignments below, because two swapped fields of convertible
        // types would still compile.
        const auto core = ref.watch(patchClashConfigProvider.select([](const PatchClashConfig& c) {
            return VM3<Mode, qint64, bool>{c.mode, c.mixedPort, c.tun.enable};
        }));
        const auto app = ref.watch(appSettingProvider.select([](const AppSettingProps& s) {
            return VM3<bool, std::optional<QString>, bool>{s.autoLaunch, s.locale, s.showTrayTitle};
        }));
        TrayState state;
        state.mode = core.a;
        state.port = core.b;
        state.autoLaunch = app.a;
        state.systemProxy = systemProxy;
        state.tunEnable = core.c;
        // The user's switch alone: the tray's start item follows it.
        state.isStart = runTimeSet;
        state.locale = app.b;
        state.brightness = ref.watch(systemBrightnessProvider);
        // In direct mode this is the default, empty state, since the groups provider returns
        // before it looks at the groups.
        state.groups = ref.watch(currentGroupsStateProvider).value;
        state.selectedMap = ref.watch(selectedMapProvider);
        state.showTrayTitle = app.c;
        return state;
    }};

const rx::Provider<TrayTitleState> trayTitleStateProvider{
    "trayTitleStateProvider", [](rx::Ref& ref) {
        const bool showTrayTitle = ref.watch(
            appSettingProvider.select([](const AppSettingProps& s) { return s.showTrayTitle; }));
        // With three samples the index is 2. The empty list is tested first because size() - 1
        // would be -1 there.
        const Traffic traffic =
            ref.watch(trafficsProvider.select([](const FixedList<Traffic>& traffics) {
                // The last sample read in place: a copy of the list per sample is not needed.
                return traffics.isEmpty() ? Traffic{} : traffics[traffics.size() - 1];
            }));
        return TrayTitleState{traffic, showTrayTitle};
    }};

const rx::Provider<VM2<bool, bool>> autoSetSystemDnsStateProvider{
    "autoSetSystemDnsStateProvider", [](rx::Ref& ref) {
        const bool runTimeSet = watchRunTimeIsSet(ref);
        // Always watched: the flag lives only while something watches it.
        const bool realTun = ref.watch(realTunEnableProvider);
        const bool autoSetSystemDns = ref.watch(networkSettingProvider.select(
            [](const NetworkProps& n) { return n.autoSetSystemDns; }));
        // Both operands are already watched above, so the short circuit of && drops no
        // subscription.
        return VM2<bool, bool>{runTimeSet && realTun, autoSetSystemDns};
    }};

const rx::Provider<VM3<bool, qint64, bool>> checkIpProvider{
    "checkIpProvider", [](rx::Ref& ref) {
        const bool init = ref.watch(initProvider);
        const qint64 checkIpNum = ref.watch(checkIpNumProvider);
        // Reduced to one bool inside the selection: adding an unrelated dashboard widget leaves it
        // unchanged.
        const bool detectionShown = ref.watch(configProvider.select([](const Config& config) {
            return config.appSettingProps.dashboardWidgets.contains(
                       DashboardWidget::networkDetection) ||
                   config.beginnerHomeProps.modules.contains(BeginnerHomeModule::networkDetection);
        }));
        // The counter is passed on as it is, so a step from (true, 4, true) to (true, 5, true) is
        // a difference although both flags stand still.
        return VM3<bool, qint64, bool>{init, checkIpNum, detectionShown};
    }};

const rx::ProviderFamily<HotAction, HotKeyAction> getHotKeyActionProvider{
    "getHotKeyActionProvider", [](rx::Ref& ref, const HotAction& action) {
        // The action is captured by value because the selection is evaluated again on later
        // changes of the list, after this body has returned.
        return ref.watch(hotKeyActionsProvider.select([action](const QList<HotKeyAction>& list) {
            for (const HotKeyAction& binding : list) {
                // The first match wins should the list hold an action twice.
                if (binding.action == action)
                    return binding;
            }
            return HotKeyAction{action, std::nullopt, {}};
        }));
    }};

}  // namespace ostrune
