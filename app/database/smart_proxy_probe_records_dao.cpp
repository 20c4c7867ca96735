#include "database/smart_proxy_probe_records_dao.h"

#include "database/database.h"

namespace ostrune {

QCoro::Task<qint64> SmartProxyProbeRecordsDao::put(SmartProxyProbeRecordsCompanion companion) {
    auto inserted = _database.smartProxyProbeRecords.insert(std::move(companion));
    co_return co_await std::move(inserted);
}

QCoro::Task<int> SmartProxyProbeRecordsDao::deleteBefore(QDateTime time) {
    auto removed = _database.smartProxyProbeRecords.remove(
        Expr::column("created_at").isLessThan(SqlAdapter<QDateTime>::toSql(time)));
    co_return co_await std::move(removed);
}

QCoro::Task<QList<SmartProxyProbeRecord>> SmartProxyProbeRecordsDao::queryWindow(
    QString profileId, QString countryCode, QDateTime start) {
    // Served by the index on (profile_id, country_code, created_at); its rows end in the row id,
    // so the tie-break on "id" costs no sort and puts the later of two probes of one second
    // first.
    const Expr where = Expr::column("profile_id").equals(std::move(profileId)) &&
                       Expr::column("country_code").equals(std::move(countryCode)) &&
                       Expr::column("created_at").isAtLeast(SqlAdapter<QDateTime>::toSql(start));
    auto rows = _database.smartProxyProbeRecords
                    .select(where, R"("created_at" DESC, "id" DESC)", windowLimit)
                    .get();
    co_return co_await std::move(rows);
}

}  // namespace ostrune
