/*
 * Turns a catalogue's JSON into Message objects and renders them with their arguments. fromJson
 * passes each member to readMessage, which rejects malformed entries before a factory builds the
 * message. The factories split each text at its placeholder once, so rendering is only a join of
 * the stored pieces. Plain and argument messages use the "other" slot alone; plurals fill one slot
 * per category and fall back to "other". Rendering reads that slot without testing it, so the
 * checks made while reading are what rendering relies on.
 */
#include "l10n/message_lookup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <stdexcept>

#include "l10n/locale.h"

namespace ostrune {

namespace {

constexpr size_t kOther = static_cast<size_t>(PluralCategory::other);

// With argument "n", "{n} of {n}" becomes "", " of " and "", and joining with "5" gives "5 of 5".
// A text without the placeholder stays one piece, which a join returns unchanged. An empty name
// must return early, or the text would be split at "{}".
QStringList split(const QString& text, const QString& argumentName) {
    if (argumentName.isEmpty())
        return {text};
    return text.split(u'{' + argumentName + u'}');
}

[[noreturn]] void fail(const QString& localeName, const QString& key, const QString& what) {
    throw std::runtime_error(
        QStringLiteral("catalogue %1, key %2: %3").arg(localeName, key, what).toStdString());
}

Message readMessage(const QString& localeName, const QString& key, const QJsonValue& value) {
    if (value.isString())
        return Message::plain(value.toString());
    if (!value.isObject())
        fail(localeName, key, QStringLiteral("not a text or an object"));
    const QJsonObject object = value.toObject();
    const QString argumentName = object.value(u"arg").toString();
    // A missing or non-string "arg" was read as an empty string, which this pattern rejects too,
    // so one check covers all three cases.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    if (!identifier.match(argumentName).hasMatch()) {
        fail(localeName, key, QStringLiteral("\"arg\" must name the argument"));
    }
    QList<std::pair<PluralCategory, QString>> forms;
    bool hasText = false;
    // The kind of message follows from the members present: "text" alone makes an argument
    // message, category names make a plural, and anything else besides "arg" is an error.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == u"arg")
            continue;
        if (!it.value().isString())
            fail(localeName, key, it.key() + QStringLiteral(" is not a text"));
        if (it.key() == u"text") {
            hasText = true;
        } else if (const auto category = pluralCategoryFromName(it.key())) {
            forms.append({*category, it.value().toString()});
        } else {
            fail(localeName, key, QStringLiteral("unknown member ") + it.key());
        }
    }
    if (hasText && !forms.isEmpty()) {
        fail(localeName, key, QStringLiteral("both \"text\" and plural forms"));
    }
    if (hasText)
        return Message::withArgument(argumentName, object.value(u"text").toString());
    if (forms.isEmpty())
        fail(localeName, key, QStringLiteral("neither \"text\" nor plural forms"));
    // apply() falls back to the "other" slot without testing it, so a plural lacking that form
    // must be stopped here.
    if (!object.contains(u"other"))
        fail(localeName, key, QStringLiteral("no \"other\" form"));
    return Message::plural(argumentName, forms);
}

}  // namespace

Message Message::plain(const QString& text) {
    Message message;
    message._forms[kOther] = QStringList{text};
    return message;
}

Message Message::withArgument(const QString& argumentName, const QString& text) {
    Message message;
    message._kind = Kind::argument;
    message._argumentName = argumentName;
    message._forms[kOther] = split(text, argumentName);
    return message;
}

// A category listed twice keeps its last text. The caller has to supply "other"; it is not checked
// here.
Message Message::plural(const QString& argumentName,
                        const QList<std::pair<PluralCategory, QString>>& forms) {
    Message message;
    message._kind = Kind::plural;
    message._argumentName = argumentName;
    for (const auto& [category, text] : forms) {
        message._forms[static_cast<size_t>(category)] = split(text, argumentName);
    }
    return message;
}

// Walks the slots in enum order, so plural texts come out from "zero" to "other" whatever order
// they were given in. Joining with the placeholder undoes the split.
QStringList Message::sourceTexts() const {
    QStringList texts;
    const QString placeholder = _argumentName.isEmpty() ? QString() : u'{' + _argumentName + u'}';
    for (const auto& pieces : _forms) {
        if (pieces)
            texts.append(pieces->join(placeholder));
    }
    return texts;
}

QList<PluralCategory> Message::pluralForms() const {
    QList<PluralCategory> categories;
    if (_kind != Kind::plural)
        return categories;
    for (size_t i = 0; i < _forms.size(); ++i) {
        if (_forms[i])
            categories.append(static_cast<PluralCategory>(i));
    }
    return categories;
}

QString Message::text() const {
    return _forms[kOther]->join(QString());
}

QString Message::apply(const QString& argument) const {
    return _forms[kOther]->join(argument);
}

// In Russian, 5 falls under "many"; if that form is absent, "other" is used. A count of 1 without
// a "one" form goes through the language rule and then the same fallback. The sign is kept in the
// text: -1 in English takes the "one" form and is written "-1".
QString Message::apply(qint64 count, const QString& languageCode) const {
    size_t form = static_cast<size_t>(PluralCategory::one);
    if (count != 1 || !_forms[form]) {
        form = static_cast<size_t>(pluralCategoryOf(languageCode, count));
        if (!_forms[form])
            form = kOther;
    }
    return _forms[form]->join(QString::number(count));
}

std::shared_ptr<const MessageLookup> MessageLookup::fromJson(const QByteArray& json,
                                                             const QString& localeName) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw std::runtime_error(QStringLiteral("catalogue %1 is not a JSON object: %2")
                                     .arg(localeName, error.errorString())
                                     .toStdString());
    }
    auto lookup = std::make_shared<MessageLookup>();
    lookup->_localeName = localeName;
    // The plural rules compare bare language codes, so "zh_CN" is stored as "zh".
    lookup->_languageCode = languagePart(localeName);
    const QJsonObject object = document.object();
    lookup->_messages.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One bad entry throws and discards the whole catalogue; a partly filled one is not
        // returned.
        lookup->_messages.insert(it.key(), readMessage(localeName, it.key(), it.value()));
    }
    return lookup;
}

// The pointer refers into the catalogue's own hash, so it must not be used after the catalogue is
// gone.
const Message* MessageLookup::find(const QString& key) const {
    const auto it = _messages.constFind(key);
    return it == _messages.cend() ? nullptr : &*it;
}

}  // namespace ostrune
