#include <gtest/gtest.h>

#include "print_qstring.h"

#include <limits>

#include "l10n/language_choice.h"
#include "l10n/locale.h"
#include "l10n/plural_rules.h"

using namespace ostrune;

namespace {

TEST(LocaleNames, CanonicalFormAndLanguagePart) {
    const QList<std::tuple<QString, QString, QString>> cases = {
        // name, canonical form, language part
        {"en", "en", "en"},
        {"zh-cn", "zh_CN", "zh"},
        {"en_us", "en_US", "en"},
        {"EN_US", "EN_US", "en"},
        {"zh_Hans_CN", "zh_Hans_CN", "zh"},
        {"zh-Hant", "zh_Hant", "zh"},  // a part of 4 characters keeps its case
        {"fil-ph", "fil_PH", "fil"},   // separator at the fourth character
        {"zh_TW", "zh_TW", "zh"},
        {"en-u", "en-u", "en"},  // 4 characters stay as they are
        {"english", "english", "english"},
    };
    for (const auto& [name, canonical, language] : cases) {
        EXPECT_EQ(canonicalizedLocale(name), canonical) << name.toStdString();
        EXPECT_EQ(languagePart(name), language) << name.toStdString();
    }
}

TEST(LocaleNames, NameOfALocale) {
    const QList<std::pair<Locale, QString>> cases = {
        {Locale("en"), "en"},
        {Locale("en", QString()), "en"},  // a present but empty country
        {Locale("zh", "CN"), "zh_CN"},
        {Locale::fromSubtags("zh", "Hans", "CN"), "zh_Hans_CN"},
        {Locale::fromSubtags("zh", "Hant", QString()), "zh"},
        {Locale::fromSubtags("sr", "Latn", std::nullopt), "sr_Latn"},
        {Locale("iw", "IL"), "he_IL"},  // deprecated codes read as their current ones
        {Locale("in"), "id"},
        {Locale("my", "BU"), "my_MM"},
        {Locale("de", "DD"), "de_DE"},
        {Locale::fromTag("zh-cn"), "zh_CN"},
        {Locale::fromTag("zh-hant-tw"), "zh_Hant_TW"},
        {Locale::fromTag("es-419"), "es_419"},
        {Locale::fromTag("en-US-posix"), "en_US"},
    };
    for (const auto& [locale, name] : cases) {
        EXPECT_EQ(localeNameOf(locale), name) << locale.toString().toStdString();
    }
    EXPECT_EQ(Locale("iw"), Locale("he"));
    EXPECT_NE(Locale("en"), Locale("en", QString()));
}

// The interface's resolution against the four supported locales.
TEST(LanguageChoice, InterfaceResolvesAgainstTheSupportedLocales) {
    const QList<std::pair<QStringList, QString>> cases = {
        {{"zh_Hant_TW"}, "zh_CN"},
        {{"zh-cn"}, "zh_CN"},
        {{"zh-Hans-CN"}, "zh_CN"},
        {{"zh"}, "zh_CN"},
        {{"en_US"}, "en"},
        {{"en_GB"}, "en"},
        {{"fr_FR"}, "en"},  // no catalogue: the first supported locale
        {{"de"}, "en"},
        {{"ja"}, "ja"},
        {{"ja_JP"}, "ja"},
        {{"ru"}, "ru"},
        {{"ru_UA"}, "ru"},
        {{"bo_CN"}, "zh_CN"},  // no language match: the country decides
        {{"fr_FR", "ru_RU"}, "ru"},
        {{"bo_CN", "ja"}, "ja"},  // a later language match beats an earlier country match
        {{}, "en"},
    };
    for (const auto& [preferred, expected] : cases) {
        QList<Locale> locales;
        for (const QString& tag : preferred)
            locales << Locale::fromTag(tag);
        EXPECT_EQ(interfaceLocale(std::nullopt, locales).toString(), expected)
            << preferred.join(u',').toStdString();
    }
    // A setting replaces the system's list; it is resolved the same way.
    EXPECT_EQ(interfaceLocale(Locale("zh", "CN"), {Locale("fr", "FR")}).toString(), "zh_CN");
    EXPECT_EQ(interfaceLocale(Locale("ja"), {Locale("ru")}).toString(), "ja");
    // Start-up takes the setting or the system's locale as it is, without resolving it.
    EXPECT_EQ(startupLocale(std::nullopt, Locale::fromTag("zh_Hant_TW")).toString(), "zh_Hant_TW");
    EXPECT_EQ(startupLocale(Locale("ru"), Locale::fromTag("fr_FR")).toString(), "ru");
}

TEST(PluralRules, EnglishRussianJapaneseAndChinese) {
    using enum PluralCategory;
    const QList<qint64> counts = {0, 1, 2, 5, 11, 21, 22, 111};
    const QList<std::pair<QString, QList<PluralCategory>>> cases = {
        {"en", {other, one, other, other, other, other, other, other}},
        {"ru", {many, one, few, many, many, one, few, many}},
        {"ja", {other, other, other, other, other, other, other, other}},
        {"zh", {other, other, other, other, other, other, other, other}},
    };
    for (const auto& [language, expected] : cases) {
        for (qsizetype i = 0; i < counts.size(); ++i) {
            EXPECT_EQ(pluralCategoryOf(language, counts[i]), expected[i])
                << language.toStdString() << " " << counts[i];
        }
    }
    // Russian around the teens, where the last digit alone would mislead.
    const QList<std::pair<qint64, PluralCategory>> russian = {
        {3, few},
        {4, few},
        {12, many},
        {14, many},
        {101, one},
        {104, few},
        {112, many},
        {-21, one},
        {1000000001, one},
        {20, many},
        {std::numeric_limits<qint64>::min(), many},
    };
    for (const auto& [n, category] : russian)
        EXPECT_EQ(pluralCategoryOf("ru", n), category) << n;
    EXPECT_EQ(pluralCategoryOf("fr", 0), other);  // unknown languages follow English
}

}  // namespace
