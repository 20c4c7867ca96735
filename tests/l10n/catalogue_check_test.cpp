/*
 * Runs catalogueProblems on the catalogues in the resources and on small handwritten ones, and
 * checks the errors of MessageLookup::fromJson directly. The first test derives a locale name from
 * each resource file and expects the lists of loadable and compiled catalogues to know it. The
 * handwritten catalogues are measured against a reference with one plain message, one plural and
 * one with an argument, so each kind of message is covered. Malformed messages are tested apart,
 * since fromJson throws for them instead of returning lines.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QDir>
#include <QFile>

#include "catalogue_check.h"
#include "l10n/message_lookup.h"
#include "l10n/messages_all.h"

using namespace ostrune;

namespace {

// The catalogues compiled in; each must pass the same check against the English one.
const QStringList kExpectedCatalogues = {QStringLiteral("en"), QStringLiteral("ja"),
                                         QStringLiteral("ru"), QStringLiteral("zh_CN")};

TEST(CatalogueCheck, CompiledCataloguesHaveTheEnglishKeysAndKinds) {
    // The pointer is dereferenced for each file below, so a null one has to end the test here.
    const MessageLookup* english = englishMessages();
    ASSERT_NE(english, nullptr);
    QStringList found;
    // English is among the files and is compared with itself, which still checks its key order,
    // duplicates, placeholders and plural forms.
    for (const QString& file : QDir(QStringLiteral(":/l10n")).entryList(QDir::Files, QDir::Name)) {
        ASSERT_TRUE(file.startsWith(u"messages_") && file.endsWith(u".json")) << file.toStdString();
        // 9 is the length of "messages_" and 5 that of ".json". For messages_zh_CN.json, 19
        // characters long, this takes 5 characters from position 9: zh_CN. The assertion above
        // guarantees both parts are there to cut off.
        const QString name = file.mid(9, file.size() - 9 - 5);
        found << name;
        EXPECT_TRUE(loadableLocaleNames().contains(name)) << name.toStdString();
        QFile source(QStringLiteral(":/l10n/") + file);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QStringList problems = test::catalogueProblems(source.readAll(), name, *english);
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n"
                                        << problems.join(u'\n').toStdString();
        EXPECT_NE(findCompiledCatalogue(name), nullptr) << name.toStdString();
    }
    // Lists are compared position by position, so the names are brought into the ascending order
    // of kExpectedCatalogues. Adding or removing a catalogue file requires the same change in that
    // list.
    found.sort();
    EXPECT_EQ(found, kExpectedCatalogues);
}

// A small reference stands in for the English catalogue.
const QByteArray kReference = R"({
  "about": "About",
  "daysAgo": {"arg": "count", "one": "1 day ago", "other": "{count} days ago"},
  "emptyTip": {"arg": "label", "text": "{label} cannot be empty"}
})";

// An empty problem stands for a catalogue that must fit without any line. Otherwise the text has
// to occur in exactly one line, while other lines may stand beside it.
struct CheckCase {
    const char* what;
    const char* locale;
    QByteArray json;
    QString problem;  // a part of the expected problem line
};

TEST(CatalogueCheck, ReportsEveryKindOfMismatch) {
    const auto reference = MessageLookup::fromJson(kReference, QStringLiteral("en"));
    // Some rows produce a second line that is not checked: with {lable} for {label}, the message
    // has an unknown placeholder and also fails to show its argument.
    const QList<CheckCase> cases = {
        {"a fitting Russian catalogue", "ru",
         R"({"about": "О программе",
             "daysAgo": {"arg": "count", "one": "{count} день назад", "few": "{count} дня назад",
                         "many": "{count} дней назад", "other": "{count} дня назад"},
             "emptyTip": {"arg": "label", "text": "{label} не может быть пустым"}})",
         QString()},
        {"missing key", "ja",
         R"({"about": "x", "daysAgo": {"arg": "count", "other": "{count}日前"}})",
         "missing key emptyTip"},
        {"extra key", "ja",
         R"({"about": "x", "aboutUs": "y", "daysAgo": {"arg": "count", "other": "{count}"},
             "emptyTip": {"arg": "label", "text": "{label}"}})",
         "key aboutUs is not in the English catalogue"},
        {"plain in place of an argument", "ja",
         R"({"about": "x", "daysAgo": {"arg": "count", "other": "{count}"}, "emptyTip": "empty"})",
         "emptyTip is plain, in English with argument"},
        {"argument renamed", "ja",
         R"({"about": "x", "daysAgo": {"arg": "count", "other": "{count}"},
             "emptyTip": {"arg": "name", "text": "{name}"}})",
         "emptyTip names its argument name, in English label"},
        {"placeholder misspelt", "ja",
         R"({"about": "x", "daysAgo": {"arg": "count", "other": "{count}"},
             "emptyTip": {"arg": "label", "text": "{lable} は空欄にできません"}})",
         "emptyTip has the unknown placeholder {lable}"},
        {"argument dropped", "zh_CN",
         R"({"about": "x", "daysAgo": {"arg": "count", "other": "天前"},
             "emptyTip": {"arg": "label", "text": "{label}"}})",
         "daysAgo does not show its argument {count}"},
        {"Russian without its few form", "ru",
         R"({"about": "x", "daysAgo": {"arg": "count", "one": "{count}", "many": "{count}",
             "other": "{count}"}, "emptyTip": {"arg": "label", "text": "{label}"}})",
         "daysAgo must have exactly the plural forms one, few, many, other"},
        {"Japanese with a one form", "ja",
         R"({"about": "x", "daysAgo": {"arg": "count", "one": "1日前", "other": "{count}日前"},
             "emptyTip": {"arg": "label", "text": "{label}"}})",
         "daysAgo must have exactly the plural forms other"},
        {"language without plural rules", "de",
         R"({"about": "x", "daysAgo": {"arg": "count", "other": "{count}"},
             "emptyTip": {"arg": "label", "text": "{label}"}})",
         "no plural rules are known for language de"},
        {"keys out of order", "ja",
         R"({"about": "x", "emptyTip": {"arg": "label", "text": "{label}"},
             "daysAgo": {"arg": "count", "other": "{count}"}})",
         "key daysAgo stands after emptyTip"},
        {"duplicate key", "ja",
         R"({"about": "x", "about": "y", "daysAgo": {"arg": "count", "other": "{count}"},
             "emptyTip": {"arg": "label", "text": "{label}"}})",
         "duplicate key about"},
        {"broken JSON", "ja", R"({"about": "x",)", "not JSON"},
    };
    for (const CheckCase& c : cases) {
        const QStringList problems =
            test::catalogueProblems(c.json, QString::fromLatin1(c.locale), *reference);
        // This case needs its own branch: an empty filter matches every line, so a fitting
        // catalogue would count 0 lines and fail the comparison with 1 below.
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(problems.isEmpty()) << c.what << ": " << problems.join(u'\n').toStdString();
            continue;
        }
        // The filter matches a part of the line, which lets "not JSON" stand for the whole parser
        // message. A count of 1 also catches a problem that is reported twice.
        EXPECT_EQ(problems.filter(c.problem).size(), 1)
            << c.what << ": " << problems.join(u'\n').toStdString();
    }
}

TEST(CatalogueCheck, MalformedMessagesAreRejectedWithTheirKey) {
    // Each row pairs a catalogue with a part of the expected error. Where that part has no key in
    // it, the key is not checked for the row.
    const QList<std::pair<QByteArray, QString>> cases = {
        {R"(["about"])", "not a JSON object"},
        {R"({"about": 1})", "key about: not a text or an object"},
        {R"({"emptyTip": {"text": "{label}"}})", "key emptyTip: \"arg\" must name the argument"},
        {R"({"emptyTip": {"arg": "a b", "text": "x"}})", "\"arg\" must name the argument"},
        {R"({"daysAgo": {"arg": "count", "text": "x", "other": "y"}})", "both \"text\" and plural"},
        {R"({"daysAgo": {"arg": "count", "one": "x"}})", "key daysAgo: no \"other\" form"},
        {R"({"daysAgo": {"arg": "count"}})", "neither \"text\" nor plural forms"},
        {R"({"daysAgo": {"arg": "count", "several": "x", "other": "y"}})",
         "unknown member several"},
        {R"({"daysAgo": {"arg": "count", "other": 2}})", "other is not a text"},
    };
    for (const auto& [json, expected] : cases) {
        try {
            // The result is dropped because the call is expected to throw; reaching the next line
            // means the malformed catalogue was accepted.
            MessageLookup::fromJson(json, QStringLiteral("ja"));
            ADD_FAILURE() << "accepted " << json.toStdString();
        } catch (const std::runtime_error& e) {
            // The handler takes std::runtime_error, so the type of the exception is tested as
            // well. The JSON library's own exceptions do not derive from it and would leave the
            // test as a failure.
            const QString what = QString::fromUtf8(e.what());
            // The locale name must be in the text too, so that an error can be traced to its
            // catalogue.
            EXPECT_TRUE(what.contains(expected) && what.contains(u"catalogue ja"))
                << what.toStdString();
        }
    }
}

}  // namespace
