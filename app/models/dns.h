#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <tuple>

#include "enum/enum.h"
#include "models/ordered_text_map.h"
#include "models/record.h"

namespace ostrune {

// When the core asks the fallback resolvers instead of the main ones.
struct FallbackFilter {
    bool geoip = true;
    QString geoipCode = QStringLiteral("CN");
    QList<QString> geosite;
    QList<QString> ipcidr = {QStringLiteral("240.0.0.0/4")};
    QList<QString> domain = {QStringLiteral("+.google.com"), QStringLiteral("+.facebook.com"),
                             QStringLiteral("+.youtube.com")};

    bool operator==(const FallbackFilter&) const = default;
    OSTRUNE_RECORD(FallbackFilter);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(geoip),   OSTRUNE_FIELD(geoipCode).key("geoip-code"),
            OSTRUNE_FIELD(geosite), OSTRUNE_FIELD(ipcidr),
            OSTRUNE_FIELD(domain),
        };
    }
    Json toJson() const;
    static FallbackFilter fromJson(const Json& json);
};

// The DNS section of the core overrides. Texts are kept as the user typed them; the core checks
// addresses and URLs.
struct Dns {
    bool enable = true;
    QString listen = QStringLiteral("0.0.0.0:1053");
    bool preferH3 = false;
    bool useHosts = true;
    bool useSystemHosts = true;
    bool respectRules = false;
    bool ipv6 = false;
    QList<QString> defaultNameserver = {QStringLiteral("223.5.5.5")};
    DnsMode enhancedMode = DnsMode::fakeIp;
    QString fakeIpRange = QStringLiteral("198.18.0.1/16");
    QList<QString> fakeIpFilter = {QStringLiteral("*.lan"),
                                   QStringLiteral("localhost.ptlogin2.qq.com")};
    // A value holds one resolver or several separated by commas, semicolons or blanks. In the
    // user's order.
    OrderedTextMap nameserverPolicy = {
        {QStringLiteral("www.baidu.com"), QStringLiteral("114.114.114.114")},
        {QStringLiteral("+.corp.internal"), QStringLiteral("10.0.0.1")},
        {QStringLiteral("geosite:cn"), QStringLiteral("https://doh.pub/dns-query")},
    };
    QList<QString> nameserver = {QStringLiteral("https://doh.pub/dns-query"),
                                 QStringLiteral("https://dns.alidns.com/dns-query")};
    QList<QString> fallback = {QStringLiteral("tls://8.8.4.4"), QStringLiteral("tls://1.1.1.1")};
    QList<QString> proxyServerNameserver = {QStringLiteral("https://doh.pub/dns-query")};
    FallbackFilter fallbackFilter;

    bool operator==(const Dns&) const = default;
    OSTRUNE_RECORD(Dns);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(enable),
            OSTRUNE_FIELD(listen),
            OSTRUNE_FIELD(preferH3).key("prefer-h3"),
            OSTRUNE_FIELD(useHosts).key("use-hosts"),
            OSTRUNE_FIELD(useSystemHosts).key("use-system-hosts"),
            OSTRUNE_FIELD(respectRules).key("respect-rules"),
            OSTRUNE_FIELD(ipv6),
            OSTRUNE_FIELD(defaultNameserver).key("default-nameserver"),
            OSTRUNE_FIELD(enhancedMode).key("enhanced-mode"),
            OSTRUNE_FIELD(fakeIpRange).key("fake-ip-range"),
            OSTRUNE_FIELD(fakeIpFilter).key("fake-ip-filter"),
            OSTRUNE_FIELD(nameserverPolicy).key("nameserver-policy").codec<OrderedTextMapCodec>(),
            OSTRUNE_FIELD(nameserver),
            OSTRUNE_FIELD(fallback),
            OSTRUNE_FIELD(proxyServerNameserver).key("proxy-server-nameserver"),
            OSTRUNE_FIELD(fallbackFilter).key("fallback-filter"),
        };
    }
    Json toJson() const;
    // A damaged fallback filter fails this reader too, so the section falls back whole.
    static Dns fromJson(const Json& json);
    // Never fails: anything that does not read gives the default section.
    static Dns safeDnsFromJson(const Json& json);
};

}  // namespace ostrune
