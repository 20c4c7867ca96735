#pragma once

// Scores of candidate nodes from their probe samples, and the one recommendation that follows:
// keep the node, suggest a better one of the same country, fail over, wait after a switch, or
// nothing to compare. Pure: the caller passes the time, nothing is stored.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "custom/smart_proxy/smart_proxy_models.h"

namespace ostrune {

class SmartProxyScorer {
public:
    // Samples older than this before now are ignored.
    static constexpr qint64 windowSeconds = 21600;
    // An automatic switch this recent lets nothing else be suggested.
    static constexpr qint64 cooldownSeconds = 900;

    // One score per candidate, best first; equal scores keep the candidates' order. current is
    // the node in use (compared by its five fields); samples may be of any candidate.
    QList<SmartProxyScore> score(const QList<SmartProxyCandidate>& candidates,
                                 const std::optional<SmartProxyCandidate>& current,
                                 const QDateTime& now,
                                 const QList<SmartProxyProbeSample>& samples) const;

    SmartProxyRecommendation recommend(const QList<SmartProxyCandidate>& candidates,
                                       const std::optional<SmartProxyCandidate>& current,
                                       const std::optional<QDateTime>& lastSwitchAt,
                                       const QDateTime& now, SmartProxyPolicy policy,
                                       const QList<SmartProxyProbeSample>& samples) const;

    bool operator==(const SmartProxyScorer&) const = default;

private:
    // samples: the candidate's own within the window, oldest first.
    static SmartProxyScore _scoreCandidate(const SmartProxyCandidate& candidate,
                                           const std::vector<const SmartProxyProbeSample*>& samples,
                                           bool isCurrent);
    // The element at ceil((n - 1) * percent / 100), clamped; none for an empty list.
    static std::optional<qint64> _percentile(const QList<qint64>& sorted, qint64 percent);
    static qint64 _jitter(const QList<qint64>& sorted);
    static qint64 _consecutiveFailures(const std::vector<const SmartProxyProbeSample*>& samples);
    static QList<QString> _reasons(SmartProxyStabilityLevel stability, std::optional<qint64> p50,
                                   std::optional<qint64> p95, double failureRate);
    static std::optional<SmartProxyScore> _findScore(
        const QList<SmartProxyScore>& scores, const std::optional<SmartProxyCandidate>& current);
    static qint64 _clampScore(qint64 score);
};

}  // namespace ostrune
