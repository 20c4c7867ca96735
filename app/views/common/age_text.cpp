/*
 * Turns an age key and a count into a localized phrase by comparing the key with the known names
 * in turn.
 */
#include "views/common/age_text.h"

#include "l10n/app_localizations.h"

namespace ostrune {

QString ageText(const AppLocalizations& texts, const QString& key, qint64 count) {
    if (key == QLatin1String("yearsAgo"))
        return texts.yearsAgo(count);
    if (key == QLatin1String("monthsAgo"))
        return texts.monthsAgo(count);
    if (key == QLatin1String("daysAgo"))
        return texts.daysAgo(count);
    if (key == QLatin1String("hoursAgo"))
        return texts.hoursAgo(count);
    if (key == QLatin1String("minutesAgo"))
        return texts.minutesAgo(count);
    // "justNow" and any key not matched above both end here, where count is ignored.
    return texts.justNow();
}

QString ageText(const QString& key, qint64 count) {
    return ageText(AppLocalizations(), key, count);
}

}  // namespace ostrune
