#pragma once

#include <QList>
#include <QString>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// System proxy and DNS switches. Read strictly: damage fails the whole settings read.
struct NetworkProps {
    // While the proxy runs, every enabled network service's system proxy points at the core.
    bool systemProxy = true;
    // Hosts the system proxy leaves alone.
    QList<QString> bypassDomain = defaultBypassDomain();
    RouteMode routeMode = RouteMode::config;
    // While TUN runs, the default network service's DNS server is set.
    bool autoSetSystemDns = true;
    // The final configuration adds "system://" to the core's name servers.
    bool appendSystemDns = false;

    // Busy domestic services first, then local and private ranges. "172.2*" is one pattern for
    // 172.20 to 172.29.
    static QList<QString> defaultBypassDomain() {
        return {
            QStringLiteral("*zhihu.com"),     QStringLiteral("*zhimg.com"),
            QStringLiteral("*jd.com"),        QStringLiteral("100ime-iat-api.xfyun.cn"),
            QStringLiteral("*360buyimg.com"), QStringLiteral("localhost"),
            QStringLiteral("*.local"),        QStringLiteral("127.*"),
            QStringLiteral("10.*"),           QStringLiteral("172.16.*"),
            QStringLiteral("172.17.*"),       QStringLiteral("172.18.*"),
            QStringLiteral("172.19.*"),       QStringLiteral("172.2*"),
            QStringLiteral("172.30.*"),       QStringLiteral("172.31.*"),
            QStringLiteral("192.168.*"),
        };
    }

    bool operator==(const NetworkProps&) const = default;
    OSTRUNE_RECORD(NetworkProps);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(systemProxy), OSTRUNE_FIELD(bypassDomain),
                          OSTRUNE_FIELD(routeMode), OSTRUNE_FIELD(autoSetSystemDns),
                          OSTRUNE_FIELD(appendSystemDns)};
    }
    Json toJson() const;
    // Null gives the default group; anything else is read strictly.
    static NetworkProps fromJson(const Json& json);
};

}  // namespace ostrune
