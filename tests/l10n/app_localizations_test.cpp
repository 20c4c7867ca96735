/*
 * Follows text lookup from choosing and loading a locale to the text returned, with the fallbacks
 * for a language or key that has no entry. Most cases run through Texts, which starts a fresh
 * thread and serves small fixtures in place of the compiled catalogues, noting each name asked
 * for. An AppLocalizations object holds no language of its own but reads the thread's current one
 * at each call, so tests load another language and then ask the same object again. The last two
 * tests load nothing and check language support and scopes in an object tree.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QObject>
#include <QScopedPointer>
#include <thread>

#include "l10n/app_localizations.h"
#include "l10n/language_choice.h"
#include "l10n/messages_all.h"

using namespace ostrune;

namespace {

// Small stand-ins for the other three languages, so lookup and language choice are tested
// apart from the translations. The Russian forms are the real ones.
const QHash<QString, QByteArray> kFixtureCatalogues = {
    {"ja", R"({"about": "概要", "daysAgo": {"arg": "count", "other": "{count}日前"},
               "emptyTip": {"arg": "label", "text": "{label}は空欄にできません"},
               "home": "ホーム", "zh_CN": "簡体字中国語"})"},
    {"ru", R"({"about": "О программе",
               "daysAgo": {"arg": "count", "one": "{count} день назад", "few": "{count} дня назад",
                           "many": "{count} дней назад", "other": "{count} дня назад"},
               "home": "Главная"})"},
    {"zh_CN", R"({"about": "关于", "daysAgo": {"arg": "count", "other": "{count} 天前"},
                  "home": "首页", "mixedPort": {"arg": "label", "text": "{label}"}})"},
};

// Texts belong to the thread that loaded them, so every case starts on a thread of its own with
// nothing loaded; the fixture catalogues stand in for the compiled ones, English excepted.
struct Texts {
    // A name is noted before its catalogue is looked up, so the list shows what was asked for,
    // found or not.
    QStringList built;  // catalogues handed out, in order

    template <typename F>
    void run(F&& body) {
        // Joined before run returns, so the references captured here stay valid, even for a
        // temporary as in Texts().run(...). An exception that left the body would end the whole
        // process, as it would leave the thread's function.
        std::thread([&] {
            setCatalogueFinder([this](const QString& name) {
                built << name;
                const auto fixture = kFixtureCatalogues.find(name);
                return fixture == kFixtureCatalogues.end()
                           ? findCompiledCatalogue(name)
                           : MessageLookup::fromJson(*fixture, name);
            });
            body();
        }).join();
    }
};

// Gives "none" when the current locale has no catalogue, so that the tables can state this case as
// a plain string.
QString catalogueName() {
    const MessageLookup* catalogue = currentCatalogue();
    return catalogue ? catalogue->localeName() : QStringLiteral("none");
}

TEST(TextLookup, BeforeTheFirstLoadTextsAreEnglishAndRuntimeKeysComeBackUnchanged) {
    Texts().run([] {
        EXPECT_EQ(currentLocaleName(), u"en_US");
        EXPECT_EQ(AppLocalizations::current(), nullptr);
        EXPECT_EQ(registeredLocaleNames(), QStringList());
        const AppLocalizations l10n;
        // The typed accessors carry their English text with them and need no catalogue, plural
        // forms included. byKey has nothing but the key to go by and returns it.
        EXPECT_EQ(l10n.about(), u"About");
        EXPECT_EQ(l10n.daysAgo(0), u"0 days ago");
        EXPECT_EQ(l10n.byKey(QStringLiteral("home")), u"home");
    });
}

// No language setting: the system's locale at start-up, then the interface's resolution.
TEST(TextLookup, SystemLocaleDecidesTheLanguageInTwoStages) {
    struct Case {
        const char* system;
        const char* startupName;
        const char* startupCatalogue;
        const char* startupHome;
        const char* interfaceName;
        const char* about;  // once the interface has loaded
    };
    // In the first row, zh_Hant_TW keeps its name at start-up and finds no catalogue, so the key
    // "home" comes back as it is; the interface then settles on zh_CN. fr_FR starts the same way
    // but ends at English, while zh-cn is brought to the form zh_CN and finds its catalogue at
    // once.
    const Case cases[] = {
        {"zh_Hant_TW", "zh_Hant_TW", "none", "home", "zh_CN", "关于"},
        {"zh-cn", "zh_CN", "zh_CN", "首页", "zh_CN", "关于"},
        {"en_US", "en_US", "en", "Home", "en", "About"},
        {"fr_FR", "fr_FR", "none", "home", "en", "About"},
        {"ja", "ja", "ja", "ホーム", "ja", "概要"},
        {"ru", "ru", "ru", "Главная", "ru", "О программе"},
    };
    for (const Case& c : cases) {
        Texts().run([&] {
            const Locale system = Locale::fromTag(c.system);
            const AppLocalizations l10n =
                AppLocalizations::load(startupLocale(std::nullopt, system));
            EXPECT_EQ(currentLocaleName(), c.startupName) << c.system;
            EXPECT_EQ(catalogueName(), c.startupCatalogue) << c.system;
            EXPECT_EQ(l10n.byKey(QStringLiteral("home")), c.startupHome) << c.system;
            if (catalogueName() == u"none") {
                EXPECT_EQ(l10n.about(), u"About") << c.system;
            }

            // A system language outside the supported ones has to resolve to English; among the
            // rows this concerns fr_FR.
            const Locale resolved = interfaceLocale(std::nullopt, {system});
            EXPECT_TRUE(AppLocalizations::delegate().isSupported(system) ||
                        resolved == Locale("en"))
                << c.system;
            // The returned object is not needed: loading changes the thread's current language,
            // which the earlier l10n then follows.
            AppLocalizations::delegate().load(resolved);
            EXPECT_EQ(currentLocaleName(), c.interfaceName) << c.system;
            EXPECT_EQ(catalogueName(), c.interfaceName) << c.system;
            // An instance made earlier follows the language of the moment.
            EXPECT_EQ(l10n.about(), c.about) << c.system;
        });
    }
}

TEST(TextLookup, LanguageSettingWinsOverTheSystem) {
    for (const auto& [setting, about] :
         {std::pair{Locale("zh", "CN"), "关于"}, std::pair{Locale("ja"), "概要"}}) {
        Texts().run([&] {
            // French alone would lead to the English "About" in both stages, so the expected text
            // can only come from the setting.
            const AppLocalizations l10n =
                AppLocalizations::load(startupLocale(setting, Locale::fromTag("fr_FR")));
            EXPECT_EQ(l10n.about(), about);
            AppLocalizations::load(interfaceLocale(setting, {Locale::fromTag("fr_FR")}));
            EXPECT_EQ(l10n.about(), about);
        });
    }
}

TEST(TextLookup, OnlyLoadableNamesFindACatalogue) {
    Texts t;
    t.run([] {
        // A bare "zh" finds nothing because the Chinese catalogue is named zh_CN, and zh_TW is not
        // led over to it. "english" shows that a name is not matched by its beginning.
        for (const char* name : {"fr_FR", "zh", "zh_TW", "zh_Hans_CN", "english", ""}) {
            EXPECT_FALSE(initializeMessages(QString::fromLatin1(name))) << name;
        }
        EXPECT_EQ(registeredLocaleNames(), QStringList());
        // The three names load in different ways: zh-cn through its canonical form zh_CN, EN_GB
        // and ru-ru through their language parts en and ru.
        EXPECT_TRUE(initializeMessages(QStringLiteral("zh-cn")));
        EXPECT_TRUE(initializeMessages(QStringLiteral("EN_GB")));
        EXPECT_TRUE(initializeMessages(QStringLiteral("ru-ru")));
        EXPECT_EQ(registeredLocaleNames(), QStringList({"en", "ru", "zh_CN"}));
        // The current name finds its catalogue through its canonical form or language part.
        setCurrentLocaleName(QStringLiteral("zh-cn"));
        EXPECT_EQ(catalogueName(), u"zh_CN");
        setCurrentLocaleName(QStringLiteral("ru_UA"));
        EXPECT_EQ(catalogueName(), u"ru");
        // The zh_CN catalogue is loaded by now, and still zh_TW does not borrow it: another
        // country of the same language is no match.
        setCurrentLocaleName(QStringLiteral("zh_TW"));
        EXPECT_EQ(catalogueName(), u"none");
    });
    // The six refused names do not appear, so they were turned down before the finder was asked.
    // This list is in order of loading, whereas the registered names above come sorted.
    EXPECT_EQ(t.built, QStringList({"zh_CN", "en", "ru"}));
}

TEST(TextLookup, LoadingALanguageAgainBuildsNothingNew) {
    Texts t;
    t.run([] {
        AppLocalizations::load(Locale("ru"));
        AppLocalizations::load(Locale("en"));
        // ru_RU falls back to the language part ru, which is already loaded, so neither this load
        // nor the next asks the finder again.
        AppLocalizations::load(Locale("ru", "RU"));
        AppLocalizations::load(Locale("ru"));
        EXPECT_EQ(registeredLocaleNames(), QStringList({"en", "ru"}));
        EXPECT_EQ(currentLocaleName(), u"ru");
        EXPECT_NE(AppLocalizations::current(), nullptr);
    });
    EXPECT_EQ(t.built, QStringList({"ru", "en"}));
}

TEST(TextLookup, PluralFormsFollowTheRulesOfTheLanguage) {
    // The counts sit at the edges of the Russian rules: 1 and 21 take "one", 2 and 22 "few", and
    // 0, 5, 11 and 111 "many", since a number ending in 11 is an exception to the rule for a final
    // 1. English has a singular for 1 alone, so 21 and 111 must be plural there.
    const QList<qint64> counts = {0, 1, 2, 5, 11, 21, 22, 111};
    const QList<std::pair<const char*, QStringList>> cases = {
        {"ru",
         {"0 дней назад", "1 день назад", "2 дня назад", "5 дней назад", "11 дней назад",
          "21 день назад", "22 дня назад", "111 дней назад"}},
        {"ja", {"0日前", "1日前", "2日前", "5日前", "11日前", "21日前", "22日前", "111日前"}},
        {"en",
         {"0 days ago", "1 day ago", "2 days ago", "5 days ago", "11 days ago", "21 days ago",
          "22 days ago", "111 days ago"}},
        // No catalogue: the English forms, chosen by the English rules whatever the locale.
        {"fr_FR",
         {"0 days ago", "1 day ago", "2 days ago", "5 days ago", "11 days ago", "21 days ago",
          "22 days ago", "111 days ago"}},
        {"uk_UA",
         {"0 days ago", "1 day ago", "2 days ago", "5 days ago", "11 days ago", "21 days ago",
          "22 days ago", "111 days ago"}},
    };
    // The two locales without a catalogue tell the rules apart: Ukrainian would treat 21 like 1
    // and French would treat 0 as singular, yet "21 days ago" and "0 days ago" are expected.
    for (const auto& [locale, expected] : cases) {
        Texts().run([&] {
            const AppLocalizations l10n = AppLocalizations::load(Locale::fromTag(locale));
            for (qsizetype i = 0; i < counts.size(); ++i) {
                EXPECT_EQ(l10n.daysAgo(counts[i]), expected[i]) << locale << " " << counts[i];
            }
        });
    }
}

TEST(TextLookup, ArgumentsAreInsertedUnchanged) {
    Texts().run([] {
        const AppLocalizations l10n = AppLocalizations::load(Locale("en"));
        // A null string is inserted as an empty one, and the space that followed the placeholder
        // stays.
        EXPECT_EQ(l10n.emptyTip(QString()), u" cannot be empty");
        // The text of one message serves as the argument of another: "Mixed Port" fills the label
        // of the port message.
        EXPECT_EQ(l10n.portTip(l10n.mixedPort()), u"Mixed Port must be between 1024 and 49151");
        // An argument that looks like a placeholder is not expanded again.
        EXPECT_EQ(l10n.emptyTip(QStringLiteral("{label}")), u"{label} cannot be empty");
        // These are the placeholders of QString::arg and of regular expression replacement. They
        // come back untouched, so the insertion must not go through a mechanism that interprets
        // them.
        EXPECT_EQ(l10n.details(QStringLiteral("%1 $& \\1")), u"%1 $& \\1 details");
        AppLocalizations::load(Locale("ja"));
        EXPECT_EQ(l10n.emptyTip(QString()), u"は空欄にできません");
    });
}

TEST(TextLookup, KeysACatalogueLacksOrHoldsOfAnotherKindFallBack) {
    Texts().run([] {
        const AppLocalizations l10n = AppLocalizations::load(Locale("zh", "CN"));
        EXPECT_EQ(l10n.tip(), u"tip");  // lacking: the English text
        // Only the sentence falls back to English; the argument is inserted as given, which makes
        // a text of two languages.
        EXPECT_EQ(l10n.emptyTip(QStringLiteral("端口")), u"端口 cannot be empty");
        EXPECT_EQ(l10n.mixedPort(), u"Mixed Port");  // a routine where a text belongs
        // The same fixture entry as above, but the outcome differs: the accessor has an English
        // text to fall back on, byKey returns the key.
        EXPECT_EQ(l10n.byKey(QStringLiteral("mixedPort")), u"mixedPort");
        EXPECT_EQ(l10n.byKey(QStringLiteral("action_start")), u"action_start");
        EXPECT_EQ(l10n.byKey(QStringLiteral("recommendations")), u"recommendations");
    });
}

TEST(TextLookup, RuntimeKeysInEnglish) {
    Texts().run([] {
        // There is no English fixture, so these texts come from the compiled catalogue.
        const AppLocalizations l10n = AppLocalizations::load(Locale("en"));
        const QList<std::pair<QString, QString>> cases = {
            {"rule", "Rule"},
            {"global", "Global"},
            {"tools", "Tools"},
            {"requestsDesc", "View recently request records"},
            {"zh_CN", "Simplified Chinese"},
            {"restoreStrategy_override", "Override"},
            {"action_start", "Start/Stop"},
            {"tonalSpotScheme", "TonalSpot"},
            {"expand", "Standard"},
            {"tab", "Tab"},
            {"recommendations", "recommendations"},  // a page without a key
            {"", ""},
            {"emptyTip", "emptyTip"},  // a message that needs its argument
        };
        for (const auto& [key, text] : cases)
            EXPECT_EQ(l10n.byKey(key), text) << key.toStdString();
        EXPECT_EQ(l10n.defaultText(), u"Default");
        // auto and delete are C++ keywords, hence the trailing underscore in the accessors' names.
        EXPECT_EQ(l10n.auto_(), u"Auto");
        EXPECT_EQ(l10n.delete_(), u"Delete");
    });
}

// Another thread, such as a background job, has no language of its own: English.
TEST(TextLookup, OtherThreadsSeeNoLoadedLanguage) {
    Texts().run([] {
        AppLocalizations::load(Locale("ru"));
        EXPECT_EQ(AppLocalizations().about(), u"О программе");
        // Started while Russian is current on the outer thread, so a language shared between
        // threads would show up here as Russian text.
        std::thread([] {
            EXPECT_EQ(currentLocaleName(), u"en_US");
            EXPECT_EQ(AppLocalizations().about(), u"About");
            EXPECT_EQ(AppLocalizations().byKey(QStringLiteral("home")), u"home");
        }).join();
    });
}

TEST(TextLookup, CurrentAppLocalizationsFollowsLaterLoads) {
    Texts().run([] {
        AppLocalizations::load(Locale("en"));
        // The reference is kept across the loads below: the object stays at the same address and
        // only the language it reads changes.
        const AppLocalizations& texts = currentAppLocalizations();
        EXPECT_EQ(texts.about(), u"About");
        AppLocalizations::load(Locale("ru"));
        EXPECT_EQ(&currentAppLocalizations(), &texts);
        EXPECT_EQ(texts.daysAgo(22), u"22 дня назад");
        // French has no catalogue, so the texts return to English instead of staying with the
        // Russian loaded before.
        AppLocalizations::load(Locale("fr"));
        EXPECT_EQ(texts.about(), u"About");
    });
}

TEST(TextLookup, DelegateSupportsLanguagesRegardlessOfCountryAndScript) {
    const AppLocalizationDelegate& delegate = AppLocalizations::delegate();
    QStringList supported;
    for (const Locale& l : AppLocalizationDelegate::supportedLocales())
        supported << l.toString();
    EXPECT_EQ(supported, QStringList({"en", "ja", "ru", "zh_CN"}));
    // Support looks at the language part alone. zh_TW counts as supported although it finds no
    // catalogue by that name; choosing zh_CN for it is left to interfaceLocale.
    for (const char* tag : {"zh_TW", "zh_Hant_HK", "zh", "en_GB", "ja_JP", "ru"}) {
        EXPECT_TRUE(delegate.isSupported(Locale::fromTag(tag))) << tag;
    }
    for (const char* tag : {"fr_FR", "de", "uk_UA"}) {
        EXPECT_FALSE(delegate.isSupported(Locale::fromTag(tag))) << tag;
    }
    EXPECT_FALSE(delegate.shouldReload(delegate));
}

TEST(TextLookup, ScopeIsFoundFromAnyObjectBelowItsRoot) {
    QObject outside;
    QScopedPointer<QObject> root(new QObject);
    // The leaf sits two levels below the root, so the lookup has to climb past an object that has
    // no scope of its own.
    QObject* leaf = new QObject(new QObject(root.get()));
    EXPECT_EQ(AppLocalizations::maybeOf(leaf), nullptr);
    // Without a scope, of() throws where maybeOf() returns null, so callers that can do without
    // texts use the latter.
    EXPECT_THROW(AppLocalizations::of(leaf), std::logic_error);

    AppLocalizations::provideScope(root.get(), AppLocalizations());
    const AppLocalizations* first = AppLocalizations::maybeOf(leaf);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&AppLocalizations::of(root.get()), first);
    EXPECT_EQ(AppLocalizations::maybeOf(&outside), nullptr);
    EXPECT_EQ(AppLocalizations::maybeOf(nullptr), nullptr);

    // A rebuilt root replaces its scope rather than stacking another.
    AppLocalizations::provideScope(root.get(), AppLocalizations());
    // The two children are the object between root and leaf and a single scope; a stacked second
    // scope would make three.
    EXPECT_EQ(root->children().size(), 2);
    EXPECT_NE(AppLocalizations::maybeOf(leaf), nullptr);
}

}  // namespace
