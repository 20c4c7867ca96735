/*
 * Turns the constant table descriptions into SQL text and finds entries in them by name.
 * createTableSql joins the columns exactly as columnDefinitionSql writes them, so a statement that
 * adds a column through the same function defines it alike. Nothing here runs SQL or keeps state.
 */
#include "database/schema.h"

#include "database/expr.h"

namespace ostrune {

int TableSpec::columnIndex(std::string_view column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column)
            return static_cast<int>(i);
    return -1;
}

namespace schema {

// For no_resolve this gives "no_resolve" INTEGER NOT NULL DEFAULT 0 CHECK ("no_resolve" IN (0,
// 1)). A nullable boolean still takes NULL, because SQLite lets a CHECK that evaluates to NULL
// pass.
std::string columnDefinitionSql(const ColumnSpec& column) {
    std::string sql = quoteIdentifier(column.name);
    sql += ' ';
    sql += column.type;
    sql += column.nullable ? " NULL" : " NOT NULL";
    if (!column.defaultValue.empty()) {
        sql += " DEFAULT ";
        sql += column.defaultValue;
    }
    if (column.boolean) {
        sql += " CHECK (";
        sql += quoteIdentifier(column.name);
        sql += " IN (0, 1))";
    }
    if (!column.constraint.empty()) {
        sql += ' ';
        sql += column.constraint;
    }
    return sql;
}

std::string createTableSql(const TableSpec& table, std::string_view asName) {
    std::string sql = "CREATE TABLE IF NOT EXISTS ";
    sql += quoteIdentifier(asName.empty() ? table.name : asName);
    sql += " (";
    bool first = true;
    for (const ColumnSpec& column : table.columns) {
        if (!first)
            sql += ", ";
        first = false;
        sql += columnDefinitionSql(column);
    }
    // Empty for a table whose column declares PRIMARY KEY itself; SQLite refuses a second one.
    if (!table.primaryKey.empty()) {
        sql += ", PRIMARY KEY (";
        sql += quoteIdentifier(table.primaryKey);
        sql += ')';
    }
    sql += ");";
    return sql;
}

const TableSpec* findTable(std::string_view name) {
    for (const TableSpec* table : tables)
        if (table->name == name)
            return table;
    return nullptr;
}

}  // namespace schema

}  // namespace ostrune
