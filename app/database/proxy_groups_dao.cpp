/*
 * Stores the custom proxy groups of profiles and keeps their sequence in text keys. Reads go
 * through raw rows that are converted to ProxyGroup, and replacements are queued into a batch that
 * the caller must run. Renaming a member works directly on the stored lists in a single
 * transaction, because the names sit inside JSON text and not in rows of their own.
 */
#include "database/proxy_groups_dao.h"

#include <vector>

#include "common/indexing.h"
#include "database/converters.h"
#include "database/database.h"
#include "database/row_mapping.h"

namespace ostrune {

// Keys are text, so the sequence follows SQLite's text comparison and not a numeric one.
Selectable<ProxyGroup> ProxyGroupsDao::query(qint64 profileId) const {
    const auto& table = _database.proxyGroups;
    return _database.customSelect<ProxyGroup>(
        "SELECT " + table.columnsSql() + " FROM " + table.fromSql() +
            R"( WHERE "profile_id" = ? ORDER BY "order" ASC NULLS LAST)",
        {profileId}, schema::tableBit(schema::proxyGroups), [](const RowReader& row) {
            return RawProxyGroupExt::toProxyGroup(readRow<RawProxyGroup>(row));
        });
}

// A profile without groups yields one row holding 0, not an empty result.
Selectable<qint64> ProxyGroupsDao::count(qint64 profileId) const {
    return _database.customSelect<qint64>(
        R"(SELECT COUNT(*) FROM "proxy_groups" WHERE "profile_id" = ?)", {profileId},
        schema::tableBit(schema::proxyGroups),
        [](const RowReader& row) { return SqlAdapter<qint64>::fromSql(row.value(0)); });
}

void ProxyGroupsDao::setAllWithBatch(std::optional<qint64> profileId, Batch& batch,
                                     const QList<ProxyGroup>& groups) const {
    // One key is generated for each group, so keys[i] below belongs to groups[i]; both have the
    // same length.
    const QStringList keys = indexing().generateNKeysBetween(static_cast<int>(groups.size()));
    QList<ProxyGroupsCompanion> companions;
    companions.reserve(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i)
        companions.append(ProxyGroupsCompanionExt::toCompanion(groups[i], profileId, keys[i]));
    // Without a profile id the condition is the constant 1, which selects the groups of all
    // profiles for removal. With an id, groups of other profiles are left alone.
    const Expr which =
        profileId ? Expr::column("profile_id").equals(*profileId) : Expr::constant(true);
    _database.proxyGroups.setAll(batch, companions, which, true);
}

// Only this group is written. Keys are fractional, so moving a group between two others needs a
// new key for it alone and its neighbours keep theirs.
QCoro::Task<> ProxyGroupsDao::order(qint64 profileId, QString order, ProxyGroup group) {
    auto written =
        _database.proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group, profileId, order));
    co_await std::move(written);
}

QCoro::Task<> ProxyGroupsDao::renameProxies(qint64 profileId, QString newName, QString oldName) {
    // The names are captured by value, so the lambda holds its own copies while the work runs on
    // the session.
    auto renamed = _database.connection()->run([profileId, newName, oldName](Session& session) {
        session.transaction([&] {
            struct Changed {
                qint64 id;
                QString proxies;
            };
            // Changes are gathered first and written once the query has finished, so the table is
            // not modified while its rows are still being read.
            std::vector<Changed> changed;
            const std::vector<SqlValue> args{profileId};
            // Rows with a NULL list have no members to rename and are left out before the
            // conversion to a string list.
            session.query(R"(SELECT "id", "proxies" FROM "proxy_groups")"
                          R"( WHERE "profile_id" = ? AND "proxies" IS NOT NULL)",
                          args, [&](const RowReader& row) {
                              QList<QString> members = StringListConverter::fromSql(
                                  SqlAdapter<QString>::fromSql(row.value(1)));
                              bool hit = false;
                              for (QString& member : members) {
                                  // The whole name must match, including case: renaming HK leaves
                                  // HK-1 and hk alone. Every occurrence in a list is replaced in
                                  // its place, so the order of members is kept.
                                  if (member == oldName) {
                                      member = newName;
                                      hit = true;
                                  }
                              }
                              // Lists without the old name are not written back.
                              if (hit)
                                  changed.push_back({SqlAdapter<qint64>::fromSql(row.value(0)),
                                                     StringListConverter::toSql(members)});
                          });
            for (const Changed& group : changed) {
                const std::vector<SqlValue> update{group.proxies, group.id};
                session.execute(R"(UPDATE "proxy_groups" SET "proxies" = ? WHERE "id" = ?)",
                                update);
            }
        });
    });
    co_await std::move(renamed);
}

}  // namespace ostrune
