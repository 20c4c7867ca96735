/*
 * Picks a locale by comparing what the user wants with what is supported. interfaceLocale turns
 * the setting or the system's list into the preferred list and passes it to resolveLocale, which
 * tries ever looser matches for each entry. Close matches return at once, while weaker ones are
 * remembered until the later entries have had their chance.
 */
#include "l10n/language_choice.h"

#include "l10n/app_localizations.h"

namespace ostrune {

namespace {

// Returns a copy of the first hit, so among equally good matches the order of the supported list
// decides.
template <typename Pred>
std::optional<Locale> firstWhere(const QList<Locale>& locales, Pred pred) {
    for (const Locale& locale : locales) {
        if (pred(locale))
            return locale;
    }
    return std::nullopt;
}

bool hasPart(const std::optional<QString>& part) {
    return part.has_value();
}

}  // namespace

// With en, ja, ru and zh_CN supported, a preferred list of zh_TW, en gives zh_CN: the language
// matches and the next entry has another language, so the search ends before en is considered.
Locale resolveLocale(const QList<Locale>& preferred, const QList<Locale>& supported) {
    if (supported.isEmpty())
        return preferred.isEmpty() ? Locale() : preferred.first();
    std::optional<Locale> languageMatch;
    std::optional<Locale> countryMatch;
    for (qsizetype i = 0; i < preferred.size(); ++i) {
        const Locale& wanted = preferred[i];
        if (auto match = firstWhere(supported, [&](const Locale& s) { return s == wanted; })) {
            return *match;
        }
        // Script is tried before country: zh_Hans_SG takes a supported zh_Hans_CN ahead of a zh_SG
        // that has no script.
        if (hasPart(wanted.scriptCode())) {
            if (auto match = firstWhere(supported, [&](const Locale& s) {
                    return s.languageCode() == wanted.languageCode() && hasPart(s.scriptCode()) &&
                           s.scriptCode() == wanted.scriptCode();
                })) {
                return *match;
            }
        }
        if (hasPart(wanted.countryCode())) {
            if (auto match = firstWhere(supported, [&](const Locale& s) {
                    return s.languageCode() == wanted.languageCode() && hasPart(s.countryCode()) &&
                           s.countryCode() == wanted.countryCode();
                })) {
                return *match;
            }
        }
        // A language match found for an earlier locale wins over anything later.
        if (languageMatch)
            return *languageMatch;
        if (auto match = firstWhere(supported, [&](const Locale& s) {
                return s.languageCode() == wanted.languageCode();
            })) {
            // The next preferred locale of the same language may still match more closely.
            const bool sameLanguageNext = i + 1 < preferred.size() &&
                                          preferred[i + 1].languageCode() == match->languageCode();
            if (!sameLanguageNext)
                return *match;
            // Held for one more round, which returns either a closer match or this one. For zh_TW,
            // zh_CN the first entry stores zh_CN and the second then matches it exactly.
            languageMatch = match;
        }
        // Only the first country match is kept, and it counts only if no entry matches by
        // language. For de_CN, fr the result is zh_CN.
        if (!countryMatch && hasPart(wanted.countryCode())) {
            countryMatch = firstWhere(supported, [&](const Locale& s) {
                return hasPart(s.countryCode()) && s.countryCode() == wanted.countryCode();
            });
        }
    }
    if (languageMatch)
        return *languageMatch;
    if (countryMatch)
        return *countryMatch;
    // The list cannot be empty here, since that case returned at the top.
    return supported.first();
}

Locale startupLocale(const std::optional<Locale>& setting, const Locale& systemLocale) {
    return setting ? *setting : systemLocale;
}

Locale interfaceLocale(const std::optional<Locale>& setting, const QList<Locale>& systemLocales) {
    // A setting becomes a list of one, so the system's locales are not consulted even when its
    // language is unsupported: a setting of fr gives en although the system may prefer ja.
    return resolveLocale(setting ? QList<Locale>{*setting} : systemLocales,
                         AppLocalizationDelegate::supportedLocales());
}

}  // namespace ostrune
