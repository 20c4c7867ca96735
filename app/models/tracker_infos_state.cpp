#include "models/tracker_infos_state.h"

#include <algorithm>

namespace ostrune {

QList<TrackerInfo> TrackerInfosStateExt::list(const TrackerInfosState& state) {
    const QString raw = state.query.toLower();
    const QString trimmed = raw.trimmed();
    QList<TrackerInfo> result;
    for (const TrackerInfo& info : state.trackerInfos) {
        const Metadata& m = info.metadata;
        const bool keywordsMatch = std::all_of(
            state.keywords.cbegin(), state.keywords.cend(),
            [&](const QString& k) { return info.chains.contains(k) || m.process == k; });
        if (!keywordsMatch)
            continue;
        // The address is matched against the query as typed, so a blank around the query
        // still finds names but no longer an address.
        const bool queryMatch =
            m.network.toLower().contains(trimmed) || m.host.toLower().contains(trimmed) ||
            m.destinationIP.toLower().contains(raw) || m.process.toLower().contains(trimmed) ||
            info.chains.join(QString()).toLower().contains(trimmed);
        if (queryMatch)
            result.append(info);
    }
    return result;
}

}  // namespace ostrune
