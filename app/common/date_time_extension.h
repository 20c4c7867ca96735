#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace ostrune::DateTimeExtension {

// yyyy-MM-dd
QString show(const QDateTime& time);
// yyyy-MM-dd HH:mm:ss (24-hour clock)
QString showFull(const QDateTime& time);
// Before the scheduler's current time.
bool isBeforeNow(const QDateTime& time);

// Looks up a localised "… ago" text by key ("yearsAgo", "monthsAgo", "daysAgo", "hoursAgo",
// "minutesAgo", "justNow") with its count (0 for "justNow").
using AgoText = std::function<QString(const QString& key, qint64 count)>;

// How long ago time was, in the largest whole unit (a year is 365 days, a month 30).
QString getLastUpdateTimeDesc(const QDateTime& time, const AgoText& text);

}  // namespace ostrune::DateTimeExtension
