#pragma once

#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <optional>

#include "common/fixed_list.h"
#include "enum/enum.h"
#include "models/brightness.h"
#include "models/external_provider.h"
#include "models/group.h"
#include "models/log.h"
#include "models/package.h"
#include "models/system_ui_overlay_style.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

namespace ostrune {

// The starting value of everything the app knows at run time and never stores. Built once at
// start-up; each field seeds one runtime notifier of the state container, and the record is then
// dropped. It has no value equality: its bounded lists compare by identity.
struct AppState {
    // Capacities of the bounded histories from start-up.
    static constexpr qsizetype requestsCapacity = 1000;
    static constexpr qsizetype logsCapacity = 1000;
    static constexpr qsizetype trafficsCapacity = 30;

    bool isInit = false;
    // While true, back and close requests are ignored.
    bool backBlock = false;
    PageLabel pageLabel = PageLabel::home;
    // Stays empty on this platform.
    QList<Package> packages;
    // Raised to ask for a new sorting of the proxy groups.
    qint64 sortNum = 0;
    QSizeF viewSize{0, 0};
    double sideWidth = 0;
    // Test URL -> proxy name -> latency, with the meaning of Delay::value.
    QMap<QString, QMap<QString, std::optional<qint64>>> delayMap;
    QList<Group> groups;
    // Raised to ask for a new check of the public address.
    qint64 checkIpNum = 0;
    Brightness brightness = Brightness::light;
    // Milliseconds since the proxy was switched on; none while it is off.
    std::optional<qint64> runTime;
    QList<ExternalProvider> providers;
    std::optional<QString> localIp;
    FixedList<TrackerInfo> requests{requestsCapacity};
    // The major version of macOS.
    qint64 version = 0;
    FixedList<Log> logs{logsCapacity};
    FixedList<Traffic> traffics{trafficsCapacity};
    Traffic totalTraffic;
    // TUN is really active in the running core.
    bool realTunEnable = false;
    // Carried along; no notifier takes it.
    bool loading = false;
    SystemUiOverlayStyle systemUiOverlayStyle;
    CoreStatus coreStatus = CoreStatus::connecting;

    // The values at start-up: the OS version given and the platform's brightness read then.
    static AppState startUp(qint64 version, Brightness brightness) {
        AppState state;
        state.version = version;
        state.brightness = brightness;
        return state;
    }
};

}  // namespace ostrune
