/*
 * Turns a table description and a column mask into SQL with one ? per present column, in ascending
 * bit order, the order in which appendValues gives the values. Conditions are pasted in as text.
 * Insert and upsert texts come from a cache behind a mutex, while the other texts are built on
 * each call. Problems found by the companion check end here as one InvalidDataError.
 */
#include "database/companion.h"

#include <map>
#include <mutex>
#include <tuple>

#include "database/database_error.h"
#include "database/expr.h"

namespace ostrune {

namespace {

constexpr std::string_view rowidColumn = "rowid";

// Index columns.size() stands for rowid, which is not in the table's column list.
std::string_view columnName(const TableSpec& table, std::size_t index) {
    return index < table.columns.size() ? table.columns[index].name : rowidColumn;
}

std::string buildWriteSql(const TableSpec& table, ColumnMask columns, WriteMode mode,
                          std::string_view asName) {
    std::string sql = "INSERT INTO ";
    sql += quoteIdentifier(asName.empty() ? table.name : asName);
    std::string names;
    std::string marks;
    std::string updates;
    // The bound is inclusive to reach the rowid bit: a table of 3 columns uses bits 0 to 3.
    for (std::size_t i = 0; i <= table.columns.size(); ++i) {
        if (!(columns & (ColumnMask(1) << i)))
            continue;
        const std::string quoted = quoteIdentifier(columnName(table, i));
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += quoted;
        marks += '?';
        // The key is what the conflict matched on and the rowid identifies the row, so neither is
        // set again on a conflict.
        if (columnName(table, i) == table.conflictKey || i == table.columns.size())
            continue;
        if (!updates.empty())
            updates += ", ";
        updates += quoted + " = \"excluded\"." + quoted;
    }
    // An empty mask needs this form, as SQLite accepts no empty column list; it takes no ON
    // CONFLICT clause either, hence the names check below.
    if (names.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        sql += " (" + names + ") VALUES (" + marks + ")";
    }
    if ((mode == WriteMode::upsert || mode == WriteMode::upsertReturning) && !names.empty()) {
        sql += " ON CONFLICT (" + quoteIdentifier(table.conflictKey) + ") DO ";
        // With nothing but the key, a conflict leaves the row as it is.
        sql += updates.empty() ? "NOTHING" : "UPDATE SET " + updates;
    }
    if (mode == WriteMode::upsertReturning || mode == WriteMode::insertReturning)
        sql += " RETURNING rowid";
    return sql;
}

}  // namespace

SqlText writeSql(const TableSpec& table, ColumnMask columns, WriteMode mode,
                 std::string_view asName) {
    // The cache key does not hold asName, so a renamed statement must bypass it or it would later
    // be handed out for the real table.
    if (!asName.empty())
        return std::make_shared<const std::string>(buildWriteSql(table, columns, mode, asName));
    static std::mutex mutex;
    // The keys only view the table names, so those must outlive this static map.
    static std::map<std::tuple<std::string_view, ColumnMask, WriteMode>, SqlText> cache;
    std::lock_guard lock(mutex);
    // A first lookup inserts a null pointer, which is filled while the lock is still held.
    auto& text = cache[{table.name, columns, mode}];
    if (!text)
        text = std::make_shared<const std::string>(buildWriteSql(table, columns, mode, {}));
    return text;
}

// The mask must have a bit set, or SET would be left empty; Batch::update returns early in that
// case. The marks of the condition come last, so its values are bound after the columns' values.
std::string updateSql(const TableSpec& table, ColumnMask columns, const std::string& condition) {
    std::string sets;
    for (std::size_t i = 0; i <= table.columns.size(); ++i) {
        if (!(columns & (ColumnMask(1) << i)))
            continue;
        if (!sets.empty())
            sets += ", ";
        sets += quoteIdentifier(columnName(table, i)) + " = ?";
    }
    return "UPDATE " + quoteIdentifier(table.name) + " SET " + sets + " WHERE " + condition;
}

std::string deleteSql(const TableSpec& table, const std::string& condition) {
    return "DELETE FROM " + quoteIdentifier(table.name) + " WHERE " + condition;
}

std::string selectColumnsSql(const TableSpec& table, std::string_view alias) {
    std::string sql;
    for (const ColumnSpec& column : table.columns) {
        if (!sql.empty())
            sql += ", ";
        if (alias.empty()) {
            sql += quoteIdentifier(column.name);
        } else {
            sql += quoteIdentifier(alias) + "." + quoteIdentifier(column.name) + " AS ";
            std::string label(alias);
            label += '.';
            label += column.name;
            // The dot is part of the quoted label, so r.id is one name here.
            sql += quoteIdentifier(label);
        }
    }
    return sql;
}

namespace detail {

void throwInvalidCompanion(const QString& companionText,
                           const std::vector<WriteProblem>& problems) {
    QString message = QStringLiteral("Sorry, ") + companionText +
                      QStringLiteral(" cannot be used for that because: \n");
    for (const WriteProblem& problem : problems) {
        message += QStringLiteral("\u2022 ");
        message +=
            QString::fromLatin1(problem.field.data(), static_cast<qsizetype>(problem.field.size()));
        message += QStringLiteral(": ");
        message += problem.missing
                       ? QStringLiteral("This value was required, but isn't present")
                       : QStringLiteral(
                             "This column is not nullable and doesn't have a default value. Null "
                             "fields thus can't be inserted.");
        message += QLatin1Char('\n');
    }
    throw InvalidDataError(message);
}

}  // namespace detail

}  // namespace ostrune
