/*
 * Parses language tags into locales, compares them and turns them into catalogue names. The
 * subtags are stored as given or as fromTag normalised them, and deprecated language and country
 * codes are replaced only when read through the accessors. Comparison and text output use those
 * accessors, so old and new codes behave alike. localeNameOf joins this to the string helpers and
 * yields the name under which messages are loaded.
 */
#include "l10n/locale.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace ostrune {

namespace {

// The match is case-sensitive; fromTag lowercases the language first.
QString replaceDeprecatedLanguage(const QString& code) {
    if (code == u"iw")
        return QStringLiteral("he");
    if (code == u"in")
        return QStringLiteral("id");
    return code;
}

QString replaceDeprecatedCountry(const QString& code) {
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    // A code missing from the table comes back unchanged.
    return replaced.value(code, code);
}

// Accepts ASCII letters only, and an empty string is not alphabetic.
bool isAlpha(const QString& s) {
    for (QChar c : s) {
        if (!(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z'))
            return false;
    }
    return !s.isEmpty();
}

bool isDigits(const QString& s) {
    for (QChar c : s) {
        if (!(c >= u'0' && c <= u'9'))
            return false;
    }
    return !s.isEmpty();
}

// Index of the "-" or "_" at the third or fourth character, or -1.
qsizetype separatorIndex(const QString& name) {
    // These positions follow a two-letter or a three-letter language code: "zh-CN" gives 2,
    // "fil-PH" gives 3.
    for (qsizetype i : {2, 3}) {
        if (name.size() > i && (name[i] == u'-' || name[i] == u'_'))
            return i;
    }
    return -1;
}

}  // namespace

Locale Locale::fromSubtags(QString languageCode, std::optional<QString> scriptCode,
                           std::optional<QString> countryCode) {
    Locale locale(std::move(languageCode), std::move(countryCode));
    locale._script = std::move(scriptCode);
    return locale;
}

// "zh-hans-cn" becomes zh, Hans, CN. Splitting yields at least one part even for an empty tag, so
// taking the first is valid. Parts that fit neither script nor country are ignored.
Locale Locale::fromTag(const QString& tag) {
    QStringList parts = tag.split(QRegularExpression(QStringLiteral("[-_]")));
    Locale locale(parts.takeFirst().toLower());
    // A part that is not four letters stays in the list and is tried as the country next, so
    // "es-419" gets the country 419 and no script.
    if (!parts.isEmpty() && parts.first().size() == 4 && isAlpha(parts.first())) {
        const QString script = parts.takeFirst();
        locale._script = script.left(1).toUpper() + script.mid(1).toLower();
    }
    if (!parts.isEmpty()) {
        const QString& country = parts.first();
        if ((country.size() == 2 && isAlpha(country)) ||
            (country.size() == 3 && isDigits(country))) {
            locale._country = country.toUpper();
        }
    }
    return locale;
}

QString Locale::languageCode() const {
    return replaceDeprecatedLanguage(_language);
}

std::optional<QString> Locale::countryCode() const {
    if (!_country)
        return std::nullopt;
    return replaceDeprecatedCountry(*_country);
}

QString Locale::toString() const {
    QString text = languageCode();
    if (_script && !_script->isEmpty())
        text += u'_' + *_script;
    const auto country = countryCode();
    if (country && !country->isEmpty())
        text += u'_' + *country;
    return text;
}

// iw equals he because the replaced codes are compared. The script is compared as stored, so a
// missing script and an empty one differ.
bool Locale::operator==(const Locale& other) const {
    return languageCode() == other.languageCode() && _script == other._script &&
           countryCode() == other.countryCode();
}

// "zh-cn" becomes "zh_CN". Names under five characters, such as "en", come back as they are.
QString canonicalizedLocale(const QString& name) {
    if (name.size() < 5)
        return name;
    const qsizetype at = separatorIndex(name);
    if (at < 0)
        return name;
    QString region = name.mid(at + 1);
    // Only a short region is uppercased; a longer rest such as "Hans_CN" keeps its case.
    if (region.size() <= 3)
        region = region.toUpper();
    return name.left(at) + u'_' + region;
}

// Without a separator the whole name counts as the language: "zh_CN" gives "zh" and "EN" gives
// "en".
QString languagePart(const QString& name) {
    qsizetype end = 0;
    while (end < name.size() && name[end] != u'_' && name[end] != u'-')
        ++end;
    return name.left(end).toLower();
}

QString localeNameOf(const Locale& locale) {
    const auto country = locale.countryCode();
    // A country that is present but empty drops the script too: zh with Hans gives "zh" then, but
    // "zh_Hans" when the country is absent.
    const QString name = country && country->isEmpty() ? locale.languageCode() : locale.toString();
    return canonicalizedLocale(name);
}

}  // namespace ostrune
