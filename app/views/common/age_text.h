#pragma once

// The texts of the age keys that DateTimeExtension hands out ("justNow", "minutesAgo" ...).

#include <QString>

namespace ostrune {

class AppLocalizations;

QString ageText(const AppLocalizations& texts, const QString& key, qint64 count);

// In the current language.
QString ageText(const QString& key, qint64 count);

}  // namespace ostrune
