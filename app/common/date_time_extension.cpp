/*
 * Formats times for display and describes their age through a caller-supplied text function,
 * measuring against the scheduler's clock.
 */
#include "common/date_time_extension.h"

#include "common/scheduler.h"

namespace ostrune::DateTimeExtension {

QString show(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd"));
}

QString showFull(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isBeforeNow(const QDateTime& time) {
    return time < scheduler().now();
}

// Each unit is a whole total, not a remainder, so the largest must be tested first: 400 days gives
// yearsAgo 1, 45 days monthsAgo 1. A future time gives no positive count and ends at justNow.
QString getLastUpdateTimeDesc(const QDateTime& time, const AgoText& text) {
    const qint64 ms = time.msecsTo(scheduler().now());
    const qint64 days = ms / 86400000;
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000;
    if (days >= 365)
        return text(QStringLiteral("yearsAgo"), days / 365);
    if (days >= 30)
        return text(QStringLiteral("monthsAgo"), days / 30);
    if (days >= 1)
        return text(QStringLiteral("daysAgo"), days);
    if (hours >= 1)
        return text(QStringLiteral("hoursAgo"), hours);
    if (minutes >= 1)
        return text(QStringLiteral("minutesAgo"), minutes);
    return text(QStringLiteral("justNow"), 0);
}

}  // namespace ostrune::DateTimeExtension
