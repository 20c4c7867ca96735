#pragma once

#include <QList>
#include <QString>
#include <tuple>

#include "models/record.h"
#include "models/tracker_info.h"

namespace ostrune {

// The state of the live-connections view and of the request-history view.
struct TrackerInfosState {
    QList<TrackerInfo> trackerInfos;
    // Keyword chips: chain entries or process names.
    QList<QString> keywords;
    QString query;
    bool autoScrollToEnd = true;

    bool operator==(const TrackerInfosState&) const = default;
    OSTRUNE_RECORD(TrackerInfosState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(trackerInfos), OSTRUNE_FIELD(keywords),
                          OSTRUNE_FIELD(query), OSTRUNE_FIELD(autoScrollToEnd)};
    }
};

namespace TrackerInfosStateExt {
// The entries that pass the filters, in order: every keyword must equal a chain entry or the
// process name, and the query must occur in the network, host, process, joined chains (query
// trimmed) or destination IP (query as typed), all compared in lower case.
QList<TrackerInfo> list(const TrackerInfosState& state);
}  // namespace TrackerInfosStateExt

}  // namespace ostrune
