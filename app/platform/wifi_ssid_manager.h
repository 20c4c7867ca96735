#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "enum/enum.h"
#include "platform/wifi_ssid_channel.h"

namespace ostrune {

// The application's side of the Wi-Fi name and the location permission.
class WifiSsidManager {
public:
    explicit WifiSsidManager(std::shared_ptr<WifiSsidChannel> channel);

    QCoro::Task<std::optional<QString>> getSsid();
    QCoro::Task<WifiSsidPermission> checkPermission();
    QCoro::Task<WifiSsidPermission> requestPermission();

    // 0, 1, 2 in the enumeration's order; none is denied. Any other index throws
    // std::runtime_error.
    static WifiSsidPermission permissionOf(std::optional<qint64> index);

private:
    std::shared_ptr<WifiSsidChannel> _channel;
};

// The process's instance, which the host installs; using it before fails.
WifiSsidManager& wifiSsidManager();
// Installs the process's instance (nullptr removes it). The caller keeps ownership.
void setWifiSsidManager(WifiSsidManager* manager);

}  // namespace ostrune
