#pragma once

// The column converters: structured fields stored as compact JSON text (no whitespace,
// characters outside ASCII as themselves). Writing never fails; reading fails with a
// DataReadError when the text is not JSON of the expected shape.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "database/sql_value.h"
#include "models/json_value.h"
#include "models/subscription_info.h"

namespace ostrune {

// A map of text to text, as a JSON object whose members must all be texts.
struct StringMapConverter {
    static QString toSql(const QMap<QString, QString>& value);
    static QMap<QString, QString> fromSql(const QString& text);
};

// A list of texts, as a JSON array whose elements must all be texts.
struct StringListConverter {
    static QString toSql(const QList<QString>& value);
    static QList<QString> fromSql(const QString& text);
};

// A JSON object kept in its key order; anything but an object reads as a failure.
struct JsonObjectConverter {
    static QString toSql(const JsonValue& value);
    static JsonValue fromSql(const QString& text);
};

// A set of texts, as a JSON array whose elements must all be texts; a repeated text gives one
// member. The set keeps no order of its own, so the array lists the members sorted, which keeps
// the stored text the same for the same set.
struct StringSetConverter {
    static QString toSql(const QSet<QString>& value);
    static QSet<QString> fromSql(const QString& text);
};

// Usage figures as the record's JSON object {"upload", "download", "total", "expire"}; missing
// members read as 0. NULL (no figures) never reaches the converter.
struct SubscriptionInfoConverter {
    static QString toSql(const SubscriptionInfo& value);
    static SubscriptionInfo fromSql(const QString& text);
};

namespace detail {
template <class Converter, class T>
struct ConvertedSqlAdapter {
    static SqlValue toSql(const T& value) { return Converter::toSql(value); }
    static T fromSql(const SqlValue& value) {
        const auto* text = std::get_if<QString>(&value);
        if (!text)
            throwSqlTypeError("a JSON text", value);
        return Converter::fromSql(*text);
    }
};
}  // namespace detail

template <>
struct SqlAdapter<QMap<QString, QString>>
    : detail::ConvertedSqlAdapter<StringMapConverter, QMap<QString, QString>> {};
template <>
struct SqlAdapter<QList<QString>>
    : detail::ConvertedSqlAdapter<StringListConverter, QList<QString>> {};
template <>
struct SqlAdapter<QSet<QString>> : detail::ConvertedSqlAdapter<StringSetConverter, QSet<QString>> {
};
template <>
struct SqlAdapter<SubscriptionInfo>
    : detail::ConvertedSqlAdapter<SubscriptionInfoConverter, SubscriptionInfo> {};

}  // namespace ostrune
