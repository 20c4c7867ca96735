/*
 * Converts connection records to and from JSON and builds the short texts that describe one.
 */
#include "models/tracker_info.h"

#include <QStringList>

#include "models/record_json.h"

namespace ostrune {

Json TrackerInfo::toJson() const {
    return recordToJson(*this);
}

TrackerInfo TrackerInfo::fromJson(const Json& json) {
    return recordFromJson<TrackerInfo>(json);
}

QString TrackerInfoExt::progressText(const TrackerInfo& info) {
    QString text = info.metadata.process;
    // With an empty process name the uid still shows: 501 gives "(501)".
    if (info.metadata.uid != 0)
        text += QLatin1Char('(') + QString::number(info.metadata.uid) + QLatin1Char(')');
    return text.trimmed();
}

QString TrackerInfoExt::desc(const TrackerInfo& info) {
    const Metadata& m = info.metadata;
    QStringList parts;
    for (const QString& part : {m.host, m.destinationIP}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return m.network + QLatin1String("://") + parts.join(QLatin1Char('/')) + QLatin1Char(':') +
           m.destinationPort;
}

}  // namespace ostrune
