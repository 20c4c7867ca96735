/*
 * Forwards Wi-Fi name and permission requests to the channel and turns its raw permission index
 * into an enumeration value. The process-wide manager is a plain pointer set by the host and not
 * owned here.
 */
#include "platform/wifi_ssid_manager.h"

#include <stdexcept>

namespace ostrune {

WifiSsidManager::WifiSsidManager(std::shared_ptr<WifiSsidChannel> channel)
    : _channel(std::move(channel)) {}

QCoro::Task<std::optional<QString>> WifiSsidManager::getSsid() {
    auto task = _channel->getSsid();
    co_return co_await std::move(task);
}

QCoro::Task<WifiSsidPermission> WifiSsidManager::checkPermission() {
    auto task = _channel->checkPermission();
    const std::optional<qint64> index = co_await std::move(task);
    // An unknown index throws inside the coroutine, so the caller sees the exception when it
    // awaits the task.
    co_return permissionOf(index);
}

QCoro::Task<WifiSsidPermission> WifiSsidManager::requestPermission() {
    auto task = _channel->requestPermission();
    const std::optional<qint64> index = co_await std::move(task);
    co_return permissionOf(index);
}

WifiSsidPermission WifiSsidManager::permissionOf(std::optional<qint64> index) {
    if (!index)
        return WifiSsidPermission::denied;
    const auto values = enumValues<WifiSsidPermission>();
    // Checked before the cast to an unsigned index, where -1 would become a huge number. With
    // three values, 2 picks the last and 3 throws.
    if (*index < 0 || *index >= static_cast<qint64>(values.size())) {
        throw std::runtime_error(
            QStringLiteral("Unknown location permission %1").arg(*index).toStdString());
    }
    return values[static_cast<std::size_t>(*index)];
}

namespace {
WifiSsidManager* installedWifiSsidManager = nullptr;
}  // namespace

WifiSsidManager& wifiSsidManager() {
    if (!installedWifiSsidManager)
        throw std::logic_error("The Wi-Fi name service is used before the host installed it");
    return *installedWifiSsidManager;
}

void setWifiSsidManager(WifiSsidManager* manager) {
    installedWifiSsidManager = manager;
}

}  // namespace ostrune
