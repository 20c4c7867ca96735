/*
 * Brings an opened database file to the current schema, guided by its user_version.
 * runOpeningSteps picks the path: 0 creates everything, 1 and 2 go through upgrade, 3 gains only
 * added columns it lacks, and other numbers are refused. The steps pass nothing to each other
 * except through the session, and they rely on the transaction that runOpeningSteps opens, so a
 * throw in a later step undoes the earlier ones. checkUntrustedSchema stands apart: it reads the
 * list of schema entries and throws at the first one it does not know.
 */
#include "database/schema_upgrade.h"

#include <QStringList>
#include <algorithm>
#include <string>

#include "common/indexing.h"
#include "common/library_text.h"
#include "database/companion.h"
#include "database/expr.h"
#include "database/raw_profile_rule_link.h"
#include "database/raw_rule.h"
#include "database/row_mapping.h"

namespace ostrune {

namespace {

constexpr std::string_view rulesRebuildName = "rules_upgrade";

bool indexExists(Session& session, std::string_view name) {
    bool found = false;
    const std::vector<SqlValue> args{QString::fromLatin1(name.data(), qsizetype(name.size()))};
    session.query("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", args,
                  [&](const RowReader&) { found = true; });
    return found;
}

void createTable(Session& session, const TableSpec& table) {
    session.execute(schema::createTableSql(table));
}

// Tables come first, since CREATE INDEX fails on a table that does not exist.
void createAll(Session& session) {
    for (const TableSpec* table : schema::tables)
        createTable(session, *table);
    for (const IndexSpec* index : schema::indexes)
        session.execute(index->sql);
}

// The blocks add up: a file of version 1 runs both, one of version 2 only the second.
// resetLinkOrders needs profile_rule_mapping to be in the file already, as no step here creates
// it.
void upgrade(Session& session, int from) {
    if (from < 2) {
        createTable(session, schema::proxyGroups);
        createTable(session, schema::iconRecords);
        resetLinkOrders(session);
        migrateRules(session);
    }
    if (from < 3) {
        createTable(session, schema::smartProxyProbeRecords);
        // Walks the whole index list, so a file from version 1 also gets the indexes of
        // proxy_groups and icon_records, which the first block leaves out. The check is needed
        // because the statements have no IF NOT EXISTS and migrateRules may just have made
        // idx_rule_target.
        for (const IndexSpec* index : schema::indexes) {
            if (!indexExists(session, index->name))
                session.execute(index->sql);
        }
    }
}

// The columns added to a table after its version's schema: a file without them gets them,
// last, written as a new file's table writes them.
struct AddedColumn {
    const TableSpec* table;
    std::string_view column;
};
// Each entry must name a column of its table's description, because addMissingColumns uses its
// index directly and columnIndex gives -1 for an unknown name. The column must also be nullable or
// have a default: SQLite does not add a NOT NULL column without one.
const AddedColumn kAddedColumns[] = {{&schema::proxyGroups, "extra"}};

bool columnExists(Session& session, const AddedColumn& added) {
    bool found = false;
    const std::vector<SqlValue> args{
        QString::fromLatin1(added.table->name.data(), qsizetype(added.table->name.size())),
        QString::fromLatin1(added.column.data(), qsizetype(added.column.size()))};
    session.query("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", args,
                  [&](const RowReader&) { found = true; });
    return found;
}

// Asked before a transaction is opened, so a version 3 file that has the columns opens without
// one.
bool lacksAddedColumns(Session& session) {
    for (const AddedColumn& added : kAddedColumns) {
        if (!columnExists(session, added))
            return true;
    }
    return false;
}

void addMissingColumns(Session& session) {
    for (const AddedColumn& added : kAddedColumns) {
        if (columnExists(session, added))
            continue;
        const ColumnSpec& column =
            added.table->columns[static_cast<size_t>(added.table->columnIndex(added.column))];
        session.execute("ALTER TABLE " + quoteIdentifier(added.table->name) + " ADD COLUMN " +
                        schema::columnDefinitionSql(column));
    }
}

}  // namespace

void runOpeningSteps(Session& session) {
    const int version = session.userVersion();
    if (version == schema::version) {
        // The version stays: a reader of this version still opens the file.
        if (lacksAddedColumns(session))
            session.transaction([&] { addMissingColumns(session); });
        return;
    }
    // Relabelling a later file as version 3 would let this version misread or damage it.
    if (version > schema::version || version < 0)
        throw DatabaseError(QStringLiteral("The database was written by a newer version of the "
                                           "application (schema version %1); this version reads "
                                           "version %2 and older")
                                .arg(version)
                                .arg(schema::version));
    try {
        session.transaction([&] {
            if (version == 0)
                createAll(session);
            else
                upgrade(session, version);
            // A version 2 file can hold proxy_groups without "extra". Where the table was just
            // created from its description the column is there already, and this adds nothing.
            addMissingColumns(session);
            session.execute("PRAGMA user_version = " + std::to_string(schema::version));
        });
    } catch (const DatabaseError&) {
        // Keeps its own message; only other exceptions are wrapped with the version below.
        throw;
    } catch (const std::exception& error) {
        // A stored value that does not read: the file stays at its version, unchanged.
        throw DatabaseError(QStringLiteral("The database cannot be upgraded from version %1: %2")
                                .arg(version)
                                .arg(QString::fromUtf8(error.what())));
    }
}

void checkUntrustedSchema(Session& session) {
    struct Entry {
        std::string type, name, table;
    };
    std::vector<Entry> entries;
    session.query("SELECT type, name, tbl_name FROM sqlite_master", {}, [&](const RowReader& row) {
        // A value that is not text becomes an empty string, which matches no expected entry, so
        // the file is refused.
        auto text = [&](int i) {
            const SqlValue value = row.value(i);
            const auto* s = std::get_if<QString>(&value);
            return s ? s->toStdString() : std::string();
        };
        entries.push_back({text(0), text(1), text(2)});
    });
    // Names alone do not suffice for an index: idx_rule_target passes on "rules" but not on
    // another table. Views and triggers fall through to the final false.
    auto expected = [](const Entry& entry) {
        if (entry.type == "table") {
            if (entry.name != entry.table)
                return false;
            // SQLite creates sqlite_sequence itself for the AUTOINCREMENT key of
            // smart_proxy_probe_records.
            return schema::findTable(entry.name) != nullptr || entry.name == "sqlite_sequence";
        }
        if (entry.type == "index") {
            for (const IndexSpec* index : schema::indexes)
                if (entry.name == index->name)
                    return entry.table == index->table;
            // The indexes SQLite makes for the text keys.
            return (entry.name == "sqlite_autoindex_profile_rule_mapping_1" &&
                    entry.table == "profile_rule_mapping") ||
                   (entry.name == "sqlite_autoindex_icon_records_1" &&
                    entry.table == "icon_records");
        }
        return false;
    };
    for (const Entry& entry : entries) {
        if (!expected(entry))
            throw DatabaseError(
                QStringLiteral("The database holds an unexpected %1 \"%2\" and is not read")
                    .arg(fromStdString(entry.type), fromStdString(entry.name).left(64)));
    }
}

// One run of keys covers all scenes, so a list need not start at the first key; only the order
// inside it counts. With two links without a scene and three of one scene ordered "a0", "a1",
// "a2", the first two take "a0" and "a1", and the three, read from "a2" down, take "a2", "a3",
// "a4": the former last is now first.
void resetLinkOrders(Session& session) {
    const std::string sql = "SELECT " + selectColumnsSql(schema::profileRuleLinks) + " FROM " +
                            quoteIdentifier(schema::profileRuleLinks.name) +
                            R"( ORDER BY "scene" ASC, "order" DESC, "id" DESC)";
    const auto links = session.select<RawProfileRuleLink>(
        sql, {}, [](const RowReader& row) { return readRow<RawProfileRuleLink>(row); });
    const QStringList keys = indexing().generateNKeysBetween(static_cast<int>(links.size()));
    Batch batch;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const RawProfileRuleLink& link = links[i];
        // All five columns are set, so the upsert, which conflicts on the existing id, writes the
        // row back with only its order changed.
        ProfileRuleLinksCompanion companion;
        companion.id = link.id;
        companion.profileId = link.profileId;
        companion.ruleId = link.ruleId;
        companion.scene = link.scene;
        companion.order = keys[i];
        batch.upsert(companion);
    }
    session.runBatch(batch);
}

void migrateRules(Session& session) {
    std::vector<std::string> columns;
    session.query("SELECT name FROM pragma_table_info('rules')", {}, [&](const RowReader& row) {
        columns.push_back(SqlAdapter<QString>::fromSql(row.value(0)).toStdString());
    });
    if (columns.empty()) {
        createTable(session, schema::rules);
        return;
    }
    // The table already has the new columns, so there is no "value" to convert.
    if (std::find(columns.begin(), columns.end(), "rule_action") != columns.end())
        return;

    struct OldRule {
        qint64 id;
        // Optional so that a NULL gets as far as the loop below, which can name the rule in its
        // error.
        std::optional<QString> value;
    };
    std::vector<OldRule> old;
    session.query("SELECT id, value FROM rules", {}, [&](const RowReader& row) {
        old.push_back({SqlAdapter<qint64>::fromSql(row.value(0)),
                       SqlAdapter<std::optional<QString>>::fromSql(row.value(1))});
    });

    // Rebuilt under another name, then put in place: the table ends exactly as a new file has
    // it, and any failure rolls the whole upgrade back.
    session.execute(schema::createTableSql(schema::rules, rulesRebuildName));
    std::vector<SqlValue> values;
    for (const OldRule& rule : old) {
        if (!rule.value)
            throw DatabaseError(
                QStringLiteral("Rule %1 has no text and cannot be converted").arg(rule.id));
        const RulesCompanion companion = parseStoredRule(*rule.value, rule.id);
        // The list is reused, so without the clear the previous rule's values would be bound as
        // well. Values and column names both come from the same companion and must keep the same
        // order.
        values.clear();
        appendValues(companion, values);
        const SqlText sql =
            writeSql(schema::rules, presentColumns(companion), WriteMode::insert, rulesRebuildName);
        session.execute(*sql, values);
    }
    // The drop must come before the rename, which fails while a table called "rules" exists.
    session.execute("DROP TABLE rules");
    session.execute("ALTER TABLE " + quoteIdentifier(rulesRebuildName) + " RENAME TO " +
                    quoteIdentifier(schema::rules.name));
    // Dropping a table drops its indexes, and this statement names "rules", so it can run only
    // after the rename.
    session.execute(schema::idxRuleTarget.sql);
}

}  // namespace ostrune
