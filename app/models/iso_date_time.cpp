/*
 * Carries date-times as ISO-8601 text with milliseconds.
 */
#include "models/iso_date_time.h"

#include "models/record_json.h"

namespace ostrune {

QDateTime IsoDateTime::read(const Json& json) {
    const QString text = readJson<QString>(json);
    const QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    // fromString reports bad text through an invalid QDateTime, not an exception, so the failure
    // is raised here with the text in it.
    if (!value.isValid())
        throw JsonReadError(QStringLiteral("Invalid date format: ") + text);
    return value;
}

Json IsoDateTime::write(const QDateTime& value) {
    return value.toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace ostrune
