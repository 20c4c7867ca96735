/*
 * Turns structured column values into compact JSON text and back. Writers build a Json value and
 * hand it to one shared serializer. Readers parse the text, check the type of its outermost value
 * and then read the members, elements or fields. Failures of the parser, the depth check and the
 * record reader are all turned into DataReadError, so a query has one kind of read failure. Sets
 * go through the list converter, so both have the same stored form.
 */
#include "database/converters.h"

#include <algorithm>

#include "common/json_limits.h"
#include "common/library_text.h"
#include "models/record_json.h"

namespace ostrune {

namespace detail {

QString compactJson(const Json& json) {
    // The replace handler puts U+FFFD where a string holds invalid UTF-8; the default handler
    // would make dump throw instead. An indent of -1 keeps the text on one line.
    return fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json parseJsonColumn(const QString& text, Json::value_t expected, const char* shape) {
    Json json;
    try {
        json = Json::parse(text.toStdString());
    } catch (const Json::exception&) {
        throw DataReadError(QStringLiteral("The stored text is not JSON"));
    }
    // Valid JSON of another type fails here: the text [] parses, but is refused when an object is
    // expected, and so is null.
    if (json.type() != expected)
        throw DataReadError(QStringLiteral("The stored JSON is not %1").arg(QLatin1String(shape)));
    return json;
}

QString jsonElementText(const Json& element, const char* where) {
    if (!element.is_string())
        throw DataReadError(QStringLiteral("The stored JSON %1 holds a value that is not a text")
                                .arg(QLatin1String(where)));
    // get_ref gives a reference without copying the string and throws on a type mismatch, so it
    // relies on the check above.
    return fromStdString(element.get_ref<const std::string&>());
}

}  // namespace detail

QString StringMapConverter::toSql(const QMap<QString, QString>& value) {
    Json object = Json::object();
    // QMap iterates in ascending key order, so equal maps give the same text in whatever order
    // they were filled.
    for (auto it = value.cbegin(); it != value.cend(); ++it)
        object[it.key().toStdString()] = it.value().toStdString();
    return detail::compactJson(object);
}

QMap<QString, QString> StringMapConverter::fromSql(const QString& text) {
    const Json json = detail::parseJsonColumn(text, Json::value_t::object, "an object");
    QMap<QString, QString> map;
    for (auto it = json.begin(); it != json.end(); ++it)
        map.insert(fromStdString(it.key()), detail::jsonElementText(it.value(), "object"));
    return map;
}

QString JsonObjectConverter::toSql(const JsonValue& value) {
    return detail::compactJson(value.json());
}

JsonValue JsonObjectConverter::fromSql(const QString& text) {
    const std::string utf8 = text.toStdString();
    try {
        // Must stay ahead of the parse, so that text refused here never becomes a Json tree.
        checkJsonDepth(utf8);
    } catch (const std::exception&) {
        throw DataReadError(QStringLiteral("The stored JSON is nested too deeply"));
    }
    return JsonValue(detail::parseJsonColumn(text, Json::value_t::object, "an object"));
}

QString StringListConverter::toSql(const QList<QString>& value) {
    Json array = Json::array();
    for (const auto& element : value)
        array.push_back(element.toStdString());
    return detail::compactJson(array);
}

QList<QString> StringListConverter::fromSql(const QString& text) {
    const Json json = detail::parseJsonColumn(text, Json::value_t::array, "an array");
    QList<QString> list;
    list.reserve(static_cast<qsizetype>(json.size()));
    for (const auto& element : json)
        list.append(detail::jsonElementText(element, "array"));
    return list;
}

QString StringSetConverter::toSql(const QSet<QString>& value) {
    QList<QString> members(value.begin(), value.end());
    // QSet iterates in hash order, which can differ between runs; sorted, a set of b and a is
    // stored as ["a","b"] every time.
    std::sort(members.begin(), members.end());
    return StringListConverter::toSql(members);
}

QSet<QString> StringSetConverter::fromSql(const QString& text) {
    const QList<QString> members = StringListConverter::fromSql(text);
    return QSet<QString>(members.begin(), members.end());
}

QString SubscriptionInfoConverter::toSql(const SubscriptionInfo& value) {
    return detail::compactJson(value.toJson());
}

SubscriptionInfo SubscriptionInfoConverter::fromSql(const QString& text) {
    const Json json = detail::parseJsonColumn(text, Json::value_t::object, "an object");
    try {
        // Only the field reading needs translating: the shape errors from the call above are
        // DataReadErrors already and pass through unchanged.
        return SubscriptionInfo::fromJson(json);
    } catch (const JsonReadError& error) {
        throw DataReadError(QStringLiteral("The stored figures do not read: ") + error.describe());
    }
}

}  // namespace ostrune
