/*
 * Copies a live database into a new file and reads a backed-up one into MigrationData. The copy
 * runs as an ordinary job on the given connection. The reading opens a Database of its own, awaits
 * one table after another and closes the file whether or not a read failed.
 */
#include "database/database_backup.h"

#include <exception>
#include <span>

#include "database/connection.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "database/session.h"

namespace ostrune {

namespace {

QCoro::Task<> vacuumInto(std::shared_ptr<Connection> connection, QString target) {
    auto copying = connection->run([target](Session& session) {
        // The target is bound as a parameter, so quotes in the path need no escaping. The span
        // points at this local, which lives until execute returns.
        const SqlValue path = target;
        session.execute("VACUUM INTO ?", std::span<const SqlValue>(&path, 1));
    });
    co_await std::move(copying);
}

// Callers name only Raw; Record and Table are deduced from the arguments. Rows are converted once
// the whole query has succeeded, in the order it returned them.
template <class Raw, class Record, class Table>
QCoro::Task<QList<Record>> readAll(const Table& table, Record (*convert)(const Raw&)) {
    auto query = table.select().get();
    const QList<Raw> rows = co_await std::move(query);
    QList<Record> records;
    records.reserve(rows.size());
    for (const Raw& row : rows)
        records.append(convert(row));
    co_return records;
}

Rule ruleOf(const RawRule& row) {
    return RawRuleExt::toRule(row);
}

}  // namespace

std::function<QCoro::Task<>(QString target)> snapshotOf(std::shared_ptr<Connection> connection) {
    // vacuumInto takes both arguments by value, so a running copy keeps the connection alive even
    // if this function object is destroyed.
    return [connection](QString target) { return vacuumInto(connection, std::move(target)); };
}

QCoro::Task<MigrationData> readBackupDatabase(QString path) {
    std::unique_ptr<Database> db = Database::atPath(path, Trust::untrusted);
    MigrationData data;
    std::exception_ptr error;
    try {
        auto profiles = db->profilesDao.query().get();
        data.profiles = co_await std::move(profiles);
        auto scripts = db->scriptsDao.query().get();
        data.scripts = co_await std::move(scripts);
        // The stores read these per profile; a restore takes them all, in table order.
        auto rules = readAll<RawRule>(db->rules, &ruleOf);
        data.rules = co_await std::move(rules);
        auto links =
            readAll<RawProfileRuleLink>(db->profileRuleLinks, &RawProfileRuleLinkExt::toLink);
        data.links = co_await std::move(links);
        auto groups = readAll<RawProxyGroup>(db->proxyGroups, &RawProxyGroupExt::toProxyGroup);
        data.proxyGroups = co_await std::move(groups);
    } catch (...) {
        // co_await is not allowed in a catch handler, so the error is kept here and rethrown after
        // the close. The first failure skips the remaining reads, and no partial data is returned.
        error = std::current_exception();
    }
    auto closing = db->close();
    co_await std::move(closing);
    if (error)
        std::rethrow_exception(error);
    co_return data;
}

}  // namespace ostrune
