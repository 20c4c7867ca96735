#pragma once

// Conditions of the table operations, built from column names and bound values only: the SQL
// text never holds a value.

#include <QList>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "database/sql_value.h"

namespace ostrune {

class Expr {
public:
    // A column, optionally of an aliased table: "profile_id" or "l"."profile_id".
    static Expr column(std::string_view name, std::string_view alias = {});
    // TRUE or FALSE.
    static Expr constant(bool value);
    // A bound value.
    static Expr value(SqlValue value);
    // Raw SQL with ? placeholders for args. The text must be a constant of our own.
    static Expr sql(std::string text, std::vector<SqlValue> args = {});

    Expr equals(SqlValue value) const;
    Expr equals(const Expr& other) const;
    Expr isNull() const;
    Expr isNotNull() const;
    // Membership in a list of any length: the list travels as one bound JSON array.
    Expr isIn(const QList<qint64>& values) const;
    Expr isNotIn(const QList<qint64>& values) const;
    Expr isIn(const QList<QString>& values) const;
    Expr isNotIn(const QList<QString>& values) const;
    Expr isLessThan(SqlValue value) const;
    Expr isAtLeast(SqlValue value) const;

    friend Expr operator&&(const Expr& a, const Expr& b);
    friend Expr operator||(const Expr& a, const Expr& b);
    friend Expr operator!(const Expr& a);

    const std::string& text() const { return _sql; }
    const std::vector<SqlValue>& args() const { return _args; }

private:
    Expr(std::string sql, std::vector<SqlValue> args)
        : _sql(std::move(sql)), _args(std::move(args)) {}
    Expr binary(std::string_view op, const Expr& other) const;
    Expr membership(bool negated, const QString& jsonArray) const;

    std::string _sql;
    std::vector<SqlValue> _args;
};

// "name" with embedded double quotes doubled.
std::string quoteIdentifier(std::string_view name);

}  // namespace ostrune
