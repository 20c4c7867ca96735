/*
 * Gives a duration its text, JSON and hash forms, all taken from the signed microsecond count.
 */
#include "models/microseconds.h"

#include <QHashFunctions>
#include <limits>

#include "models/record_json.h"

namespace ostrune {

QString Microseconds::toString() const {
    const qint64 micros = count();
    // Magnitude as unsigned, so the smallest 64-bit value has one too.
    const quint64 magnitude =
        micros < 0 ? 0 - static_cast<quint64>(micros) : static_cast<quint64>(micros);
    // For 3723000045 microseconds this is 3723, which splits into 1 hour, 2 minutes and 3 seconds;
    // the remaining 45 is padded to six digits, giving "1:02:03.000045".
    const quint64 seconds = magnitude / 1000000;
    // Hours are neither padded nor wrapped into days, and the sign stands in front of the whole
    // text: -1500000 gives "-0:00:01.500000".
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(micros < 0 ? QStringLiteral("-") : QString())
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 1000000, 6, 10, QLatin1Char('0'));
}

Json Microseconds::toJson() const {
    return static_cast<std::int64_t>(count());
}

Microseconds Microseconds::fromJson(const Json& json) {
    // The bounds span the whole 64-bit range, so negative durations are accepted too.
    return Microseconds(std::chrono::microseconds(detail::readInteger(
        json, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max())));
}

size_t qHash(const Microseconds& value, size_t seed) noexcept {
    return ::qHash(static_cast<quint64>(value.count()), seed);
}

}  // namespace ostrune
