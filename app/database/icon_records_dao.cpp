/*
 * Keeps the recently used icon URLs in a table of limited size. A write stamps the URL with the
 * scheduler's current time and then removes the oldest rows above the cap, inside the same
 * transaction. The conditional write looks the URL up first and hands over to the plain write only
 * when no row was found, while the search only reads.
 */
#include "database/icon_records_dao.h"

#include <vector>

#include "common/scheduler.h"
#include "database/database.h"

namespace ostrune {

QCoro::Task<> IconRecordsDao::putIfAbsent(QString url) {
    // The URL is passed as a copy, since it is still needed for put after the lookup.
    auto found = _database.iconRecords.select(Expr::column("url").equals(url)).getSingleOrNull();
    if (co_await std::move(found))
        co_return;
    auto written = put(std::move(url));
    co_await std::move(written);
}

QCoro::Task<> IconRecordsDao::put(QString url) {
    const auto companion =
        IconRecordsCompanion::insert(std::move(url), scheduler().now().toMSecsSinceEpoch());
    checkCompanion(companion, true);
    const SqlText upsert =
        writeSql(schema::iconRecords, presentColumns(companion), WriteMode::upsert);
    // The lambda takes copies of the companion, the SQL and the cap, so the work on the session
    // does not reach back into this object.
    auto written = _database.connection()->run(
        [companion, upsert, cap = _cap](Session& session) {
            session.transaction([&] {
                std::vector<SqlValue> values;
                appendValues(companion, values);
                session.execute(*upsert, values);
                qint64 count = 0;
                // The count runs after the upsert, so a new URL is included, while one that was
                // already stored adds nothing. COUNT(*) yields one row even for an empty table.
                session.query(R"(SELECT COUNT(*) FROM "icon_records")", {},
                              [&](const RowReader& row) {
                                  count = SqlAdapter<qint64>::fromSql(row.value(0));
                              });
                if (count <= cap)
                    return;
                // With a cap of 100 and 103 rows, the limit is 3 and the three rows with the
                // smallest last_accessed go.
                const std::vector<SqlValue> excess{count - cap};
                session.execute(
                    R"(DELETE FROM "icon_records" WHERE "url" IN (SELECT "url" FROM "icon_records")"
                    R"( ORDER BY "last_accessed" ASC LIMIT ?))",
                    excess);
            });
        },
        schema::tableBit(schema::iconRecords));
    co_await std::move(written);
}

QCoro::Task<QList<IconRecord>> IconRecordsDao::query(QString text) {
    // The text foo is bound as %foo%; an empty text becomes %%, which matches every URL.
    auto rows = _database.iconRecords
                    .select(Expr::sql(R"(("url" LIKE ?))",
                                      {QStringLiteral("%") + text + QStringLiteral("%")}),
                            R"("last_accessed" DESC)")
                    .get();
    co_return co_await std::move(rows);
}

}  // namespace ostrune
