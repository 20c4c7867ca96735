#pragma once

// The smart proxy engine's records and enumerations: a node that can be probed, one probe
// result, the verdict on a node, a recommendation, its request and one probe pass.

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "enum/enum_info.h"
#include "models/beginner_proxy_target.h"
#include "models/microseconds.h"
#include "models/record.h"

namespace ostrune {

// The beginner mode whose node is watched: daily = system proxy, deep = TUN.
OSTRUNE_ENUM(SmartProxyPolicy, daily, deep);
// Screens map these by index: the order is fixed.
OSTRUNE_ENUM(SmartProxyStabilityLevel, excellent, stable, normal, risky, down, untested);
OSTRUNE_ENUM(SmartProxyDecisionType, noCandidate, keepCurrent, recommendSwitch, fastFailover,
             cooldown);
OSTRUNE_ENUM(SmartProxyGrade, a, b, c, hidden);
OSTRUNE_ENUM(SmartProxyDelayBand, fast, normal, slow, hidden, unknown);

// One node that can be probed, scored or chosen. Its identity is the five fields themselves:
// names often hold "|", so the joined text of id() is for display and logs only.
struct SmartProxyCandidate {
    // The profile that holds the node, as decimal text.
    QString profileId;
    // The proxy group in which the node is selected.
    QString groupName;
    QString proxyName;
    // Two-letter code, upper case.
    QString countryCode;
    // The label of another profile; set only for candidates read from its configuration.
    std::optional<QString> providerName;

    bool operator==(const SmartProxyCandidate&) const = default;
    OSTRUNE_RECORD(SmartProxyCandidate);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(profileId), OSTRUNE_FIELD(groupName),
                          OSTRUNE_FIELD(proxyName), OSTRUNE_FIELD(countryCode),
                          OSTRUNE_FIELD(providerName)};
    }

    // The five fields joined by "|", an absent provider as "".
    QString id() const;
};

// One probe result, or a marker of an automatic switch.
struct SmartProxyProbeSample {
    SmartProxyCandidate candidate;
    SmartProxyProbeEventType eventType = SmartProxyProbeEventType::manualTest;
    // Negative: failure or time-out; absent in switch markers.
    std::optional<qint64> delayMs;
    bool success = false;
    QDateTime createdAt;
    // Why it failed, or which switch a marker records.
    std::optional<QString> failureReason;
    std::optional<QString> testUrl;

    bool operator==(const SmartProxyProbeSample&) const = default;
    OSTRUNE_RECORD(SmartProxyProbeSample);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(candidate), OSTRUNE_FIELD(eventType),
                          OSTRUNE_FIELD(delayMs),   OSTRUNE_FIELD(success),
                          OSTRUNE_FIELD(createdAt), OSTRUNE_FIELD(failureReason),
                          OSTRUNE_FIELD(testUrl)};
    }

    // A delay test: a success only with a delay above 0 (0 means a test still running), else
    // a failure with the reason "timeout". The time is cut to whole seconds, as the probe
    // table keeps it, so a sample read back equals the one held in memory.
    static SmartProxyProbeSample delay(SmartProxyCandidate candidate, const QDateTime& createdAt,
                                       qint64 delayMs, SmartProxyProbeEventType eventType,
                                       std::optional<QString> testUrl = std::nullopt);
    // A marker of an automatic switch to candidate; reason names the switch ("fastFailover",
    // "sameCountryVendorFailover"). Whole seconds too.
    static SmartProxyProbeSample switchMarker(SmartProxyCandidate candidate,
                                              const QDateTime& createdAt, QString reason);
};

// The time at its whole second, the part below dropped toward the earlier second, in UTC (the
// same instant; toLocalTime() for display).
QDateTime smartProxyWholeSeconds(const QDateTime& time);

// The verdict on one candidate.
struct SmartProxyScore {
    SmartProxyCandidate candidate;
    // 0 to 100, higher is better.
    qint64 score = 0;
    // Median of the successful delays; absent without one.
    std::optional<qint64> medianDelayMs;
    // Failed samples divided by all samples.
    double failureRate = 0;
    // Failed samples counted back from the newest.
    qint64 consecutiveFailures = 0;
    SmartProxyStabilityLevel stability = SmartProxyStabilityLevel::untested;
    // One sentence that explains the verdict.
    QList<QString> reasons;

    bool operator==(const SmartProxyScore&) const = default;
    OSTRUNE_RECORD(SmartProxyScore);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(candidate),
                          OSTRUNE_FIELD(score),
                          OSTRUNE_FIELD(medianDelayMs),
                          OSTRUNE_FIELD(failureRate),
                          OSTRUNE_FIELD(consecutiveFailures),
                          OSTRUNE_FIELD(stability),
                          OSTRUNE_FIELD(reasons)};
    }
};

struct SmartProxyRecommendation {
    SmartProxyDecisionType decision = SmartProxyDecisionType::noCandidate;
    // The node in use; absent when it is not among the candidates.
    std::optional<SmartProxyScore> current;
    // The node suggested or kept.
    std::optional<SmartProxyScore> target;
    // Shown to the user.
    QString reason;

    bool operator==(const SmartProxyRecommendation&) const = default;
    OSTRUNE_RECORD(SmartProxyRecommendation);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(decision), OSTRUNE_FIELD(current), OSTRUNE_FIELD(target),
                          OSTRUNE_FIELD(reason)};
    }
};

struct SmartProxyRecommendationRequest {
    SmartProxyPolicy policy = SmartProxyPolicy::daily;
    // The node in use.
    SmartProxyCandidate current;
    QList<SmartProxyCandidate> candidates;
    // The samples held in memory.
    QList<SmartProxyProbeSample> recentSamples;
    QDateTime now;
    Microseconds window = std::chrono::hours(6);
    // The last automatic switch.
    std::optional<QDateTime> lastSwitchAt;

    bool operator==(const SmartProxyRecommendationRequest&) const = default;
    OSTRUNE_RECORD(SmartProxyRecommendationRequest);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(policy),      OSTRUNE_FIELD(current),
                          OSTRUNE_FIELD(candidates),  OSTRUNE_FIELD(recentSamples),
                          OSTRUNE_FIELD(now),         OSTRUNE_FIELD(window),
                          OSTRUNE_FIELD(lastSwitchAt)};
    }
};

// One probe pass.
struct SmartProxyProbePlan {
    // The target saved for the mode in force.
    BeginnerProxyTarget target;
    SmartProxyPolicy policy = SmartProxyPolicy::daily;
    // The node in use.
    SmartProxyCandidate current;
    // At most 3, the node in use first.
    QList<SmartProxyCandidate> candidates;

    bool operator==(const SmartProxyProbePlan&) const = default;
    OSTRUNE_RECORD(SmartProxyProbePlan);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(target), OSTRUNE_FIELD(policy), OSTRUNE_FIELD(current),
                          OSTRUNE_FIELD(candidates)};
    }
};

namespace beginner {

// What makes two samples the same probe: the candidate, the event, the time in microseconds
// and the delay. The same probe read back from the table and held in memory has one key.
struct SmartProxySampleKey {
    SmartProxyCandidate candidate;
    SmartProxyProbeEventType eventType = SmartProxyProbeEventType::manualTest;
    qint64 createdAtUs = 0;
    std::optional<qint64> delayMs;

    bool operator==(const SmartProxySampleKey&) const = default;
    OSTRUNE_RECORD(SmartProxySampleKey);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(candidate), OSTRUNE_FIELD(eventType),
                          OSTRUNE_FIELD(createdAtUs), OSTRUNE_FIELD(delayMs)};
    }
};

// Keys live in this namespace, where hash look-ups search.
inline size_t qHash(const SmartProxySampleKey& key, size_t seed) {
    return ::ostrune::qHash<SmartProxySampleKey>(key, seed);
}

SmartProxySampleKey sampleKey(const SmartProxyProbeSample& sample);

}  // namespace beginner

}  // namespace ostrune
