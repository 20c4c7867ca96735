#pragma once

// The column converters: structured fields stored as compact JSON text (no whitespace,
// characters outside ASCII as themselves). Writing never fails; reading fails with a
// DataReadError when the text is not JSON of the expected shape.

#include <QList>
#include <QMap>
#include <QString>

#include "database/sql_value.h"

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

}  // namespace ostrune
