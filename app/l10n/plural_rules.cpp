/*
 * Converts between plural categories and their names, and picks the category of a count by
 * language. Both name conversions use the enum value as an index into one table, so the table and
 * the enum must change together.
 */
#include "l10n/plural_rules.h"

#include <array>

namespace ostrune {

namespace {

// Must stay in the order of PluralCategory, with one entry per enumerator.
constexpr std::array<const char16_t*, 6> kNames = {u"zero", u"one",  u"two",
                                                   u"few",  u"many", u"other"};

// The last two digits exempt the teens: 1 and 21 are "one" but 11 is "many"; 2 and 22 are "few"
// but 12 is "many". 0 and 5 are "many" too.
PluralCategory russian(quint64 n) {
    const quint64 mod10 = n % 10;
    const quint64 mod100 = n % 100;
    if (mod10 == 1 && mod100 != 11)
        return PluralCategory::one;
    if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14))
        return PluralCategory::few;
    return PluralCategory::many;
}

}  // namespace

std::optional<PluralCategory> pluralCategoryFromName(const QString& name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (name == QStringView(kNames[i]))
            return static_cast<PluralCategory>(i);
    }
    return std::nullopt;
}

QString pluralCategoryName(PluralCategory category) {
    return QString::fromUtf16(kNames[static_cast<size_t>(category)]);
}

// Expects a bare language code in small letters: "zh_CN" would not equal "zh" and would get the
// English rule.
PluralCategory pluralCategoryOf(const QString& languageCode, qint64 count) {
    // The rules look at the absolute value; unsigned arithmetic keeps the smallest count defined.
    const quint64 n = count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    if (languageCode == u"ja" || languageCode == u"zh")
        return PluralCategory::other;
    if (languageCode == u"ru")
        return russian(n);
    return n == 1 ? PluralCategory::one : PluralCategory::other;
}

}  // namespace ostrune
