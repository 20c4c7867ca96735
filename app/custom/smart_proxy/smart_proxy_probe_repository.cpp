/*
 * Maps probe samples to table rows and back, and gives the scorer stored and in-memory samples
 * together. toCompanion is the way in and toSample the way out, so a field added to one needs the
 * other. Both writes also prune: put counts the keeping time back from the scheduler's clock,
 * putAll from its newest sample. recommend reads through queryWindow and hands one merged list to
 * the scorer.
 */
#include "custom/smart_proxy/smart_proxy_probe_repository.h"

#include <algorithm>

#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "database/database.h"

namespace ostrune {

QCoro::Task<qint64> SmartProxyProbeRepository::put(SmartProxyProbeSample sample) {
    SmartProxyProbeRecordsDao& dao = _database->smartProxyProbeRecordsDao;
    auto inserted = dao.put(SmartProxyProbeSampleDb::toCompanion(sample));
    const qint64 id = co_await std::move(inserted);
    // The row is already stored here, so an error from the prune reaches the caller although the
    // insert took effect.
    auto pruned = dao.deleteBefore(scheduler().now().addSecs(-keepSeconds));
    co_await std::move(pruned);
    co_return id;
}

QCoro::Task<> SmartProxyProbeRepository::putAll(QList<SmartProxyProbeSample> samples) {
    if (samples.isEmpty())
        co_return;
    // The list need not be in time order, so the newest time is searched for. With samples of day
    // 20 and day 3 the cutoff is day 6, and the day 3 sample is inserted and then removed again by
    // the same batch.
    QDateTime newest = samples.first().createdAt;
    for (const SmartProxyProbeSample& sample : samples)
        newest = std::max(newest, sample.createdAt);
    const QDateTime cutoff = newest.addSecs(-keepSeconds);
    // One prune per write: every delete scans the whole table, no index leads with the time.
    auto written = _database->batch([samples, cutoff](Batch& batch) {
        // toCompanion passes seven columns to insert and sets four more, hence 11 values a row,
        // plus one for the cutoff: three samples reserve 4 statements and 34 values.
        batch.reserve(samples.size() + 1, samples.size() * 11 + 1);
        for (const SmartProxyProbeSample& sample : samples)
            batch.insert(SmartProxyProbeSampleDb::toCompanion(sample));
        batch.deleteWhere(
            schema::smartProxyProbeRecords,
            Expr::column("created_at").isLessThan(SqlAdapter<QDateTime>::toSql(cutoff)));
    });
    co_await std::move(written);
}

QCoro::Task<QList<SmartProxyProbeSample>> SmartProxyProbeRepository::queryWindow(
    QString countryCode, QString profileId, QDateTime since) {
    // The store takes the profile first.
    auto rows = _database->smartProxyProbeRecordsDao.queryWindow(
        std::move(profileId), std::move(countryCode), std::move(since));
    const QList<SmartProxyProbeRecord> records = co_await std::move(rows);
    QList<SmartProxyProbeSample> samples;
    samples.reserve(records.size());
    for (const SmartProxyProbeRecord& record : records)
        samples.append(SmartProxyProbeRecordExt::toSample(record));
    co_return samples;
}

QCoro::Task<SmartProxyRecommendation> SmartProxyProbeRepository::recommend(
    SmartProxyRecommendationRequest request, SmartProxyScorer scorer) {
    // Only the current node's profile and country are read, so a candidate from elsewhere brings
    // no stored history, just what recentSamples holds.
    auto window = queryWindow(request.current.countryCode, request.current.profileId,
                              request.now.addSecs(-SmartProxyScorer::windowSeconds));
    QList<SmartProxyProbeSample> all = co_await std::move(window);
    // The table gives the newest first; oldest first, two probes of one second keep the order
    // they were taken in once the merge sorts by time.
    std::reverse(all.begin(), all.end());
    all.append(request.recentSamples);
    const QList<SmartProxyProbeSample> merged = mergeSmartProxySamples(all);
    co_return scorer.recommend(request.candidates, request.current, request.lastSwitchAt,
                               request.now, request.policy, merged);
}

namespace SmartProxyProbeSampleDb {

SmartProxyProbeRecordsCompanion toCompanion(const SmartProxyProbeSample& sample) {
    const SmartProxyCandidate& candidate = sample.candidate;
    // The event is stored by its enumerator name; after a rename, older rows would no longer match
    // and toSample would read them as manualTest.
    auto companion = SmartProxyProbeRecordsCompanion::insert(
        candidate.profileId, candidate.groupName, candidate.proxyName, candidate.countryCode,
        enumName(sample.eventType), sample.success, sample.createdAt);
    companion.providerName = candidate.providerName;
    companion.testUrl = sample.testUrl;
    companion.delayMs = sample.delayMs;
    companion.failureReason = sample.failureReason;
    return companion;
}

}  // namespace SmartProxyProbeSampleDb

namespace SmartProxyProbeRecordExt {

SmartProxyProbeSample toSample(const SmartProxyProbeRecord& record) {
    SmartProxyProbeSample sample;
    sample.candidate = SmartProxyCandidate{record.profileId, record.groupName, record.proxyName,
                                           record.countryCode, record.providerName};
    sample.eventType = enumFromName<SmartProxyProbeEventType>(record.eventType)
                           .value_or(SmartProxyProbeEventType::manualTest);
    sample.delayMs = record.delayMs;
    sample.success = record.success;
    // The same instant in UTC, as samples made in memory keep it.
    sample.createdAt = record.createdAt.toUTC();
    sample.failureReason = record.failureReason;
    sample.testUrl = record.testUrl;
    return sample;
}

}  // namespace SmartProxyProbeRecordExt

}  // namespace ostrune
