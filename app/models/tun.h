#pragma once

#include <QList>
#include <QString>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// The TUN section of the core overrides, as stored. The core always gets it through
// TunExt::getRealTun.
struct Tun {
    bool enable = false;
    QString device = QStringLiteral("Ostrune");
    bool autoRoute = false;
    TunStack stack = TunStack::mixed;
    // DNS destinations captured by the device.
    QList<QString> dnsHijack = {QStringLiteral("any:53")};
    QList<QString> routeAddress;

    bool operator==(const Tun&) const = default;
    OSTRUNE_RECORD(Tun);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(enable),
            OSTRUNE_FIELD(device),
            OSTRUNE_FIELD(autoRoute).key("auto-route"),
            OSTRUNE_FIELD(stack),
            OSTRUNE_FIELD(dnsHijack).key("dns-hijack"),
            OSTRUNE_FIELD(routeAddress).key("route-address"),
        };
    }
    Json toJson() const;
    static Tun fromJson(const Json& json);
    // Never fails: no object, or one that does not read, gives the default section.
    static Tun safeFormJson(const Json& json);
};

namespace TunExt {
// The section as the core gets it: the core installs its own routes and takes every address, so
// auto-route is on and no route address is kept, whatever the route mode.
Tun getRealTun(const Tun& tun, RouteMode routeMode);
}  // namespace TunExt

}  // namespace ostrune
