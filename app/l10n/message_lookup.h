#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "l10n/plural_rules.h"

namespace ostrune {

// What a catalogue holds for one key: a fixed text, a text with one argument, or plural forms
// of a text whose argument is a count. The argument is written "{name}" in the text and is
// inserted unchanged, once per occurrence; nothing inside the argument is replaced again.
class Message {
public:
    enum class Kind { plain, argument, plural };

    static Message plain(const QString& text);
    static Message withArgument(const QString& argumentName, const QString& text);
    // forms: a text per plural category; "other" must be among them.
    static Message plural(const QString& argumentName,
                          const QList<std::pair<PluralCategory, QString>>& forms);

    Kind kind() const { return _kind; }
    // Empty for a plain text.
    const QString& argumentName() const { return _argumentName; }
    // The texts as written, with their placeholders: one for plain and argument messages, one
    // per form for plurals.
    QStringList sourceTexts() const;
    QList<PluralCategory> pluralForms() const;

    QString text() const;                          // plain
    QString apply(const QString& argument) const;  // argument
    // plural: a count of exactly 1 takes the "one" form; otherwise the language's category, or
    // "other" when the catalogue has no form for it. The count is written in decimal digits.
    QString apply(qint64 count, const QString& languageCode) const;

private:
    Kind _kind = Kind::plain;
    QString _argumentName;
    // Each text split at its placeholder, so applying is a join with the argument.
    std::array<std::optional<QStringList>, 6> _forms;  // by PluralCategory; "other" for non-plurals
};

// One language's catalogue, read from its JSON form: an object that maps each key to a string
// (a fixed text) or to {"arg": name, "text": ...} or {"arg": name, "<category>": ..., "other":
// ...}.
class MessageLookup {
public:
    // Throws std::runtime_error naming the locale and key when the text is not a catalogue.
    static std::shared_ptr<const MessageLookup> fromJson(const QByteArray& json,
                                                         const QString& localeName);

    const QString& localeName() const { return _localeName; }
    // The language whose plural rules apply.
    const QString& languageCode() const { return _languageCode; }
    const Message* find(const QString& key) const;
    const QHash<QString, Message>& messages() const { return _messages; }

private:
    QString _localeName;
    QString _languageCode;
    QHash<QString, Message> _messages;
};

}  // namespace ostrune
