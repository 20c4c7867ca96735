/*
 * Compares one catalogue's JSON with the English messages and gathers the mismatches as lines of
 * text. The bytes are read twice: a raw pass keeps the order and repeats of the keys, which a
 * parsed object would lose, then MessageLookup::fromJson builds the messages that are compared key
 * by key. A failure in the first pass returns that one line alone. A failure in the second returns
 * its text after the key problems found so far.
 */
#include "catalogue_check.h"

#include <QRegularExpression>
#include <QSet>
#include <nlohmann/json.hpp>

#include "l10n/locale.h"
#include "l10n/message_lookup.h"

namespace ostrune::test {

namespace {

using Kind = Message::Kind;

QString kindName(Kind kind) {
    switch (kind) {
        case Kind::plain:
            return QStringLiteral("plain");
        case Kind::argument:
            return QStringLiteral("with argument");
        case Kind::plural:
            return QStringLiteral("plural");
    }
    return {};
}

// The categories a catalogue of the language must give for each plural message.
std::optional<QList<PluralCategory>> pluralFormsOf(const QString& language) {
    using enum PluralCategory;
    // The order in each list matters: it is compared with Message::pluralForms() by position and
    // printed in that order in the problem line.
    if (language == u"en")
        return QList<PluralCategory>{one, other};
    if (language == u"ru")
        return QList<PluralCategory>{one, few, many, other};
    if (language == u"ja" || language == u"zh")
        return QList<PluralCategory>{other};
    // No value means the language is unknown, which the caller reports when it meets a plural
    // message.
    return std::nullopt;
}

// Keys at the top level, in file order.
QStringList topLevelKeys(const QByteArray& json, QString* error) {
    QStringList keys;
    try {
        nlohmann::json::parser_callback_t collect =
            [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
                // Depth 1 is a key of the outermost object; "arg" or "other" inside a message
                // comes at depth 2 and is passed over. The callback sees a repeated key each time,
                // before the object merges the two.
                if (depth == 1 && event == nlohmann::json::parse_event_t::key) {
                    keys.append(QString::fromStdString(parsed.get<std::string>()));
                }
                // Returning false would make the parser drop the element.
                return true;
            };
        [[maybe_unused]] const auto parsed =
            nlohmann::json::parse(json.constData(), json.constData() + json.size(), collect);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    return keys;
}

}  // namespace

QStringList catalogueProblems(const QByteArray& json, const QString& localeName,
                              const MessageLookup& english) {
    QStringList problems;
    QString parseError;
    const QStringList keys = topLevelKeys(json, &parseError);
    // A top-level array gives neither keys nor an error here; fromJson rejects it below.
    if (!parseError.isEmpty())
        return {QStringLiteral("not JSON: ") + parseError};
    QSet<QString> seen;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (seen.contains(keys[i]))
            problems << QStringLiteral("duplicate key ") + keys[i];
        seen.insert(keys[i]);
        // Neighbours are compared, so about, emptyTip, daysAgo gives one line, for daysAgo. Equal
        // neighbours pass this test and are reported as duplicates instead. The comparison goes by
        // character code, which puts capitals before small letters.
        if (i > 0 && keys[i - 1] > keys[i]) {
            problems << QStringLiteral("key %1 stands after %2").arg(keys[i], keys[i - 1]);
        }
    }

    std::shared_ptr<const MessageLookup> catalogue;
    try {
        catalogue = MessageLookup::fromJson(json, localeName);
    } catch (const std::exception& e) {
        return problems << QString::fromUtf8(e.what());
    }

    // Sorting keeps the order of the problem lines independent of how messages() stores its keys.
    QStringList englishKeys = english.messages().keys();
    std::sort(englishKeys.begin(), englishKeys.end());
    for (const QString& key : englishKeys) {
        if (!catalogue->find(key))
            problems << QStringLiteral("missing key ") + key;
    }
    const auto pluralForms = pluralFormsOf(catalogue->languageCode());
    // Group 1 is the bare name, group 0 the name with its braces. Text such as {1} or {a b} does
    // not match and raises no line.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z][A-Za-z0-9]*)\\}"));
    QStringList ownKeys = catalogue->messages().keys();
    std::sort(ownKeys.begin(), ownKeys.end());
    for (const QString& key : ownKeys) {
        const Message& message = *catalogue->find(key);
        const Message* reference = english.find(key);
        if (!reference) {
            problems << QStringLiteral("key %1 is not in the English catalogue").arg(key);
            continue;
        }
        if (message.kind() != reference->kind()) {
            problems << QStringLiteral("%1 is %2, in English %3")
                            .arg(key, kindName(message.kind()), kindName(reference->kind()));
            // The checks below assume two messages of the same kind, so a different kind ends the
            // work on this key.
            continue;
        }
        if (message.kind() == Kind::plain)
            continue;
        // Placeholders are checked against the catalogue's own argument name, not the English one.
        // A message that consistently uses "name" for "label" thus gives one line, not three.
        const QString& argument = message.argumentName();
        if (argument != reference->argumentName()) {
            problems << QStringLiteral("%1 names its argument %2, in English %3")
                            .arg(key, argument, reference->argumentName());
        }
        // There must be at least one text, and a plural must have its "other" form last, because
        // texts.last() below relies on both. A "one" form such as "1 day ago" may leave the number
        // out.
        const QStringList texts = message.sourceTexts();
        for (const QString& text : texts) {
            for (const auto& match : placeholder.globalMatch(text)) {
                if (match.captured(1) != argument) {
                    problems << QStringLiteral("%1 has the unknown placeholder %2")
                                    .arg(key, match.captured(0));
                }
            }
        }
        // The argument must reach the reader: in the text, or in the "other" form of a plural.
        if (!texts.last().contains(u'{' + argument + u'}')) {
            problems << QStringLiteral("%1 does not show its argument {%2}").arg(key, argument);
        }
        if (message.kind() == Kind::plural) {
            if (!pluralForms) {
                problems << QStringLiteral("no plural rules are known for language ") +
                                catalogue->languageCode();
            } else if (message.pluralForms() != *pluralForms) {
                QStringList names;
                for (PluralCategory c : *pluralForms)
                    names << pluralCategoryName(c);
                problems << QStringLiteral("%1 must have exactly the plural forms %2")
                                .arg(key, names.join(u", "));
            }
        }
    }
    return problems;
}

}  // namespace ostrune::test
