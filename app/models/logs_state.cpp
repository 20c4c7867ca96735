/*
 * Filters the log view's lines by level keyword and then by search text.
 */
#include "models/logs_state.h"

#include <algorithm>

namespace ostrune {

QList<Log> LogsStateExt::list(const LogsState& state) {
    const QString query = state.query.toLower();
    QList<Log> result;
    for (const Log& log : state.logs) {
        const QString level = enumName(log.logLevel);
        // all_of is true for an empty list, so without keywords every level passes.
        const bool keywordsMatch =
            std::all_of(state.keywords.cbegin(), state.keywords.cend(),
                        [&](const QString& keyword) { return keyword == level; });
        if (!keywordsMatch)
            continue;
        // An empty query is contained in any text and so filters nothing. The level name is
        // compared without lower-casing it.
        if (log.payload.toLower().contains(query) || level.contains(query))
            result.append(log);
    }
    return result;
}

}  // namespace ostrune
