#pragma once

#include <QDateTime>
#include <QString>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// The current local time as log lines carry it: "2025-03-04 05:06:07".
QString _logDateTime();
QString logDateTimeText(const QDateTime& time);

// One log line of the app or of the core. Its text form is the line format of exported log
// files: "Log(logLevel: LogLevel.warning, payload: x, dateTime: 2025-03-04 05:06:07)".
struct Log {
    LogLevel logLevel = LogLevel::info;
    QString payload;
    QString dateTime;

    bool operator==(const Log&) const = default;
    OSTRUNE_RECORD(Log);
    static constexpr auto fields() {
        // The core sends no time, so a line read is stamped when it arrives, whatever it holds.
        return std::tuple{OSTRUNE_FIELD(logLevel).key("LogLevel"),
                          OSTRUNE_FIELD(payload).key("Payload"), OSTRUNE_FIELD(dateTime).notRead()};
    }
    Json toJson() const;
    // A "LogLevel" outside the five wire names fails the read.
    static Log fromJson(const Json& json);

    // An app line of level info, stamped now.
    static Log app(QString payload);
};

}  // namespace ostrune
