/*
 * Creates, stamps and converts log lines. Lines read from JSON and lines made by the app take
 * their time from the same scheduler clock.
 */
#include "models/log.h"

#include "common/scheduler.h"
#include "models/record_json.h"

namespace ostrune {

QString logDateTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString _logDateTime() {
    return logDateTimeText(scheduler().now());
}

Json Log::toJson() const {
    return recordToJson(*this);
}

Log Log::fromJson(const Json& json) {
    Log log = recordFromJson<Log>(json);
    // The field list marks dateTime as not read, so it has to be filled after the record is built.
    log.dateTime = _logDateTime();
    return log;
}

Log Log::app(QString payload) {
    return Log{LogLevel::info, std::move(payload), _logDateTime()};
}

}  // namespace ostrune
