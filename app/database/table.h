#pragma once

// A table of the database, optionally under an alias (as in joins), with the operations every
// table has: put, remove, count, setAll and plain selects of its rows.

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/batch.h"
#include "database/companion.h"
#include "database/connection.h"
#include "database/expr.h"
#include "database/row_reader.h"
#include "database/selectable.h"

namespace ostrune {

template <CompanionRecord C, RowRecord R>
class Table {
    static_assert(&C::table == &R::table, "companion and row of one table");

public:
    using Companion = C;
    using Row = R;

    explicit Table(std::shared_ptr<Connection> connection, std::string alias = {})
        : _connection(std::move(connection)), _alias(std::move(alias)) {}

    const TableSpec& spec() const { return C::table; }
    const std::string& alias() const { return _alias; }
    // The same table under another alias; "excluded" is the proposed row of an upsert.
    Table as(std::string alias) const { return Table(_connection, std::move(alias)); }
    // Equal when they name the same table under the same alias.
    bool operator==(const Table& other) const {
        return spec() == other.spec() && _alias == other._alias;
    }

    // Writes one row: an insert, or on a conflict of the key an update of the columns the
    // companion fills. Gives the row id of the row written, or 0 when nothing was written (a
    // companion holding only an existing key). The id comes from the statement itself, not
    // from sqlite3_last_insert_rowid(), which an update does not set.
    QCoro::Task<qint64> put(C companion) const {
        // A coroutine, so that a failed check fails the task rather than the call.
        checkCompanion(companion, true);
        const SqlText sql =
            writeSql(C::table, presentColumns(companion), WriteMode::upsertReturning);
        std::vector<SqlValue> values;
        appendValues(companion, values);
        // Named, not a temporary of the co_await: GCC 12 would destroy it twice.
        auto written = _connection->run(
            [sql, values = std::move(values)](Session& session) {
                qint64 rowId = 0;
                session.query(*sql, values, [&](const RowReader& row) {
                    rowId = SqlAdapter<qint64>::fromSql(row.value(0));
                });
                return rowId;
            },
            schema::tableBit(C::table));
        co_return co_await std::move(written);
    }

    // A plain insert; gives the new row's id (for an auto-increment key, its number).
    QCoro::Task<qint64> insert(C companion) const {
        checkCompanion(companion, true);
        const SqlText sql =
            writeSql(C::table, presentColumns(companion), WriteMode::insertReturning);
        std::vector<SqlValue> values;
        appendValues(companion, values);
        auto written = _connection->run(
            [sql, values = std::move(values)](Session& session) {
                qint64 rowId = 0;
                session.query(*sql, values, [&](const RowReader& row) {
                    rowId = SqlAdapter<qint64>::fromSql(row.value(0));
                });
                return rowId;
            },
            schema::tableBit(C::table));
        co_return co_await std::move(written);
    }

    // Changes only the columns that the companion fills, in the rows matching where; gives
    // the number of rows changed.
    QCoro::Task<int> update(C companion, Expr where) const {
        checkCompanion(companion, false);
        if (presentColumns(companion) == 0)
            co_return 0;
        std::vector<SqlValue> args;
        appendValues(companion, args);
        args.insert(args.end(), where.args().begin(), where.args().end());
        auto changed = _connection->run(
            [sql = updateSql(C::table, presentColumns(companion), where.text()),
             args = std::move(args)](Session& session) { return session.execute(sql, args); },
            schema::tableBit(C::table));
        co_return co_await std::move(changed);
    }

    // Deletes the rows that match; gives their number.
    QCoro::Task<int> remove(const Expr& where) const {
        return _connection->run([sql = deleteSql(C::table, where.text()), args = where.args()](
                                    Session& session) { return session.execute(sql, args); },
                                schema::tableBit(C::table));
    }

    // The number of rows, typed as a nullable integer like any single SQL value.
    Selectable<std::optional<qint64>> count() const {
        return Selectable<std::optional<qint64>>(
            _connection, "SELECT COUNT(*) FROM " + quoteIdentifier(C::table.name), {},
            schema::tableBit(C::table), [](const RowReader& row) {
                return SqlAdapter<std::optional<qint64>>::fromSql(row.value(0));
            });
    }

    // Queues an upsert of every companion and a delete of the rows matching where; with
    // preDelete the delete goes first.
    void setAll(Batch& batch, const QList<C>& companions, const Expr& where,
                bool preDelete = false) const {
        if (preDelete)
            batch.deleteWhere(C::table, where);
        for (const C& companion : companions)
            batch.upsert(companion);
        if (!preDelete)
            batch.deleteWhere(C::table, where);
    }

    // SELECT <columns> FROM <table> [AS alias] [WHERE ...] [ORDER BY ...] [LIMIT n]
    Selectable<R> select(const std::optional<Expr>& where = std::nullopt,
                         const std::string& orderBy = {},
                         std::optional<qint64> limit = std::nullopt) const {
        std::string sql = "SELECT " + columnsSql() + " FROM " + fromSql();
        std::vector<SqlValue> args;
        if (where) {
            sql += " WHERE " + where->text();
            args = where->args();
        }
        if (!orderBy.empty())
            sql += " ORDER BY " + orderBy;
        if (limit) {
            sql += " LIMIT ?";
            args.emplace_back(*limit);
        }
        return Selectable<R>(
            _connection, std::move(sql), std::move(args), schema::tableBit(C::table),
            [alias = _alias](const RowReader& row) { return readRow<R>(row, alias); });
    }

    // The column list that read() understands.
    std::string columnsSql() const { return selectColumnsSql(C::table, _alias); }
    // "rules" or "rules" AS "r"
    std::string fromSql() const {
        std::string sql = quoteIdentifier(C::table.name);
        if (!_alias.empty())
            sql += " AS " + quoteIdentifier(_alias);
        return sql;
    }
    // A column of this table for conditions: "r"."rule_target".
    Expr column(std::string_view name) const { return Expr::column(name, _alias); }
    R read(const RowReader& row) const { return readRow<R>(row, _alias); }

private:
    std::shared_ptr<Connection> _connection;
    std::string _alias;
};

}  // namespace ostrune
