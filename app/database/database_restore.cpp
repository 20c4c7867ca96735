// The operations of Database that write several tables at once: the restore of a backup or of
// converted old data, and the replacement of a profile's custom data.

#include <string>
#include <vector>

#include "common/indexing.h"
#include "database/database.h"
#include "database/row_mapping.h"

namespace ostrune {

namespace {

// An ordered list of a table: the rows that share the values of the list columns.
struct OrderedTable {
    const TableSpec& table;
    // "profile_id", "scene"
    std::vector<std::string_view> listColumns;
};

// Gives fresh keys, in their current order, to the keyed items of every list of the table in
// which two items share a key: a merge can bring a key that the list holds already, and no key
// can be made between two equal neighbours. Items without a key keep their place before (rules)
// or after (groups) the keyed ones.
void rekeyCollidingLists(Session& session, const OrderedTable& ordered) {
    std::string columns;
    std::string sameList;
    for (std::string_view column : ordered.listColumns) {
        if (!columns.empty()) {
            columns += ", ";
            sameList += " AND ";
        }
        columns += quoteIdentifier(column);
        sameList += quoteIdentifier(column) + " IS ?";
    }
    const std::string table = quoteIdentifier(ordered.table.name);

    std::vector<std::vector<SqlValue>> lists;
    session.query("SELECT DISTINCT " + columns + " FROM (SELECT " + columns + " FROM " + table +
                      R"( WHERE "order" IS NOT NULL GROUP BY )" + columns +
                      R"(, "order" HAVING COUNT(*) > 1))",
                  {}, [&](const RowReader& row) {
                      std::vector<SqlValue> list;
                      for (int i = 0; i < row.columnCount(); ++i)
                          list.push_back(row.value(i));
                      lists.push_back(std::move(list));
                  });

    const std::string members = "SELECT rowid FROM " + table + " WHERE " + sameList +
                                R"( AND "order" IS NOT NULL ORDER BY "order" ASC, rowid ASC)";
    const std::string rekey = "UPDATE " + table + R"( SET "order" = ? WHERE rowid = ?)";
    for (const std::vector<SqlValue>& list : lists) {
        std::vector<qint64> rowIds;
        session.query(members, list, [&](const RowReader& row) {
            rowIds.push_back(SqlAdapter<qint64>::fromSql(row.value(0)));
        });
        const QStringList keys = indexing().generateNKeysBetween(static_cast<int>(rowIds.size()));
        for (std::size_t i = 0; i < rowIds.size(); ++i) {
            const std::vector<SqlValue> args{keys[static_cast<qsizetype>(i)], rowIds[i]};
            session.execute(rekey, args);
        }
    }
}

}  // namespace

QCoro::Task<> Database::restore(QList<Profile> profiles, QList<Script> scripts, QList<Rule> rules,
                                QList<ProfileRuleLink> links, QList<ProxyGroup> proxyGroups,
                                bool isOverride) {
    if (!isOverride && profiles.isEmpty() && scripts.isEmpty() && rules.isEmpty() &&
        links.isEmpty() && proxyGroups.isEmpty())
        co_return;

    Batch batch;
    if (isOverride) {
        profilesDao.setAllWithBatch(batch, profiles);
        scriptsDao.setAllWithBatch(batch, scripts);
        rulesDao.restoreWithBatch(batch, rules, links);
        proxyGroupsDao.setAllWithBatch(std::nullopt, batch, proxyGroups);
        auto done = runBatch(std::move(batch));
        co_await std::move(done);
        co_return;
    }

    for (const Profile& profile : profiles)
        batch.upsert(ProfilesCompanionExt::toCompanion(profile));
    for (const Script& script : scripts)
        batch.upsert(ScriptsCompanionExt::toCompanion(script));
    rulesDao.putRulesWithBatch(batch, rules);
    for (const ProfileRuleLink& link : links)
        batch.upsert(ProfileRuleLinksCompanionExt::toCompanion(link));
    for (const ProxyGroup& group : proxyGroups)
        batch.upsert(ProxyGroupsCompanionExt::toCompanion(group));

    const TableSet writes = batch.writtenTables() | schema::tableBit(schema::profileRuleLinks) |
                            schema::tableBit(schema::proxyGroups);
    auto done = _connection->run(
        [batch = std::move(batch)](Session& session) {
            session.transaction([&] {
                session.runBatch(batch);
                rekeyCollidingLists(session, {schema::profileRuleLinks, {"profile_id", "scene"}});
                rekeyCollidingLists(session, {schema::proxyGroups, {"profile_id"}});
            });
        },
        writes);
    co_await std::move(done);
}

QCoro::Task<> Database::restore(MigrationData data, bool isOverride) {
    auto done = restore(std::move(data.profiles), std::move(data.scripts), std::move(data.rules),
                        std::move(data.links), std::move(data.proxyGroups), isOverride);
    co_await std::move(done);
}

QCoro::Task<> Database::setProfileCustomData(qint64 profileId, QList<ProxyGroup> proxyGroups,
                                             QList<Rule> rules) {
    Batch batch;
    proxyGroupsDao.setAllWithBatch(profileId, batch, proxyGroups);
    rulesDao._setWithBatch(batch, rules, profileId);
    auto done = runBatch(std::move(batch));
    co_await std::move(done);
}

}  // namespace ostrune
