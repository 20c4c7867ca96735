#pragma once

// A batch: statements queued while it is built, run later on the connection's worker as one
// transaction, all or nothing. Every companion is checked as it is queued, so a companion that
// fails the write check stops the batch before anything runs.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/companion.h"
#include "database/expr.h"
#include "database/schema.h"
#include "database/sql_value.h"

namespace ostrune {

class Batch {
public:
    template <CompanionRecord C>
    void insert(const C& companion) {
        add(companion, WriteMode::insert);
    }
    // Insert, or on a conflict of the key update the columns that the companion fills.
    template <CompanionRecord C>
    void upsert(const C& companion) {
        add(companion, WriteMode::upsert);
    }
    // Changes only the columns that the companion fills, in the rows matching where.
    template <CompanionRecord C>
    void update(const C& companion, const Expr& where) {
        checkCompanion(companion, false);
        if (presentColumns(companion) == 0)
            return;
        std::vector<SqlValue> args;
        appendValues(companion, args);
        args.insert(args.end(), where.args().begin(), where.args().end());
        customStatement(updateSql(C::table, presentColumns(companion), where.text()),
                        std::move(args), {&C::table});
    }
    void deleteWhere(const TableSpec& table, const Expr& where);
    // A statement of our own; writes names the tables whose watchers must run again.
    void customStatement(std::string sql, std::vector<SqlValue> args = {},
                         std::initializer_list<const TableSpec*> writes = {});

    void reserve(std::size_t statements, std::size_t values);
    bool isEmpty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    TableSet writtenTables() const { return _written; }

    struct Entry {
        SqlText sql;
        std::uint32_t firstValue;
        std::uint32_t valueCount;
    };
    const std::vector<Entry>& entries() const { return _entries; }
    const std::vector<SqlValue>& values() const { return _values; }

private:
    template <CompanionRecord C>
    void add(const C& companion, WriteMode mode) {
        checkCompanion(companion, true);
        const ColumnMask columns = presentColumns(companion);
        if (!_last.sql || _last.table != &C::table || _last.columns != columns ||
            _last.mode != mode) {
            _last = {&C::table, columns, mode, writeSql(C::table, columns, mode)};
            _written |= schema::tableBit(C::table);
        }
        const auto first = static_cast<std::uint32_t>(_values.size());
        appendValues(companion, _values);
        _entries.push_back({_last.sql, first, static_cast<std::uint32_t>(_values.size()) - first});
    }

    struct LastWrite {
        const TableSpec* table = nullptr;
        ColumnMask columns = 0;
        WriteMode mode = WriteMode::insert;
        SqlText sql;
    };
    LastWrite _last;
    std::vector<Entry> _entries;
    std::vector<SqlValue> _values;
    TableSet _written = 0;
};

}  // namespace ostrune
