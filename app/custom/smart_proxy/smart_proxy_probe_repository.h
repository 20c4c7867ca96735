#pragma once

// The probe table's side of the smart proxy engine: writing samples (and pruning what is older
// than 14 days), reading a profile's and country's recent window, and recommendations that
// merge that window with the samples in memory.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "custom/smart_proxy/smart_proxy_scorer.h"
#include "database/smart_proxy_probe_record.h"

namespace ostrune {

class Database;

class SmartProxyProbeRepository {
public:
    // Rows older than this before a write are removed by it.
    static constexpr qint64 keepSeconds = 1209600;

    explicit SmartProxyProbeRepository(Database& database) : _database(&database) {}

    // Inserts the sample, then removes the rows made before now - 14 days; gives the row id.
    QCoro::Task<qint64> put(SmartProxyProbeSample sample);
    // Inserts the samples and removes the rows older than the newest sample's time - 14 days,
    // all in one transaction.
    QCoro::Task<> putAll(QList<SmartProxyProbeSample> samples);
    // The samples of that profile and country made at or after since, newest first, at most
    // the store's window limit.
    QCoro::Task<QList<SmartProxyProbeSample>> queryWindow(QString countryCode, QString profileId,
                                                          QDateTime since);
    // The scorer's recommendation over the request's window of the table followed by its
    // samples in memory, each probe counted once. A failing read fails it.
    QCoro::Task<SmartProxyRecommendation> recommend(SmartProxyRecommendationRequest request,
                                                    SmartProxyScorer scorer);

private:
    Database* _database;
};

namespace SmartProxyProbeSampleDb {
// Every column from the sample, the optional ones written also when empty.
SmartProxyProbeRecordsCompanion toCompanion(const SmartProxyProbeSample& sample);
}  // namespace SmartProxyProbeSampleDb

namespace SmartProxyProbeRecordExt {
// An event name that names no event type reads as manualTest.
SmartProxyProbeSample toSample(const SmartProxyProbeRecord& record);
}  // namespace SmartProxyProbeRecordExt

}  // namespace ostrune
