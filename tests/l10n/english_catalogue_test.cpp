// The English catalogue and the accessors against a fixture of every key and its English text:
// the key list in order, the keys whose text is their words (capitalised like a sentence, or
// every word for the title-case ones), the texts given in full and the messages with an argument.
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QFile>
#include <QSet>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "l10n/app_localizations.h"
#include "l10n/messages_all.h"
#include "test_paths.h"

using namespace ostrune;
using Json = nlohmann::ordered_json;

namespace {

// The file is read and parsed on the first call and then shared. Initialisation of a local static
// is guarded by the language, so the test bodies that run on other threads can call this too.
const Json& fixture() {
    static const Json data = [] {
        QFile file(ostrune::test::sourcePath(QStringLiteral("tests/l10n/english_texts.json")));
        // An exception leaves the static uninitialised, and the next call tries to read the file
        // again.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("english_texts.json missing");
        return Json::parse(file.readAll().toStdString());
    }();
    return data;
}

// Throws if the value is not a JSON string, so a number in the wrong place of the fixture shows up
// instead of turning into text.
QString str(const Json& value) {
    return QString::fromStdString(value.get<std::string>());
}

QStringList strings(const Json& array) {
    QStringList list;
    for (const Json& v : array)
        list << str(v);
    return list;
}

// "autoCloseConnections" gives "Auto close connections"; in title case "Auto Close Connections".
QString textFromWords(const QString& key, bool titleCase) {
    QStringList words;
    for (QChar c : key) {
        // Each capital opens a new word, so an abbreviation falls apart: "URLTip" would give "U r
        // l tip". Such a key needs its text in the fixture's "texts". Digits are not capitals and
        // stay with the word before them.
        if (words.isEmpty() || c.isUpper())
            words << QString();
        words.last() += c.toLower();
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        // A word is created just before its first character is added, so index 0 exists for each
        // of them.
        if (i == 0 || titleCase)
            words[i][0] = words[i][0].toUpper();
    }
    return words.join(u' ');
}

// The expected text of every fixed key.
QHash<QString, QString> expectedFixedTexts() {
    const Json& f = fixture();
    const QStringList titleCase = strings(f["titleCase"]);
    QHash<QString, QString> texts;
    for (const QString& key : strings(f["keys"])) {
        // Keys with an argument have no fixed text; their expected results are in the cases of
        // "withArgument".
        if (f["withArgument"].contains(key.toStdString()))
            continue;
        // A text given in full wins over one formed from the key. Title case has an effect only
        // where no such text exists.
        const auto given = f["texts"].find(key.toStdString());
        texts[key] =
            given != f["texts"].end() ? str(*given) : textFromWords(key, titleCase.contains(key));
    }
    return texts;
}

// Pairs a catalogue key with the method that returns its text, so that tests can loop over the
// accessors and name the key that failed.
struct Accessor {
    QString key;
    QString (AppLocalizations::*get)() const;
};

// The .inc file is expanded here into one table row per entry. The second macro serves methods
// whose name differs from their key; the row then holds the key, which is what the fixture is
// searched by. Both macros must be defined before the include.
const QList<Accessor>& accessors() {
    static const QList<Accessor> list = {
#define OSTRUNE_L10N_TEXT(key) {QStringLiteral(#key), &AppLocalizations::key},
#define OSTRUNE_L10N_TEXT_AS(name, key) {QStringLiteral(#key), &AppLocalizations::name},
#include "l10n/app_localizations_keys.inc"
#undef OSTRUNE_L10N_TEXT
#undef OSTRUNE_L10N_TEXT_AS
    };
    return list;
}

using TextOf = std::function<QString(const AppLocalizations&, const Json&)>;

// The accessors with one argument, by key.
const QHash<QString, TextOf>& argumentAccessors() {
    // Both helpers turn a method pointer into one common signature that takes the argument as
    // JSON. The returned function holds its own copy of the pointer, so it stays valid after the
    // helper is gone. A case must carry the right type: a string for label, a number for count.
    auto label = [](QString (AppLocalizations::*get)(const QString&) const) -> TextOf {
        return [get](const AppLocalizations& l, const Json& a) { return (l.*get)(str(a)); };
    };
    auto count = [](QString (AppLocalizations::*get)(qint64) const) -> TextOf {
        return
            [get](const AppLocalizations& l, const Json& a) { return (l.*get)(a.get<qint64>()); };
    };
    using L = AppLocalizations;
    static const QHash<QString, TextOf> table = {
        {"daysAgo", count(&L::daysAgo)},
        {"deleteMultipTip", label(&L::deleteMultipTip)},
        {"deleteTip", label(&L::deleteTip)},
        {"details", label(&L::details)},
        {"emptyTip", label(&L::emptyTip)},
        {"existsTip", label(&L::existsTip)},
        {"invalidFormatTip", label(&L::invalidFormatTip)},
        {"hoursAgo", count(&L::hoursAgo)},
        {"invalidPolicy", label(&L::invalidPolicy)},
        {"invalidRuleContent", label(&L::invalidRuleContent)},
        {"invalidProxy", label(&L::invalidProxy)},
        {"invalidProxyProvider", label(&L::invalidProxyProvider)},
        {"invalidSubRule", label(&L::invalidSubRule)},
        {"locationPermissionGuide", label(&L::locationPermissionGuide)},
        {"minutesAgo", count(&L::minutesAgo)},
        {"monthsAgo", count(&L::monthsAgo)},
        {"nullTip", label(&L::nullTip)},
        {"numberTip", label(&L::numberTip)},
        {"portTip", label(&L::portTip)},
        {"urlTip", label(&L::urlTip)},
        {"yearsAgo", count(&L::yearsAgo)},
    };
    return table;
}

// Runs the body on a new thread, which starts with its own thread_local objects, and waits for it
// to end. Bodies therefore run one after another, and a body may refer to variables of its caller.
template <typename F>
void onFreshThread(F&& body) {
    std::thread(std::forward<F>(body)).join();
}

TEST(EnglishCatalogue, HoldsEveryKeyWithItsExactText) {
    const Json& f = fixture();
    const MessageLookup* english = englishMessages();
    ASSERT_NE(english, nullptr);
    const QStringList keys = strings(f["keys"]);
    // The counts together rule out extra keys: 529 fixed texts and 22 messages with an argument
    // make 551 different keys, each is looked up below, and the catalogue has exactly 551
    // messages. A new message means adjusting these numbers along with the fixture.
    ASSERT_EQ(keys.size(), 551);
    EXPECT_EQ(english->messages().size(), keys.size());
    EXPECT_EQ(english->localeName(), u"en");

    const QHash<QString, QString> fixed = expectedFixedTexts();
    EXPECT_EQ(fixed.size(), 529);
    for (auto it = fixed.begin(); it != fixed.end(); ++it) {
        const Message* message = english->find(it.key());
        ASSERT_NE(message, nullptr) << it.key().toStdString();
        // Stops the test before text() is called on a message of another kind.
        ASSERT_EQ(message->kind(), Message::Kind::plain) << it.key().toStdString();
        EXPECT_EQ(message->text(), it.value()) << it.key().toStdString();
    }

    const Json& withArgument = f["withArgument"];
    EXPECT_EQ(withArgument.size(), 22u);
    for (const auto& [key, spec] : withArgument.items()) {
        const Message* message = english->find(QString::fromStdString(key));
        ASSERT_NE(message, nullptr) << key;
        EXPECT_EQ(message->kind(),
                  spec["plural"].get<bool>() ? Message::Kind::plural : Message::Kind::argument)
            << key;
        // Each case is a pair of the argument and the expected English text.
        for (const Json& c : spec["cases"]) {
            const QString argument =
                c[0].is_number() ? QString::number(c[0].get<qint64>()) : str(c[0]);
            // A plural takes the number itself, with the language that decides its form. A message
            // with a plain argument takes text, so a number is converted first.
            const QString text = message->kind() == Message::Kind::plural
                                     ? message->apply(c[0].get<qint64>(), QStringLiteral("en"))
                                     : message->apply(argument);
            EXPECT_EQ(text, str(c[1])) << key << " with " << argument.toStdString();
        }
    }
}

TEST(EnglishCatalogue, AccessorsCoverExactlyTheKeysReadThroughThem) {
    const Json& f = fixture();
    QSet<QString> expected;
    for (const QString& key : strings(f["keys"]))
        expected.insert(key);
    // Removing a key that is not in the set does nothing, so a key may be in one of these lists
    // and in "withArgument" as well.
    for (const QString& key : strings(f["runtimeOnly"]) + strings(f["unread"])) {
        expected.remove(key);
    }
    for (const auto& [key, spec] : f["withArgument"].items()) {
        expected.remove(QString::fromStdString(key));
    }
    QSet<QString> declared;
    for (const Accessor& a : accessors())
        declared.insert(a.key);
    // The size is taken from the list because the set would hide a key that is declared twice.
    EXPECT_EQ(accessors().size(), 426);
    EXPECT_EQ(declared, expected);

    QSet<QString> withArgument;
    for (const auto& [key, spec] : f["withArgument"].items()) {
        withArgument.insert(QString::fromStdString(key));
    }
    withArgument.remove(
        QStringLiteral("selectedCountTitle"));  // in every catalogue, read by nothing
    // With selectedCountTitle removed, 21 of the 22 keys remain, one for each row of the table. A
    // new message with an argument needs a row there.
    EXPECT_EQ(QSet<QString>(argumentAccessors().keyBegin(), argumentAccessors().keyEnd()),
              withArgument);
}

// The accessors give the English texts both from the English catalogue and, where no catalogue
// applies (a French system before the interface loads), from their own defaults.
TEST(EnglishCatalogue, AccessorsGiveTheEnglishTextsWithAndWithoutACatalogue) {
    for (const char* locale : {"en", "fr_FR"}) {
        onFreshThread([locale] {
            const AppLocalizations l10n = AppLocalizations::load(Locale::fromTag(locale));
            // Without this check the French round could pass while still reading the English
            // catalogue, and the accessors' own defaults would go untested.
            EXPECT_EQ(currentCatalogue() != nullptr, QByteArray(locale) == "en") << locale;
            const QHash<QString, QString> fixed = expectedFixedTexts();
            for (const Accessor& a : accessors()) {
                // value() gives an empty string for a key the fixture lacks, so an accessor with
                // an unknown key fails here if it returns any text.
                EXPECT_EQ((l10n.*a.get)(), fixed.value(a.key))
                    << locale << " " << a.key.toStdString();
            }
            for (const auto& [key, spec] : fixture()["withArgument"].items()) {
                const auto accessor = argumentAccessors().find(QString::fromStdString(key));
                // selectedCountTitle has cases in the fixture but no row in the accessor table.
                if (accessor == argumentAccessors().end())
                    continue;
                for (const Json& c : spec["cases"]) {
                    EXPECT_EQ((*accessor)(l10n, c[0]), str(c[1]))
                        << locale << " " << key << " " << c[0].dump();
                }
            }
        });
    }
}

// These keys have no accessor, so byKey is the way their texts are checked through
// AppLocalizations.
TEST(EnglishCatalogue, KeysReadByNothingStillAnswerByKey) {
    onFreshThread([] {
        const AppLocalizations l10n = AppLocalizations::load(Locale(QStringLiteral("en")));
        const QHash<QString, QString> fixed = expectedFixedTexts();
        for (const QString& key :
             strings(fixture()["runtimeOnly"]) + strings(fixture()["unread"])) {
            if (!fixed.contains(key))
                continue;  // selectedCountTitle takes its count
            EXPECT_EQ(l10n.byKey(key), fixed.value(key)) << key.toStdString();
        }
    });
}

}  // namespace
