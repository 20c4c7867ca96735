/*
 * Appends each statement's text to one list and its arguments to one flat value array, where the
 * entry keeps a start and a count. A delete is queued as a custom statement that marks its table
 * as written.
 */
#include "database/batch.h"

namespace ostrune {

void Batch::deleteWhere(const TableSpec& table, const Expr& where) {
    customStatement(deleteSql(table, where.text()), where.args(), {&table});
}

void Batch::customStatement(std::string sql, std::vector<SqlValue> args,
                            std::initializer_list<const TableSpec*> writes) {
    // With 5 values already queued, 2 arguments give first 5 and count 2.
    const auto first = static_cast<std::uint32_t>(_values.size());
    _values.insert(_values.end(), std::make_move_iterator(args.begin()),
                   std::make_move_iterator(args.end()));
    _entries.push_back({std::make_shared<const std::string>(std::move(sql)), first,
                        static_cast<std::uint32_t>(_values.size()) - first});
    for (const TableSpec* table : writes)
        _written |= schema::tableBit(*table);
    // The next companion cannot share this statement's text.
    _last = {};
}

void Batch::reserve(std::size_t statements, std::size_t values) {
    _entries.reserve(statements);
    _values.reserve(values);
}

}  // namespace ostrune
