#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "models/iso_date_time.h"
#include "models/metadata.h"
#include "models/record.h"

namespace ostrune {

// One connection, or one finished request, as the core reports it.
struct TrackerInfo {
    QString id;
    // Bytes sent and received.
    qint64 upload = 0;
    qint64 download = 0;
    QDateTime start;
    Metadata metadata;
    // The proxies the connection passes through, as the core lists them.
    QList<QString> chains;
    // Type and content of the rule that matched.
    QString rule;
    QString rulePayload;
    // Bytes per second.
    std::optional<qint64> downloadSpeed;
    std::optional<qint64> uploadSpeed;

    bool operator==(const TrackerInfo&) const = default;
    OSTRUNE_RECORD(TrackerInfo);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id).required(),
                          OSTRUNE_FIELD(upload),
                          OSTRUNE_FIELD(download),
                          OSTRUNE_FIELD(start).required().codec<IsoDateTime>(),
                          OSTRUNE_FIELD(metadata).required(),
                          OSTRUNE_FIELD(chains).required(),
                          OSTRUNE_FIELD(rule).required(),
                          OSTRUNE_FIELD(rulePayload).required(),
                          OSTRUNE_FIELD(downloadSpeed),
                          OSTRUNE_FIELD(uploadSpeed)};
    }
    Json toJson() const;
    static TrackerInfo fromJson(const Json& json);
};

namespace TrackerInfoExt {
// The process name with "(<uid>)" when uid is not 0, trimmed: "Safari(501)".
QString progressText(const TrackerInfo& info);
// "<network>://<host>/<destinationIP>:<destinationPort>", leaving out an empty host or address.
QString desc(const TrackerInfo& info);
}  // namespace TrackerInfoExt

}  // namespace ostrune
