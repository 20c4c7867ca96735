#include "custom/smart_proxy/smart_proxy_models.h"

namespace ostrune {

QString SmartProxyCandidate::id() const {
    const QChar bar = QLatin1Char('|');
    return profileId + bar + groupName + bar + proxyName + bar + countryCode + bar +
           providerName.value_or(QString());
}

QDateTime smartProxyWholeSeconds(const QDateTime& time) {
    if (!time.isValid())
        return time;
    const qint64 ms = time.toMSecsSinceEpoch();
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    // In UTC: the instant of a local time takes a time-zone look-up on every read, and the
    // engine compares and sorts these times in bulk.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

SmartProxyProbeSample SmartProxyProbeSample::delay(SmartProxyCandidate candidate,
                                                   const QDateTime& createdAt, qint64 delayMs,
                                                   SmartProxyProbeEventType eventType,
                                                   std::optional<QString> testUrl) {
    SmartProxyProbeSample sample;
    sample.candidate = std::move(candidate);
    sample.eventType = eventType;
    sample.delayMs = delayMs;
    // 0 is what the core reports while a test still runs: no answer yet.
    sample.success = delayMs > 0;
    sample.createdAt = smartProxyWholeSeconds(createdAt);
    if (!sample.success)
        sample.failureReason = QStringLiteral("timeout");
    sample.testUrl = std::move(testUrl);
    return sample;
}

SmartProxyProbeSample SmartProxyProbeSample::switchMarker(SmartProxyCandidate candidate,
                                                          const QDateTime& createdAt,
                                                          QString reason) {
    SmartProxyProbeSample sample;
    sample.candidate = std::move(candidate);
    sample.eventType = SmartProxyProbeEventType::switchEvent;
    sample.success = true;
    sample.createdAt = smartProxyWholeSeconds(createdAt);
    sample.failureReason = std::move(reason);
    return sample;
}

namespace beginner {

SmartProxySampleKey sampleKey(const SmartProxyProbeSample& sample) {
    return SmartProxySampleKey{sample.candidate, sample.eventType,
                               sample.createdAt.toMSecsSinceEpoch() * 1000, sample.delayMs};
}

}  // namespace beginner

}  // namespace ostrune
