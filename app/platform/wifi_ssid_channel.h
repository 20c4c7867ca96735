#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace ostrune {

// The platform's side of reading the Wi-Fi name and the location permission it needs. Answers
// arrive raw; WifiSsidManager decodes them.
class WifiSsidChannel {
public:
    virtual ~WifiSsidChannel() = default;
    // The current Wi-Fi name, or none.
    virtual QCoro::Task<std::optional<QString>> getSsid() = 0;
    // The permission as its index (0 granted, 1 denied, 2 permanently denied), or none.
    virtual QCoro::Task<std::optional<qint64>> checkPermission() = 0;
    // As checkPermission, after asking the user where the system allows it.
    virtual QCoro::Task<std::optional<qint64>> requestPermission() = 0;
};

}  // namespace ostrune
