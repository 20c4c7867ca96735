#pragma once

#include <QMap>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/dns.h"
#include "models/geo_x_url.h"
#include "models/ordered_text_map.h"
#include "models/record.h"
#include "models/tun.h"

namespace ostrune {

// The user's overrides of the core's configuration. Every JSON key is the core's own key, so the
// stored overrides and the keys written over a profile's own are the same words.
struct PatchClashConfig {
    qint64 mixedPort = 7890;
    // 0 switches a listener off.
    qint64 socksPort = 0;
    qint64 port = 0;
    qint64 redirPort = 0;
    qint64 tproxyPort = 0;
    Mode mode = Mode::rule;
    bool allowLan = false;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    // Seconds.
    qint64 keepAliveInterval = 30;
    bool unifiedDelay = true;
    bool tcpConcurrent = true;
    Tun tun;
    Dns dns;
    GeoXUrl geoXUrl;
    GeodataLoader geodataLoader = GeodataLoader::memconservative;
    // None: the configuration builder uses the app's own user agent.
    std::optional<QString> globalUa;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    // Host name or pattern to one address, or several separated by commas, semicolons or blanks.
    // In the user's order.
    OrderedTextMap hosts;

    bool operator==(const PatchClashConfig&) const = default;
    OSTRUNE_RECORD(PatchClashConfig);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(mixedPort).key("mixed-port"),
            OSTRUNE_FIELD(socksPort).key("socks-port"),
            OSTRUNE_FIELD(port),
            OSTRUNE_FIELD(redirPort).key("redir-port"),
            OSTRUNE_FIELD(tproxyPort).key("tproxy-port"),
            OSTRUNE_FIELD(mode),
            OSTRUNE_FIELD(allowLan).key("allow-lan"),
            OSTRUNE_FIELD(logLevel).key("log-level"),
            OSTRUNE_FIELD(ipv6),
            OSTRUNE_FIELD(findProcessMode).key("find-process-mode"),
            OSTRUNE_FIELD(keepAliveInterval).key("keep-alive-interval"),
            OSTRUNE_FIELD(unifiedDelay).key("unified-delay"),
            OSTRUNE_FIELD(tcpConcurrent).key("tcp-concurrent"),
            // Damaged sections fall back whole; a section that is no object fails the read.
            OSTRUNE_FIELD(tun).codec<TolerantSection<&Tun::safeFormJson>>(),
            OSTRUNE_FIELD(dns).codec<TolerantSection<&Dns::safeDnsFromJson>>(),
            OSTRUNE_FIELD(geoXUrl).key("geox-url").codec<TolerantSection<&GeoXUrl::safeFormJson>>(),
            OSTRUNE_FIELD(geodataLoader).key("geodata-loader"),
            OSTRUNE_FIELD(globalUa).key("global-ua"),
            OSTRUNE_FIELD(externalController).key("external-controller"),
            OSTRUNE_FIELD(hosts).codec<OrderedTextMapCodec>(),
        };
    }
    Json toJson() const;
    // Throws JsonReadError on a wrong type, an unlisted enumeration text (unlisted process modes
    // read as always) or a section that is present but not an object.
    static PatchClashConfig fromJson(const Json& json);
};

}  // namespace ostrune
