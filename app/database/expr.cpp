/*
 * Builds SQL conditions as two parts that grow together: the text with its ? marks, and the list
 * of values bound to them. Combining expressions returns a new Expr, leaving the operands as they
 * were, and joins the argument lists in the order their marks appear in the text. Lists of numbers
 * or strings become one JSON array, which SQLite unpacks with json_each.
 */
#include "database/expr.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ostrune {

std::string quoteIdentifier(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char c : name) {
        // Doubling a quote keeps it inside the identifier: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

Expr Expr::column(std::string_view name, std::string_view alias) {
    std::string text;
    if (!alias.empty()) {
        text = quoteIdentifier(alias);
        text += '.';
    }
    text += quoteIdentifier(name);
    return Expr(std::move(text), {});
}

Expr Expr::constant(bool value) {
    // SQLite treats 1 and 0 as true and false, so as a whole condition 1 matches every row and 0
    // none.
    return Expr(value ? "1" : "0", {});
}

Expr Expr::value(SqlValue value) {
    return Expr("?", {std::move(value)});
}

// The text is not wrapped in parentheses here. Text with a loose operator such as OR has to bring
// its own, or a later AND or NOT would bind to only part of it.
Expr Expr::sql(std::string text, std::vector<SqlValue> args) {
    return Expr(std::move(text), std::move(args));
}

Expr Expr::binary(std::string_view op, const Expr& other) const {
    std::string text = "(" + _sql + " ";
    text += op;
    text += " " + other._sql + ")";
    std::vector<SqlValue> args = _args;
    // Left arguments come first because the left text does: a = 1 AND b = 2 gives ((a = ?) AND (b
    // = ?)) with 1, 2.
    args.insert(args.end(), other._args.begin(), other._args.end());
    return Expr(std::move(text), std::move(args));
}

// In SQL a comparison with NULL is never true, so rows without a value are found with isNull
// instead.
Expr Expr::equals(SqlValue value) const {
    return binary("=", Expr::value(std::move(value)));
}

Expr Expr::equals(const Expr& other) const {
    return binary("=", other);
}

Expr Expr::isNull() const {
    return Expr("(" + _sql + " IS NULL)", _args);
}

Expr Expr::isNotNull() const {
    return Expr("(" + _sql + " IS NOT NULL)", _args);
}

Expr Expr::isLessThan(SqlValue value) const {
    return binary("<", Expr::value(std::move(value)));
}

Expr Expr::isAtLeast(SqlValue value) const {
    return binary(">=", Expr::value(std::move(value)));
}

// SQLite caps the number of parameters of a statement; one JSON array parameter has no cap.
Expr Expr::membership(bool negated, const QString& jsonArray) const {
    // An empty list arrives as [], for which IN matches no row and NOT IN matches every row.
    std::string text =
        "(" + _sql + (negated ? " NOT IN" : " IN") + " (SELECT value FROM json_each(?)))";
    std::vector<SqlValue> args = _args;
    args.emplace_back(jsonArray);
    return Expr(std::move(text), std::move(args));
}

namespace {

// Integers need no escaping, so the text is joined directly: 7 and 3 give [7,3], and an empty list
// gives [].
QString jsonArrayOf(const QList<qint64>& values) {
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(values[i]);
    }
    text += QLatin1Char(']');
    return text;
}

// Strings go through QJsonDocument, which escapes quotes, backslashes and control characters.
QString jsonArrayOf(const QList<QString>& values) {
    QJsonArray array;
    for (const auto& value : values)
        array.append(value);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace

Expr Expr::isIn(const QList<qint64>& values) const {
    return membership(false, jsonArrayOf(values));
}
Expr Expr::isNotIn(const QList<qint64>& values) const {
    return membership(true, jsonArrayOf(values));
}
Expr Expr::isIn(const QList<QString>& values) const {
    return membership(false, jsonArrayOf(values));
}
Expr Expr::isNotIn(const QList<QString>& values) const {
    return membership(true, jsonArrayOf(values));
}

Expr operator&&(const Expr& a, const Expr& b) {
    return a.binary("AND", b);
}

Expr operator||(const Expr& a, const Expr& b) {
    return a.binary("OR", b);
}

Expr operator!(const Expr& a) {
    return Expr("(NOT " + a._sql + ")", a._args);
}

}  // namespace ostrune
