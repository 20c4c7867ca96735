#pragma once

// Reading result rows into row records: each field from the column of its name, optionally
// prefixed by a table alias and a dot ("r.rule_target"), through its stored form.

#include <QString>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/schema.h"
#include "database/sql_value.h"
#include "models/record.h"

struct sqlite3_stmt;

namespace ostrune {

// The current row of a running statement, on the connection's worker.
class RowReader {
public:
    explicit RowReader(sqlite3_stmt* statement);

    int columnCount() const;
    // -1 when the result has no column of that name.
    int indexOf(std::string_view name) const;
    SqlValue value(int index) const;

    // The result columns of a table's columns in order, looked up once per statement.
    const std::vector<int>& layout(const TableSpec& table, std::string_view alias) const;

private:
    sqlite3_stmt* _statement;
    mutable std::vector<std::string> _names;
    struct Layout {
        const TableSpec* table;
        std::string alias;
        std::vector<int> indexes;
    };
    // A deque: layouts handed out stay where they are while others are added.
    mutable std::deque<Layout> _layouts;
};

// A row record: a record whose fields are the columns of its table, in order.
template <class R>
concept RowRecord = Record<R> && requires {
    { R::table } -> std::convertible_to<const TableSpec&>;
};

namespace detail {

[[noreturn]] void throwMissingColumn(const TableSpec& table, std::string_view alias,
                                     std::string_view column);
[[noreturn]] void throwNullColumn(const TableSpec& table, std::string_view column);
[[noreturn]] void rethrowForColumn(const TableSpec& table, std::string_view column,
                                   const DataReadError& error);

// The fields of R (and of companions, which add a trailing "rowid" slot) name the columns of
// its table in order.
template <class R>
consteval bool fieldsMatchColumns(bool allowRowid) {
    return std::apply(
        [&](const auto&... field) {
            const std::array<std::string_view, sizeof...(field)> names{field.name...};
            const auto columns = R::table.columns;
            std::size_t expected = columns.size();
            if (names.size() == expected + 1 && allowRowid && names.back() == "rowid")
                ++expected;
            if (names.size() != expected)
                return false;
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (names[i] != columns[i].field)
                    return false;
            return true;
        },
        fieldTable<R>);
}

}  // namespace detail

template <RowRecord R>
R readRow(const RowReader& row, std::string_view alias = {}) {
    static_assert(detail::fieldsMatchColumns<R>(false), "row fields must follow the columns");
    const TableSpec& table = R::table;
    const std::vector<int>& layout = row.layout(table, alias);
    R record{};
    std::size_t i = 0;
    forEachField<R>([&](const auto& field) {
        using T = typename std::remove_cvref_t<decltype(field)>::Type;
        const std::string_view column = table.columns[i].name;
        const int index = layout[i++];
        if (index < 0)
            detail::throwMissingColumn(table, alias, column);
        const SqlValue value = row.value(index);
        if constexpr (!isNullableField<T>) {
            if (isNull(value))
                detail::throwNullColumn(table, column);
        }
        try {
            record.*(field.member) = SqlAdapter<T>::fromSql(value);
        } catch (const DataReadError& error) {
            detail::rethrowForColumn(table, column, error);
        }
    });
    return record;
}

}  // namespace ostrune
