#pragma once

#include <QList>
#include <QString>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// Per-application access control of other platforms; kept and written back unchanged here.
struct AccessControlProps {
    bool enable = false;
    AccessControlMode mode = AccessControlMode::rejectSelected;
    QList<QString> acceptList;
    QList<QString> rejectList;
    AccessSortType sort = AccessSortType::none;
    bool isFilterSystemApp = true;
    bool isFilterNonInternetApp = true;

    bool operator==(const AccessControlProps&) const = default;
    OSTRUNE_RECORD(AccessControlProps);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(enable),
                          OSTRUNE_FIELD(mode),
                          OSTRUNE_FIELD(acceptList),
                          OSTRUNE_FIELD(rejectList),
                          OSTRUNE_FIELD(sort),
                          OSTRUNE_FIELD(isFilterSystemApp),
                          OSTRUNE_FIELD(isFilterNonInternetApp)};
    }
    Json toJson() const;
    static AccessControlProps fromJson(const Json& json);
};

// The VPN service of other platforms; read, kept and written back so that settings moved between
// machines keep it. Read strictly.
struct VpnProps {
    bool enable = true;
    // Attach the HTTP proxy to the VPN service.
    bool systemProxy = true;
    bool ipv6 = false;
    bool allowBypass = true;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps;

    bool operator==(const VpnProps&) const = default;
    OSTRUNE_RECORD(VpnProps);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(enable),       OSTRUNE_FIELD(systemProxy),
                          OSTRUNE_FIELD(ipv6),         OSTRUNE_FIELD(allowBypass),
                          OSTRUNE_FIELD(dnsHijacking), OSTRUNE_FIELD(accessControlProps)};
    }
    Json toJson() const;
    // Null gives the default group; anything else is read strictly.
    static VpnProps fromJson(const Json& json);
};

}  // namespace ostrune
