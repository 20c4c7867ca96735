#pragma once

#include <QCoro/QCoroTask>

namespace ostrune {

// The permission check after start-up and on every return to the foreground: the location
// permission the Wi-Fi name needs, and the battery part, which has nothing to ask here. Works
// on the process's state container and Wi-Fi name service.
class Permissions {
public:
    // Starts both parts; waits for neither.
    void check();
    // Reads the permission and stores it; asks the user only while some Wi-Fi name is
    // excluded, the system reports it merely denied and no request waits already.
    QCoro::Task<> checkLocationPermissions();

    bool isRequesting() const { return _requesting; }

private:
    void checkBatteryOptimization();

    bool _requesting = false;
};

Permissions& permissions();

}  // namespace ostrune
