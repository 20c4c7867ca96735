/*
 * Runs the location check as a detached coroutine and the battery part synchronously. Results go
 * into providers of the global container, which is fetched again after each wait instead of being
 * held across it. One flag keeps overlapping checks from asking the user twice.
 */
#include "manager/permissions.h"

#include "actions/global_state.h"
#include "common/async.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "platform/wifi_ssid_manager.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"

namespace ostrune {

void Permissions::check() {
    detach(checkLocationPermissions(), QStringLiteral("checkLocationPermissions"));
    // The battery part runs on the caller's stack, so a throw is logged here instead of reaching
    // start-up or the lifecycle handler.
    try {
        checkBatteryOptimization();
    } catch (...) {
        commonPrint().log(
            QStringLiteral("checkBatteryOptimization: ") + errorText(std::current_exception()),
            LogLevel::warning);
    }
}

void Permissions::checkBatteryOptimization() {
    rx::Container& c = globalState().container();
    c.read(batteryOptimizationDisableProvider.notifier())->set(false);
    c.read(loadingProvider(LoadingTag::batteryOptimization).notifier())->stop();
}

QCoro::Task<> Permissions::checkLocationPermissions() {
    auto checking = wifiSsidManager().checkPermission();
    const WifiSsidPermission found = co_await std::move(checking);
    {
        // Read after the wait: the container is the one in place now.
        rx::Container& c = globalState().container();
        // With permanentlyDenied stored, a fresh reading of denied leaves the stored value alone,
        // while granted replaces it.
        const auto stored = c.read(locationPermissionsProvider.notifier());
        // Only a grant lifts a permanent refusal.
        if (found == WifiSsidPermission::granted ||
            stored->state() != WifiSsidPermission::permanentlyDenied)
            stored->set(found);
        if (found != WifiSsidPermission::denied || c.read(excludeSSIDsProvider).isEmpty() ||
            _requesting)
            co_return;
    }
    // Set before the wait, so a check started while the user is still deciding returns at the test
    // above.
    _requesting = true;
    try {
        auto requesting = wifiSsidManager().requestPermission();
        const WifiSsidPermission answer = co_await std::move(requesting);
        globalState().container().read(locationPermissionsProvider.notifier())->set(answer);
        if (answer == WifiSsidPermission::granted) {
            // The name depends on the permission just granted, so it is read now instead of
            // waiting for the next connectivity report.
            auto reading = wifiSsidManager().getSsid();
            const std::optional<QString> ssid = co_await std::move(reading);
            globalState().container().read(currentSSIDProvider.notifier())->set(ssid);
        }
    } catch (...) {
        // Cleared on the failing path too; otherwise no later check would ask again.
        _requesting = false;
        throw;
    }
    _requesting = false;
}

Permissions& permissions() {
    static Permissions instance;
    return instance;
}

}  // namespace ostrune
