/*
 * Reads and writes the stored profiles, turning raw rows into Profile records on the way out and
 * records into companions on the way in. Writes are first collected in a Batch and then run
 * together, so the steps of a replacement or deletion travel as one unit. The replacement can also
 * be queued into a batch that the caller runs.
 */
#include "database/profiles_dao.h"

#include "database/database.h"
#include "database/row_mapping.h"

namespace ostrune {

// SQLite sorts NULL first in ascending order, hence NULLS LAST for profiles without a place. The
// id settles ties, which keeps the sequence stable between reads.
Selectable<Profile> ProfilesDao::query() const {
    const auto& table = _database.profiles;
    return _database.customSelect<Profile>(
        "SELECT " + table.columnsSql() + " FROM " + table.fromSql() +
            R"( ORDER BY "order" ASC NULLS LAST, "id" ASC)",
        {}, schema::tableBit(schema::profiles),
        [](const RowReader& row) { return RawProfileExt::toProfile(readRow<RawProfile>(row)); });
}

QCoro::Task<> ProfilesDao::setAll(QList<Profile> profiles) {
    Batch batch;
    setAllWithBatch(batch, profiles);
    auto done = _database.runBatch(std::move(batch));
    co_await std::move(done);
}

// The position becomes the order, and the ids tell which rows stay. For profiles 7 and 3 the
// orders are 0 and 1, and rows whose id is not in [7,3] are removed. An empty list gives [], so
// every row is removed.
void ProfilesDao::setAllWithBatch(Batch& batch, const QList<Profile>& profiles) const {
    QList<ProfilesCompanion> companions;
    QList<qint64> ids;
    companions.reserve(profiles.size());
    ids.reserve(profiles.size());
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        companions.append(ProfilesCompanionExt::toCompanion(profiles[i], i));
        ids.append(profiles[i].id);
    }
    _database.profiles.setAll(batch, companions, Expr::column("id").isNotIn(ids));
}

// Rows not named by a companion stay as they are, unlike in setAll.
QCoro::Task<> ProfilesDao::putAll(QList<ProfilesCompanion> companions) {
    Batch batch;
    for (const ProfilesCompanion& companion : companions)
        batch.upsert(companion);
    auto done = _database.runBatch(std::move(batch));
    co_await std::move(done);
}

// Dependent rows are queued before the profile itself. Links with no profile id do not match the
// equality and stay, as do the rules that the links point to.
QCoro::Task<> ProfilesDao::deleteProfile(qint64 profileId) {
    Batch batch;
    batch.deleteWhere(schema::profileRuleLinks, Expr::column("profile_id").equals(profileId));
    batch.deleteWhere(schema::proxyGroups, Expr::column("profile_id").equals(profileId));
    batch.deleteWhere(schema::profiles, Expr::column("id").equals(profileId));
    auto done = _database.runBatch(std::move(batch));
    co_await std::move(done);
}

// Profile 12 gives 12.yaml. The name is derived from the id alone, so renaming a profile's label
// does not change it.
Selectable<QString> ProfilesDao::fileNames() const {
    return _database.customSelect<QString>(
        R"(SELECT "id" FROM "profiles")", {}, schema::tableBit(schema::profiles),
        [](const RowReader& row) {
            return QString::number(SqlAdapter<qint64>::fromSql(row.value(0))) +
                   QStringLiteral(".yaml");
        });
}

}  // namespace ostrune
