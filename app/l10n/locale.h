#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace ostrune {

// A language with optional script and country, as the interface and the settings name it.
// An absent part differs from an empty one: "en" with an empty country names its locale "en".
class Locale {
public:
    explicit Locale(QString languageCode = QStringLiteral("und"),
                    std::optional<QString> countryCode = std::nullopt)
        : _language(std::move(languageCode)), _country(std::move(countryCode)) {}
    static Locale fromSubtags(QString languageCode, std::optional<QString> scriptCode,
                              std::optional<QString> countryCode);
    // A tag such as "zh-Hant-TW", "zh_CN" or "en-us": parts split at "-" or "_", in the usual
    // letter case; a 4-letter second part is the script, the next 2 letters or 3 digits the
    // country; anything after that is ignored.
    static Locale fromTag(const QString& tag);

    // The codes with deprecated ones replaced by their current form ("iw" reads "he").
    QString languageCode() const;
    const std::optional<QString>& scriptCode() const { return _script; }
    std::optional<QString> countryCode() const;

    // Language, script and country joined by "_", empty or absent parts left out.
    QString toString() const;

    bool operator==(const Locale& other) const;

private:
    QString _language;
    std::optional<QString> _script;
    std::optional<QString> _country;
};

// "zh-cn" gives "zh_CN": a name of 5 or more characters with "-" or "_" as its third or fourth
// character gets "_" there, and the part after it upper-cased when shorter than 4 characters.
QString canonicalizedLocale(const QString& name);

// The part of a locale name before its first separator, in small letters ("en_US" gives "en").
QString languagePart(const QString& name);

// The name under which texts of the locale are loaded: its language alone when the country is
// present but empty, its text form otherwise, canonicalised ("en", "zh_CN", "zh_Hans_CN").
QString localeNameOf(const Locale& locale);

}  // namespace ostrune
