#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// The details of a connection as the core reports them; every key may be absent.
struct Metadata {
    // User id of the process that opened the connection; 0 when the core gives none.
    qint64 uid = 0;
    QString network;
    QString sourceIP;
    // Ports are texts, as the core sends them.
    QString sourcePort;
    QString destinationIP;
    QString destinationPort;
    QString host;
    std::optional<DnsMode> dnsMode;
    QString process;
    QString processPath;
    QString remoteDestination;
    QList<QString> sourceGeoIP;
    QList<QString> destinationGeoIP;
    QString destinationIPASN;
    QString sourceIPASN;
    QString specialRules;
    QString specialProxy;

    bool operator==(const Metadata&) const = default;
    OSTRUNE_RECORD(Metadata);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(uid),
                          OSTRUNE_FIELD(network),
                          OSTRUNE_FIELD(sourceIP),
                          OSTRUNE_FIELD(sourcePort),
                          OSTRUNE_FIELD(destinationIP),
                          OSTRUNE_FIELD(destinationPort),
                          OSTRUNE_FIELD(host),
                          OSTRUNE_FIELD(dnsMode),
                          OSTRUNE_FIELD(process),
                          OSTRUNE_FIELD(processPath),
                          OSTRUNE_FIELD(remoteDestination),
                          OSTRUNE_FIELD(sourceGeoIP),
                          OSTRUNE_FIELD(destinationGeoIP),
                          OSTRUNE_FIELD(destinationIPASN),
                          OSTRUNE_FIELD(sourceIPASN),
                          OSTRUNE_FIELD(specialRules),
                          OSTRUNE_FIELD(specialProxy)};
    }
    Json toJson() const;
    static Metadata fromJson(const Json& json);
};

}  // namespace ostrune
