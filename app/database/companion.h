#pragma once

// Companions: records with one slot per column of a table (plus `rowid` for the tables whose key
// is a text), each slot absent or present. A statement writes the present slots only. The
// write check runs on every companion before its statement (or batch) runs.

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/row_reader.h"
#include "database/schema.h"
#include "database/sql_value.h"
#include "models/record.h"

namespace ostrune {

template <class C>
concept CompanionRecord = Record<C> && requires {
    { C::table } -> std::convertible_to<const TableSpec&>;
    C::isCompanion;
};

// SQL texts are shared: every statement of a batch with the same columns points at one text,
// so the worker reuses one prepared statement for the run.
using SqlText = std::shared_ptr<const std::string>;

// Bit i: column i of the table; bit columns.size(): rowid.
using ColumnMask = std::uint64_t;

enum class WriteMode {
    insert,
    // Insert, or on a conflict of the key update the same present columns.
    upsert,
    // upsert that also gives the row id of the row it wrote, and no row when it wrote none.
    upsertReturning,
    // insert that also gives the new row's id.
    insertReturning,
};

// INSERT INTO "t" ("a", "b") VALUES (?, ?) [ON CONFLICT ("key") DO UPDATE SET "a" =
// "excluded"."a", ...]. Cached per table, columns and mode, unless written under another name.
SqlText writeSql(const TableSpec& table, ColumnMask columns, WriteMode mode,
                 std::string_view asName = {});
// UPDATE "t" SET "a" = ?, ... WHERE <condition>
std::string updateSql(const TableSpec& table, ColumnMask columns, const std::string& condition);
// DELETE FROM "t" WHERE <condition>
std::string deleteSql(const TableSpec& table, const std::string& condition);
// "id", "label", ... or, under an alias, "r"."id" AS "r.id", ... (the names readRow looks for).
std::string selectColumnsSql(const TableSpec& table, std::string_view alias = {});

namespace detail {

struct WriteProblem {
    std::string_view field;
    bool missing;  // else: NULL in a NOT NULL column
};

// "Sorry, <companion> cannot be used for that because: " and one line per problem.
[[noreturn]] void throwInvalidCompanion(const QString& companionText,
                                        const std::vector<WriteProblem>& problems);

}  // namespace detail

template <CompanionRecord C>
ColumnMask presentColumns(const C& companion) {
    static_assert(detail::fieldsMatchColumns<C>(true), "slots must follow the columns");
    ColumnMask mask = 0;
    int i = 0;
    forEachField<C>([&](const auto& field) {
        if ((companion.*(field.member)).present())
            mask |= ColumnMask(1) << i;
        ++i;
    });
    return mask;
}

// The values of the present slots in column order, each through its stored form.
template <CompanionRecord C>
void appendValues(const C& companion, std::vector<SqlValue>& out) {
    forEachField<C>([&](const auto& field) {
        const auto& slot = companion.*(field.member);
        if (slot.present())
            out.push_back(slot.toSql());
    });
}

// A NULL in a NOT NULL column fails, and for an insert so does an absent required column; the
// converted columns are left to SQLite's own constraints.
template <CompanionRecord C>
void checkCompanion(const C& companion, bool inserting) {
    const auto columns = C::table.columns;
    std::vector<detail::WriteProblem> problems;
    std::size_t i = 0;
    forEachField<C>([&](const auto& field) {
        const std::size_t index = i++;
        if (index >= columns.size())
            return;  // rowid
        const ColumnSpec& column = columns[index];
        if (column.converted)
            return;
        const auto& slot = companion.*(field.member);
        if (slot.present()) {
            if (slot.isNull() && !column.nullable)
                problems.push_back({column.field, false});
        } else if (inserting && column.required) {
            problems.push_back({column.field, true});
        }
    });
    if (!problems.empty())
        detail::throwInvalidCompanion(toString(companion), problems);
}

}  // namespace ostrune
