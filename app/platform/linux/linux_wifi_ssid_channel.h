#pragma once

#include <QString>
#include <memory>

#include "platform/wifi_ssid_channel.h"

namespace ostrune {

// The Wi-Fi name from NetworkManager on the system bus: the SSID of the access point of the
// primary connection while that is a wireless one. Nothing when NetworkManager or the bus is
// missing. Linux asks no location permission, so it is always granted.
class LinuxWifiSsidChannel final : public WifiSsidChannel {
public:
    // busAddress: a bus to use instead of the system bus.
    explicit LinuxWifiSsidChannel(const QString& busAddress = {});
    ~LinuxWifiSsidChannel() override;

    QCoro::Task<std::optional<QString>> getSsid() override;
    QCoro::Task<std::optional<qint64>> checkPermission() override;
    QCoro::Task<std::optional<qint64>> requestPermission() override;

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

}  // namespace ostrune
