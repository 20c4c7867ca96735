/*
 * Builds the exceptions of the database layer and the wording of their messages. Texts are stored
 * as UTF-8, which is how each message() decodes them. The functions in detail always throw a
 * DataReadError and never return, so code after a call to one can rely on the check before it.
 */
#include "database/database_error.h"

#include "database/row_reader.h"
#include "database/sql_value.h"

namespace ostrune {

DatabaseError::DatabaseError(const QString& message, int code, int extendedCode)
    : std::runtime_error(message.toStdString()), _code(code), _extendedCode(extendedCode) {}

InvalidDataError::InvalidDataError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

DataReadError::DataReadError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString describeSqlValue(const SqlValue& value) {
    if (const auto* number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const auto* real = std::get_if<double>(&value))
        return QString::number(*real);
    if (const auto* text = std::get_if<QString>(&value)) {
        // Enough to recognise the value, never a whole stored secret.
        QString shown = text->left(40);
        // A text of 40 UTF-16 units is shown whole; one of 41 shows its first 40 and then the
        // dots.
        if (shown.size() < text->size())
            shown += QStringLiteral("...");
        return QLatin1Char('\'') + shown + QLatin1Char('\'');
    }
    if (std::holds_alternative<QByteArray>(value))
        return QStringLiteral("a blob");
    return QStringLiteral("NULL");
}

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString latin(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

namespace detail {

void throwSqlTypeError(const char* expected, const SqlValue& found) {
    // Both values go into one arg call, which substitutes in a single pass: a stored text
    // containing %1 is shown as it is and not filled in.
    throw DataReadError(QStringLiteral("Expected %1, found %2")
                            .arg(QLatin1String(expected), describeSqlValue(found)));
}

void throwUnknownEnumName(std::string_view enumeration, const QString& name) {
    throw DataReadError(QStringLiteral("%1 has no value named '%2'").arg(latin(enumeration), name));
}

void throwMissingColumn(const TableSpec& table, std::string_view alias, std::string_view column) {
    // With alias p and column id the message names p.id; without an alias it names id alone.
    const QString name =
        alias.empty() ? latin(column) : latin(alias) + QLatin1Char('.') + latin(column);
    throw DataReadError(
        QStringLiteral("The result has no column %1 for %2").arg(name, latin(table.rowName)));
}

void throwNullColumn(const TableSpec& table, std::string_view column) {
    throw DataReadError(QStringLiteral("%1.%2 holds NULL but may not be null")
                            .arg(latin(table.name), latin(column)));
}

// Adds the place to an error raised by code that sees only the value: "The stored text is not
// JSON" becomes the table name, a dot, the column name, a colon and that text.
void rethrowForColumn(const TableSpec& table, std::string_view column, const DataReadError& error) {
    throw DataReadError(
        QStringLiteral("%1.%2: %3").arg(latin(table.name), latin(column), error.message()));
}

}  // namespace detail

}  // namespace ostrune
