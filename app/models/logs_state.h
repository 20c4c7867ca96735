#pragma once

#include <QList>
#include <QString>
#include <tuple>

#include "models/log.h"
#include "models/record.h"

namespace ostrune {

// The state of the log view.
struct LogsState {
    QList<Log> logs;
    // Keyword chips: level names ("info", "error").
    QList<QString> keywords;
    QString query;
    bool autoScrollToEnd = true;

    bool operator==(const LogsState&) const = default;
    OSTRUNE_RECORD(LogsState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(logs), OSTRUNE_FIELD(keywords), OSTRUNE_FIELD(query),
                          OSTRUNE_FIELD(autoScrollToEnd)};
    }
};

namespace LogsStateExt {
// The lines that pass the filters, in order: every keyword must be the line's level name (so two
// different keywords pass nothing), and the lower-cased payload or the level name must contain
// the lower-cased query.
QList<Log> list(const LogsState& state);
}  // namespace LogsStateExt

}  // namespace ostrune
