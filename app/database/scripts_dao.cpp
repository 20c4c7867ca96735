/*
 * Builds the queries and the bulk replacement for stored scripts. Reads go out as Selectable
 * objects that run nothing until a caller gets or watches them; each names the scripts table as
 * its source, so a committed write to it reruns a watched query.
 */
#include "database/scripts_dao.h"

#include "database/database.h"
#include "database/row_mapping.h"

namespace ostrune {

Selectable<Script> ScriptsDao::query() const {
    return _database.customSelect<Script>(
        "SELECT " + _database.scripts.columnsSql() + " FROM " + _database.scripts.fromSql(), {},
        schema::tableBit(schema::scripts),
        [](const RowReader& row) { return RawScriptExt::toScript(readRow<RawScript>(row)); });
}

Selectable<Script> ScriptsDao::get(qint64 id) const {
    return _database.customSelect<Script>(
        "SELECT " + _database.scripts.columnsSql() + " FROM " + _database.scripts.fromSql() +
            R"( WHERE "id" = ?)",
        {id}, schema::tableBit(schema::scripts),
        [](const RowReader& row) { return RawScriptExt::toScript(readRow<RawScript>(row)); });
}

// The ids feed a filter for the rows that are not in the new list: with 1, 2, 3 stored and 2, 4
// given, it matches 1 and 3. The caller has to run the batch; nothing is written here.
void ScriptsDao::setAllWithBatch(Batch& batch, const QList<Script>& scripts) const {
    QList<ScriptsCompanion> companions;
    QList<qint64> ids;
    companions.reserve(scripts.size());
    ids.reserve(scripts.size());
    for (const Script& script : scripts) {
        companions.append(ScriptsCompanionExt::toCompanion(script));
        ids.append(script.id);
    }
    _database.scripts.setAll(batch, companions, Expr::column("id").isNotIn(ids));
}

// Reads the id alone, so script 42 gives "42.js" whatever its label.
Selectable<QString> ScriptsDao::fileNames() const {
    return _database.customSelect<QString>(
        R"(SELECT "id" FROM "scripts")", {}, schema::tableBit(schema::scripts),
        [](const RowReader& row) {
            return QString::number(SqlAdapter<qint64>::fromSql(row.value(0))) +
                   QStringLiteral(".js");
        });
}

}  // namespace ostrune
