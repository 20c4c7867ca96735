// The Japanese, Russian and Simplified Chinese catalogues: the texts that other parts of the
// application rely on, exactly; the few texts that stay in English; one word for each term of
// the application throughout a language; and lookups in each language through the accessors.
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <thread>

#include "l10n/app_localizations.h"
#include "l10n/messages_all.h"

using namespace ostrune;

namespace {

// The position in this list matters: the tests index arrays laid out as Japanese, Russian, Chinese
// with the same i, so reordering or inserting a language here means changing those arrays and the
// table columns as well.
const QStringList kLanguages = {QStringLiteral("ja"), QStringLiteral("ru"),
                                QStringLiteral("zh_CN")};

// A key's message in a compiled catalogue applied to an optional argument, or a marker that
// names what went wrong.
QString evaluate(const QString& locale, const QString& key, const char* argument) {
    // A language without a catalogue or a key without a message comes back as a marker in angle
    // brackets. The comparison in the calling test then fails with that marker in its output, and
    // the remaining rows still run.
    const auto catalogue = findCompiledCatalogue(locale);
    if (!catalogue)
        return QStringLiteral("<no catalogue>");
    const Message* message = catalogue->find(key);
    if (!message)
        return QStringLiteral("<missing>");
    // The kind of the message must agree with whether an argument was passed, so a test of a text
    // also tests its kind. An argument given to a plain message yields "<plain>", and a missing
    // one yields "<needs an argument>" or "<needs a count>".
    switch (message->kind()) {
        case Message::Kind::plain:
            return argument ? QStringLiteral("<plain>") : message->text();
        case Message::Kind::argument:
            return argument ? message->apply(QString::fromUtf8(argument))
                            : QStringLiteral("<needs an argument>");
        case Message::Kind::plural:
            // Counts arrive as text so that one table column can serve both kinds. toLongLong
            // gives 0 for text that is no number, so a mistyped count would be evaluated as 0. The
            // language code goes along because the plural form depends on the language.
            return argument ? message->apply(QByteArray(argument).toLongLong(),
                                             catalogue->languageCode())
                            : QStringLiteral("<needs a count>");
    }
    return {};
}

// The Japanese and Russian cells of locationPermissionGuide both expect this English text, with
// the argument "Ostrune" already in place. The key is therefore also in the list of texts that
// stay in English, while Chinese has a translation.
const char* const kGuideEnglish =
    "1. Open System Settings > Privacy & Security\n2. Choose Location Services\n3. Find and "
    "check Ostrune in the right list\n\nAfter completing the setup, return to the app and use it "
    "normally. Thank you for your cooperation.";

// A text that other parts depend on, per language; a null cell is not fixed for that language.
struct Given {
    const char* key;
    // An empty string is not the same as null here: "" is still passed as an argument and has to
    // vanish from the text, while null demands a message that takes none.
    const char* argument;  // null: a fixed text
    const char* ja;
    const char* ru;
    const char* zh;
};

// The rows with an empty argument pin the spacing around the placeholder. emptyTip with "" gives "
// не может быть пустым" with a leading space in Russian, but "は空欄にできません" without one in Japanese.
const Given kGiven[] = {
    {"deleteMultipTip", "ABC", "選択されたABCを削除してもよろしいですか？",
     "Вы уверены, что хотите удалить выбранные ABC?", "确定删除选中的ABC吗？"},
    {"deleteTip", "ABC", "現在のABCを削除してもよろしいですか？",
     "Вы уверены, что хотите удалить текущий ABC?", "确定删除当前ABC吗？"},
    {"details", "ABC", "ABC詳細", "Детали ABC", "ABC详情"},
    {"emptyTip", "ABC", "ABCは空欄にできません", "ABC не может быть пустым", "ABC不能为空"},
    {"emptyTip", "", "は空欄にできません", " не может быть пустым", "不能为空"},
    {"existsTip", "ABC", "現在のABCは既に存在しています", "Текущий ABC уже существует",
     "ABC当前已存在"},
    {"invalidFormatTip", "ABC", "ABCの形式が正しくありません", "ABC имеет недопустимый формат",
     "ABC格式不正确"},
    {"invalidPolicy", "ABC", "ABC は無効なポリシーです", "ABC является недопустимой политикой",
     "ABC 是一个无效的策略"},
    {"invalidProxy", "ABC", "ABC は無効なプロキシです", "ABC является недопустимым прокси",
     "ABC 是一个无效的代理"},
    {"invalidProxyProvider", "ABC", "ABC は無効なプロキシプロバイダーです",
     "ABC является недопустимым провайдером прокси", "ABC 是一个无效的代理集"},
    {"invalidSubRule", "ABC", "ABC は無効なSUB_RULEです", "ABC является недопустимым подправилом",
     "ABC 是一个无效的SUB_RULE"},
    {"invalidSubRule", "", " は無効なSUB_RULEです", " является недопустимым подправилом",
     " 是一个无效的SUB_RULE"},
    {"nullTip", "ABC", "まだABCはありません", "ABC пока отсутствуют", "暂无ABC"},
    {"numberTip", "ABC", "ABCは数字でなければなりません", "ABC должно быть числом",
     "ABC必须为数字"},
    {"portTip", "ABC", "ABC は 1024 から 49151 の間でなければなりません",
     "ABC должен быть числом от 1024 до 49151", "ABC 必须在 1024 到 49151 之间"},
    {"selectedCountTitle", "3", "3 項目が選択されています", "Выбрано 3 элементов", "已选择 3 项"},
    {"urlTip", "ABC", "ABCはURLである必要があります", "ABC должен быть URL", "ABC必须为URL"},
    {"locationPermissionGuide", "Ostrune", kGuideEnglish, kGuideEnglish,
     "1. 打开 系统设置 > 隐私与安全性\n2. 选择 定位服务\n3. 在右侧列表中找到并勾选 "
     "Ostrune\n\n完成设置后，返回应用即可正常使用。感谢您的配合。"},
    {"daysAgo", "1", "1日前", "1 день назад", "1 天前"},
    {"hoursAgo", "1", "1時間前", "1 час назад", "1 小时前"},
    {"minutesAgo", "1", "1分前", "1 минута назад", "1 分钟前"},
    {"monthsAgo", "1", "1ヶ月前", "1 месяц назад", "1 个月前"},
    {"yearsAgo", "1", "1年前", "1 год назад", "1 年前"},
    {"appTranslocationTip", nullptr,
     "アプリが隔離された場所で実行されているため、TUN "
     "を起動できません。Ostrune を「アプリケーション」フォルダに移動してから再度開いてください。",
     "Приложение запущено из изолированного расположения, TUN не может запуститься. Переместите "
     "Ostrune в папку «Программы» и откройте снова.",
     "应用正在隔离环境中运行，无法开启虚拟网卡。请将 Ostrune "
     "拖入“应用程序”文件夹后重新打开。"},
    {"en", nullptr, "英語", "Английский", "英语"},
    {"ja", nullptr, "日本語", "Японский", "日语"},
    {"ru", nullptr, "ロシア語", "Русский", "俄语"},
    {"zh_CN", nullptr, "簡体字中国語", "Упрощенный китайский", "中文简体"},
    {"entries", nullptr, " エントリ", " записей", "个条目"},
    {"tun", nullptr, "TUN", "TUN", nullptr},
    {"action_tun", nullptr, "TUN", "TUN", nullptr},
    {"url", nullptr, "URL", "URL", "URL"},
    {"logcat", nullptr, nullptr, "Logcat", nullptr},
    {"fallback", nullptr, nullptr, nullptr, "Fallback"},
};

TEST(TranslatedCatalogues, GivenTextsAreExact) {
    for (const Given& g : kGiven) {
        // Same order as kLanguages, so expected[i] belongs to kLanguages[i].
        const char* expected[] = {g.ja, g.ru, g.zh};
        for (qsizetype i = 0; i < kLanguages.size(); ++i) {
            if (!expected[i])
                continue;
            // For the row "details" with "ABC", i = 0 compares the Japanese result with "ABC詳細", i
            // = 1 the Russian one with "Детали ABC" and i = 2 the Chinese one with "ABC详情".
            EXPECT_EQ(evaluate(kLanguages[i], QString::fromLatin1(g.key), g.argument),
                      QString::fromUtf8(expected[i]))
                << kLanguages[i].toStdString() << " " << g.key << " with "
                << (g.argument ? g.argument : "no argument");
        }
    }
}

TEST(TranslatedCatalogues, TimesAgoTakeTheFormsOfTheLanguage) {
    struct Forms {
        const char* key;
        const char* ja;  // after the count
        const char* zh;
        const char* ruOne;
        const char* ruFew;
        const char* ruMany;
    };
    // The Chinese endings carry their own leading space and the Japanese ones have none, because
    // both are appended directly to the digits: 5 gives "5日前" and "5 天前".
    const Forms forms[] = {
        {"daysAgo", "日前", " 天前", "день", "дня", "дней"},
        {"hoursAgo", "時間前", " 小时前", "час", "часа", "часов"},
        {"minutesAgo", "分前", " 分钟前", "минута", "минуты", "минут"},
        {"monthsAgo", "ヶ月前", " 个月前", "месяц", "месяца", "месяцев"},
        {"yearsAgo", "年前", " 年前", "год", "года", "лет"},
    };
    enum Form { one, few, many };
    // Russian picks the form by the last digits: 1 takes the first form, 2 to 4 the second, the
    // rest the third, and 11 to 14 take the third despite their last digit. Hence 21 and 101 are
    // "one", 104 is "few", and 11, 12, 111 and 112 are "many".
    const std::pair<qint64, Form> russian[] = {
        {0, many},  {1, one},   {2, few},    {3, few},    {4, few},    {5, many},
        {11, many}, {12, many}, {14, many},  {20, many},  {21, one},   {22, few},
        {101, one}, {104, few}, {111, many}, {112, many}, {1001, one},
    };
    for (const Forms& f : forms) {
        const QString key = QString::fromLatin1(f.key);
        for (const auto& [n, form] : russian) {
            // The array has to stay alive for the three evaluate calls below, which receive a
            // pointer into it.
            const QByteArray count = QByteArray::number(n);
            const char* word = form == one ? f.ruOne : form == few ? f.ruFew : f.ruMany;
            // The count fills %1 and the word %2, so 22 with daysAgo expects "22 дня назад" and
            // 111 expects "111 дней назад".
            EXPECT_EQ(evaluate(QStringLiteral("ru"), key, count.constData()),
                      QStringLiteral("%1 %2 назад").arg(n).arg(QString::fromUtf8(word)))
                << f.key << " " << n;
            // Japanese and Chinese have one text for every count.
            EXPECT_EQ(evaluate(QStringLiteral("ja"), key, count.constData()),
                      QString::number(n) + QString::fromUtf8(f.ja))
                << f.key << " " << n;
            EXPECT_EQ(evaluate(QStringLiteral("zh_CN"), key, count.constData()),
                      QString::number(n) + QString::fromUtf8(f.zh))
                << f.key << " " << n;
        }
        // The form for fractions, which no caller passes, reads like the few form.
        const QStringList texts =
            findCompiledCatalogue(QStringLiteral("ru"))->find(key)->sourceTexts();
        // The size is checked before indexing, since texts[3] would be out of range in a message
        // with fewer forms. Index 1 holds the few form and index 3 the one for fractions. A
        // failure here ends the whole test, so later keys are not looked at.
        ASSERT_EQ(texts.size(), 4) << f.key;
        EXPECT_EQ(texts[3], texts[1]) << f.key;
    }
}

// The texts that stay English: a few the catalogues share with the English one on purpose, and
// the product's terms. Any other equal text is a translation left out.
TEST(TranslatedCatalogues, OnlyTheListedTextsStayInEnglish) {
    // Shared by Japanese and Russian, which each add one key of their own below. Chinese does not
    // build on this set, because it translates nearly all of these texts.
    const QSet<QString> kept = {
        "batteryOptimizationDesc",
        "createProfile",
        "excludeSsids",
        "excludeSsidsDesc",
        "ignoreBatteryOptimization",
        "locationPermission",
        "locationPermissionDesc",
        "locationPermissionGuide",
        "locationPermissionRequired",
        "onDemand",
        "onDemandDesc",
        "prerequisites",
        "ssidsEmpty",
        "tun",
        "action_tun",
        "url",
    };
    // "tun" is missing from the Chinese set because that language has its own word for it, which
    // the accessor test below expects as "虚拟网卡".
    const QHash<QString, QSet<QString>> expected = {
        {"ja", kept + QSet<QString>{"ruleActionGeositeDesc"}},
        {"ru", kept + QSet<QString>{"logcat"}},
        {"zh_CN", {"url", "fallback"}},
    };
    const MessageLookup* english = englishMessages();
    ASSERT_NE(english, nullptr);
    for (const QString& language : kLanguages) {
        const auto catalogue = findCompiledCatalogue(language);
        ASSERT_NE(catalogue, nullptr) << language.toStdString();
        QSet<QString> same;
        for (auto it = english->messages().begin(); it != english->messages().end(); ++it) {
            const Message* own = catalogue->find(it.key());
            // All source texts of a message are compared at once, so a plural message counts as
            // English only if every form is equal. A key absent from the translated catalogue is
            // not counted as equal and does not show up in this test.
            if (own && own->sourceTexts() == it.value().sourceTexts())
                same.insert(it.key());
        }
        // Comparing whole sets catches both directions: a text newly left in English, and a listed
        // text that has since been translated and must come off the list.
        EXPECT_EQ(same, expected.value(language)) << language.toStdString();
    }
}

// Each term of the application has one word in a language: every text whose English text names
// the term names it with that word.
TEST(TranslatedCatalogues, TermsAreTranslatedAlike) {
    struct Term {
        const char* english;  // a pattern over the English text, any letter case
        const char* ja;       // patterns over the translation in small letters
        const char* ru;
        const char* zh;
    };
    // The lookaheads leave out compounds written with a hyphen, so "rule-set" does not demand the
    // word for rule. The Russian entries are stems that fit several endings: "уз(е)?л" matches
    // both "узел" and "узлы", and "яд(е)?р" both "ядро" and "ядер".
    const Term terms[] = {
        {R"(\bprox(y|ies)\b(?!-))", "プロキシ", "прокси", "代理"},
        {R"(\bprofiles?\b)", "プロファイル", "профил", "配置文件"},
        {R"((?<![_-])\brules?\b(?!-))", "ルール", "правил", "规则"},
        {R"(\bgroups?\b)", "グループ", "групп", "组"},
        {R"(\bnodes?\b)", "ノード", "уз(е)?л", "节点"},
        {R"(\bcores?\b|\bkernel\b)", "コア", "яд(е)?р", "内核"},
        {R"(\bpolicy\b|\b(split|basic) strategy\b)", "ポリシー", "политик", "策略"},
    };
    const MessageLookup* english = englishMessages();
    ASSERT_NE(english, nullptr);
    for (const Term& term : terms) {
        const QRegularExpression inEnglish(QString::fromUtf8(term.english),
                                           QRegularExpression::CaseInsensitiveOption);
        // A pattern that does not compile would match nothing, so it is reported here by its own
        // text and not as a term that no message names.
        ASSERT_TRUE(inEnglish.isValid()) << term.english;
        const char* words[] = {term.ja, term.ru, term.zh};
        int named = 0;
        for (auto it = english->messages().begin(); it != english->messages().end(); ++it) {
            // All forms of a message are joined, so a term that appears in just one plural form
            // still counts. The newline keeps the end of one form from running into the start of
            // the next.
            const QString englishText = it.value().sourceTexts().join(u'\n');
            if (!inEnglish.match(englishText).hasMatch())
                continue;
            // Counts the English texts that name the term. Without the check after the loop, a
            // pattern that matches no text at all would pass without having compared anything.
            ++named;
            for (qsizetype i = 0; i < kLanguages.size(); ++i) {
                const Message* own = findCompiledCatalogue(kLanguages[i])->find(it.key());
                ASSERT_NE(own, nullptr) << it.key().toStdString();
                const QString text = own->sourceTexts().join(u'\n');
                // Whether a text may stay in English is decided by the previous test, so here it
                // is skipped and not reported a second time.
                if (text == englishText)
                    continue;  // kept in English on purpose
                // The translation is put in small letters because the patterns are: "Прокси" at
                // the start of a text then matches "прокси". One occurrence anywhere in the joined
                // forms is enough.
                EXPECT_TRUE(QRegularExpression(QString::fromUtf8(words[i]))
                                .match(text.toLower())
                                .hasMatch())
                    << kLanguages[i].toStdString() << " " << it.key().toStdString() << ": "
                    << text.toStdString() << " lacks " << words[i];
            }
        }
        EXPECT_GT(named, 0) << term.english;
    }
}

// Accessors read the compiled catalogue of the loaded language, on a thread of its own.
TEST(TranslatedCatalogues, AccessorsReadTheLoadedLanguage) {
    using Checks = QList<std::pair<QString, QString>>;  // got, expected
    // The checks are functions and not ready values, so that the accessors run inside the thread,
    // after the language has been loaded there.
    const QList<std::pair<Locale, std::function<Checks(const AppLocalizations&)>>> cases = {
        {Locale("ja"),
         [](const AppLocalizations& l) -> Checks {
             // The last pair expects byKey to hand back the key itself for "recommendations". The
             // pair with 120 shows that entries() brings its own leading space in Japanese.
             return {{l.proxies(), "プロキシ"},
                     {l.emptyTip(l.port()), "ポートは空欄にできません"},
                     {l.hoursAgo(1), "1時間前"},
                     {l.daysAgo(21), "21日前"},
                     {QString::number(120) + l.entries(), "120 エントリ"},
                     {l.byKey("action_start"), "開始/停止"},
                     {l.byKey("zh_CN"), "簡体字中国語"},
                     {l.byKey("recommendations"), "recommendations"}};
         }},
        {Locale("ru"),
         [](const AppLocalizations& l) -> Checks {
             // The counts 1, 2, 5 and 21 of daysAgo go through the three Russian forms and the
             // return to the first: "день", "дня", "дней", "день".
             return {{l.proxies(), "Прокси"},
                     {l.emptyTip(l.port()), "Порт не может быть пустым"},
                     {l.daysAgo(1), "1 день назад"},
                     {l.daysAgo(2), "2 дня назад"},
                     {l.daysAgo(5), "5 дней назад"},
                     {l.daysAgo(21), "21 день назад"},
                     {l.minutesAgo(1), "1 минута назад"},
                     {l.minutesAgo(2), "2 минуты назад"},
                     {l.yearsAgo(5), "5 лет назад"},
                     {l.hoursAgo(21), "21 час назад"},
                     {QString::number(120) + l.entries(), "120 записей"},
                     {l.byKey("action_start"), "Запуск/остановка"},
                     {l.byKey("ru"), "Русский"}};
         }},
        {Locale("zh", "CN"),
         [](const AppLocalizations& l) -> Checks {
             // Unlike Japanese and Russian, the Chinese entries() has no leading space, so the
             // joined text is "120个条目".
             return {{l.proxies(), "代理"},       {l.emptyTip(l.port()), "端口不能为空"},
                     {l.hoursAgo(1), "1 小时前"}, {QString::number(120) + l.entries(), "120个条目"},
                     {l.tun(), "虚拟网卡"},       {l.byKey("action_start"), "启动/停止"},
                     {l.byKey("ja"), "日语"}};
         }},
    };
    for (const auto& [locale, checks] : cases) {
        // Joined at once, so the languages run one after another and the variables captured by
        // reference outlive the thread.
        std::thread([&] {
            // Loading comes first because currentCatalogue() is expected to return the catalogue
            // of this language afterwards. The ASSERT that follows leaves just this lambda, so the
            // other languages are still tested.
            const AppLocalizations l10n = AppLocalizations::load(locale);
            ASSERT_NE(currentCatalogue(), nullptr) << locale.toString().toStdString();
            EXPECT_EQ(currentCatalogue()->localeName(), locale.toString());
            for (const auto& [got, expected] : checks(l10n))
                EXPECT_EQ(got, expected) << locale.toString().toStdString();
        }).join();
    }
}

}  // namespace
