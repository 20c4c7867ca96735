/*
 * Ranks candidate nodes by their recent probe samples and turns the ranking into one
 * recommendation. score() groups the samples by candidate, orders each group by time and hands it
 * to _scoreCandidate, which takes penalties off 100. recommend() calls score() and then runs its
 * checks in a fixed order, where the first that applies decides. The time order matters because
 * the streak of failures is counted back from the newest sample.
 */
#include "custom/smart_proxy/smart_proxy_scorer.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ostrune {

namespace {

// The same limits that give the down level in _scoreCandidate, so the two must change together.
// Two failures among four samples are a rate of 0.5 and count as down.
bool isDown(const SmartProxyScore& score) {
    return score.consecutiveFailures >= 2 || score.failureRate >= 0.5;
}

QString firstReason(const SmartProxyScore& score) {
    return score.reasons.isEmpty() ? QString() : score.reasons.first();
}

}  // namespace

QList<SmartProxyScore> SmartProxyScorer::score(const QList<SmartProxyCandidate>& candidates,
                                               const std::optional<SmartProxyCandidate>& current,
                                               const QDateTime& now,
                                               const QList<SmartProxyProbeSample>& samples) const {
    // A sample exactly at this instant still counts. There is no upper bound, so a sample stamped
    // later than now is kept too.
    const qint64 sinceMs = now.toMSecsSinceEpoch() - windowSeconds * 1000;
    // One slot per distinct candidate and one pass over the samples, each time read once (a
    // local time's instant takes a time-zone look-up): linear in candidates plus samples.
    QHash<SmartProxyCandidate, std::size_t> slotOf;
    slotOf.reserve(candidates.size());
    // Maps each position in candidates to its slot. A candidate listed twice shares one slot: A,
    // B, A gives 0, 1, 0 and still yields three scores.
    std::vector<std::size_t> slotOfCandidate;
    slotOfCandidate.reserve(static_cast<std::size_t>(candidates.size()));
    for (const SmartProxyCandidate& candidate : candidates) {
        const auto found = slotOf.constFind(candidate);
        if (found != slotOf.cend()) {
            slotOfCandidate.push_back(*found);
        } else {
            slotOfCandidate.push_back(static_cast<std::size_t>(slotOf.size()));
            // The size before the insertion is the next free slot number, the same value just
            // pushed for this position.
            slotOf.insert(candidate, static_cast<std::size_t>(slotOf.size()));
        }
    }
    struct Timed {
        qint64 ms;
        const SmartProxyProbeSample* sample;
    };
    // The buckets hold pointers into samples, which stays alive and unchanged for the whole call.
    std::vector<std::vector<Timed>> buckets(static_cast<std::size_t>(slotOf.size()));
    for (const SmartProxyProbeSample& sample : samples) {
        const qint64 ms = sample.createdAt.toMSecsSinceEpoch();
        if (ms < sinceMs)
            continue;
        const auto found = slotOf.constFind(sample.candidate);
        if (found != slotOf.cend())
            buckets[*found].push_back({ms, &sample});
    }
    std::vector<std::vector<const SmartProxyProbeSample*>> ordered(buckets.size());
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        // Stable, so samples of the same millisecond keep their order in the list; otherwise the
        // streak counted from the end could vary.
        std::stable_sort(buckets[i].begin(), buckets[i].end(),
                         [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
        ordered[i].reserve(buckets[i].size());
        for (const Timed& timed : buckets[i])
            ordered[i].push_back(timed.sample);
    }

    std::vector<SmartProxyScore> scores;
    scores.reserve(static_cast<std::size_t>(candidates.size()));
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const SmartProxyCandidate& candidate = candidates[i];
        scores.push_back(_scoreCandidate(candidate,
                                         ordered[slotOfCandidate[static_cast<std::size_t>(i)]],
                                         current && candidate == *current));
    }
    // Sorted by position, not by moving the scores around.
    std::vector<std::size_t> rank(scores.size());
    for (std::size_t i = 0; i < rank.size(); ++i)
        rank[i] = i;
    std::stable_sort(rank.begin(), rank.end(), [&](std::size_t a, std::size_t b) {
        return scores[a].score > scores[b].score;
    });
    QList<SmartProxyScore> sorted;
    sorted.reserve(static_cast<qsizetype>(scores.size()));
    // Each index occurs once in rank and the comparison has finished, so no score is read after it
    // was moved from.
    for (std::size_t i : rank)
        sorted.append(std::move(scores[i]));
    return sorted;
}

// The order of the checks sets the priority: no candidates, the wait after a switch, no score for
// the node in use, failover, then the margin. The wait therefore holds back even a failover.
SmartProxyRecommendation SmartProxyScorer::recommend(
    const QList<SmartProxyCandidate>& candidates, const std::optional<SmartProxyCandidate>& current,
    const std::optional<QDateTime>& lastSwitchAt, const QDateTime& now, SmartProxyPolicy policy,
    const QList<SmartProxyProbeSample>& samples) const {
    const QList<SmartProxyScore> scores = score(candidates, current, now, samples);
    if (scores.isEmpty()) {
        return {SmartProxyDecisionType::noCandidate, std::nullopt, std::nullopt,
                QStringLiteral("当前没有可用候选节点")};
    }
    // Empty when there is no current node, and also when the current node is not among the
    // candidates.
    const std::optional<SmartProxyScore> currentScore = _findScore(scores, current);
    const SmartProxyScore& best = scores.first();
    // A clock set back counts as a switch just made.
    if (lastSwitchAt && lastSwitchAt->msecsTo(now) < cooldownSeconds * 1000) {
        return {SmartProxyDecisionType::cooldown, currentScore, currentScore ? currentScore : best,
                QStringLiteral("刚完成切换，等待连接稳定后再建议优化")};
    }
    if (!currentScore) {
        // Nothing can be compared without a score of the node in use, so the best candidate is
        // passed along without a decision to switch.
        return {SmartProxyDecisionType::keepCurrent, std::nullopt, best,
                QStringLiteral("已找到当前国家下最稳的候选节点")};
    }
    const bool bestIsCurrent = best.candidate == currentScore->candidate;
    // Failover ignores both margin and policy: two failures in a row are enough, however close the
    // scores are.
    if (currentScore->consecutiveFailures >= 2 && !bestIsCurrent) {
        // A best that is down itself is no way out: moving there fails as well.
        if (isDown(best)) {
            return {SmartProxyDecisionType::keepCurrent, currentScore, currentScore,
                    firstReason(*currentScore)};
        }
        return {SmartProxyDecisionType::fastFailover, currentScore, best,
                QStringLiteral("当前节点连续失败，建议切到同国家备用节点")};
    }
    // The lead the best node must reach, with equality sufficing. With 60 for the current node and
    // 75 for the best, the lead of 15 passes under daily but not under the other policy. There,
    // even a lead of 22 changes just the reason given, and the decision remains keepCurrent.
    const qint64 margin = policy == SmartProxyPolicy::daily ? 15 : 22;
    if (bestIsCurrent || best.score - currentScore->score < margin ||
        best.consecutiveFailures != 0) {
        return {SmartProxyDecisionType::keepCurrent, currentScore, currentScore,
                firstReason(*currentScore)};
    }
    if (policy == SmartProxyPolicy::daily) {
        return {SmartProxyDecisionType::recommendSwitch, currentScore, best,
                QStringLiteral("同国家候选更稳定，可考虑切换")};
    }
    return {SmartProxyDecisionType::keepCurrent, currentScore, currentScore,
            QStringLiteral("深度代理重兜底，当前节点正常就保守不切")};
}

SmartProxyScore SmartProxyScorer::_scoreCandidate(
    const SmartProxyCandidate& candidate, const std::vector<const SmartProxyProbeSample*>& samples,
    bool isCurrent) {
    SmartProxyScore result;
    result.candidate = candidate;
    if (samples.empty()) {
        // Both values lie below the 55 needed for normal. The two extra points put the current
        // node first among untested ones, whatever its position in the list.
        result.score = isCurrent ? 46 : 44;
        result.stability = SmartProxyStabilityLevel::untested;
        // Shared: most candidates of a large profile are untested.
        static const QList<QString> untested{QStringLiteral("还没有稳定性样本，建议先测速")};
        result.reasons = untested;
        return result;
    }
    QList<qint64> delays;
    delays.reserve(static_cast<qsizetype>(samples.size()));
    qint64 failures = 0;
    for (const SmartProxyProbeSample* sample : samples) {
        // A success without a delay counts towards n but adds no delay, so delays can be empty
        // although samples exist.
        if (!sample->success)
            ++failures;
        else if (sample->delayMs)
            delays.append(*sample->delayMs);
    }
    std::sort(delays.begin(), delays.end());
    const qint64 n = static_cast<qint64>(samples.size());
    const double failureRate = static_cast<double>(failures) / static_cast<double>(n);
    const qint64 consecutive = _consecutiveFailures(samples);
    const std::optional<qint64> p50 = _percentile(delays, 50);
    const std::optional<qint64> p95 = _percentile(delays, 95);
    const qint64 jitter = _jitter(delays);

    // Whole steps of 16 ms above 120 ms cost a point each, up to 28 points at 568 ms. A missing
    // median costs 32, more than the slowest measured one. The tail works alike from 240 ms in
    // steps of 24 ms, reaching its cap at 816 ms.
    const qint64 latency = !p50 ? 32 : *p50 > 120 ? std::min<qint64>((*p50 - 120) / 16, 28) : 0;
    const qint64 tail = !p95 ? 20 : *p95 > 240 ? std::min<qint64>((*p95 - 240) / 24, 24) : 0;
    // Jitter under 14 ms is free because the division drops the remainder; the most it can cost is
    // 14 points.
    const qint64 jitterPenalty = std::min<qint64>(jitter, 200) / 14;
    // 35 * failures / n rounded half away from zero, in integers.
    const qint64 failurePenalty = (70 * failures + n) / (2 * n);
    const qint64 streakPenalty = std::min<qint64>(12 * consecutive, 36);
    // Favours staying: another node has to be better by more than four points before it ranks
    // above the current one.
    const qint64 notCurrentPenalty = isCurrent ? 0 : 4;
    // Example for the current node: p50 of 200 costs 5, p95 of 480 costs 10, jitter of 28 costs 2,
    // and one failure in ten samples costs (70 + 10) / 20 = 4. Without a streak the score is 79,
    // which is stable; any other node would get 75.
    const qint64 score = _clampScore(100 - latency - tail - jitterPenalty - failurePenalty -
                                     streakPenalty - notCurrentPenalty);

    // Down is tested ahead of the score, which can still look good: 20 fast samples of which the
    // last two failed give the current node 100 - 4 - 24 = 72, enough for stable.
    SmartProxyStabilityLevel stability;
    if (consecutive >= 2 || failures * 2 >= n)
        stability = SmartProxyStabilityLevel::down;
    else if (score >= 88)
        stability = SmartProxyStabilityLevel::excellent;
    else if (score >= 72)
        stability = SmartProxyStabilityLevel::stable;
    else if (score >= 55)
        stability = SmartProxyStabilityLevel::normal;
    else
        stability = SmartProxyStabilityLevel::risky;

    result.score = score;
    result.medianDelayMs = p50;
    result.failureRate = failureRate;
    result.consecutiveFailures = consecutive;
    result.stability = stability;
    result.reasons = _reasons(stability, p50, p95, failureRate);
    return result;
}

// The list must be in ascending order. With four elements, percent 50 gives (150 + 99) / 100 =
// index 2 and percent 95 gives index 3; with two elements the median is the larger one.
std::optional<qint64> SmartProxyScorer::_percentile(const QList<qint64>& sorted, qint64 percent) {
    if (sorted.isEmpty())
        return std::nullopt;
    const qint64 last = sorted.size() - 1;
    const qint64 index = std::clamp<qint64>((last * percent + 99) / 100, 0, last);
    return sorted.at(index);
}

// The median distance from the median, so a single outlier hardly counts: 100, 110, 130, 400 has
// median 130, distances 0, 20, 30, 270 and jitter 30.
qint64 SmartProxyScorer::_jitter(const QList<qint64>& sorted) {
    if (sorted.size() < 2)
        return 0;
    const qint64 median = *_percentile(sorted, 50);
    QList<qint64> deviations;
    deviations.reserve(sorted.size());
    for (qint64 delay : sorted)
        deviations.append(std::abs(delay - median));
    // Distances from the median are not in order even though the delays were, and _percentile
    // needs them sorted.
    std::sort(deviations.begin(), deviations.end());
    return *_percentile(deviations, 50);
}

// Walks back from the newest sample to the first success, so samples must be oldest first. If all
// of them failed, the result is their number.
qint64 SmartProxyScorer::_consecutiveFailures(
    const std::vector<const SmartProxyProbeSample*>& samples) {
    qint64 count = 0;
    for (auto it = samples.crbegin(); it != samples.crend() && !(*it)->success; ++it)
        ++count;
    return count;
}

// Down comes first because it can occur with or without delays. The test of p50 also covers the
// later use of p95: both come from the same list, so they are present or missing together. The
// excellent text shows the median, the stable text the p95.
QList<QString> SmartProxyScorer::_reasons(SmartProxyStabilityLevel stability,
                                          std::optional<qint64> p50, std::optional<qint64> p95,
                                          double failureRate) {
    if (stability == SmartProxyStabilityLevel::down)
        return {QStringLiteral("最近经常连不上，不建议用")};
    if (!p50)
        return {QStringLiteral("还没测过速")};
    if (stability == SmartProxyStabilityLevel::excellent)
        return {QStringLiteral("延迟 %1ms，很稳定").arg(*p50)};
    if (stability == SmartProxyStabilityLevel::stable)
        return {QStringLiteral("延迟 %1ms，稳定可用").arg(*p95)};
    if (failureRate > 0)
        return {QStringLiteral("最近偶尔连不上，建议观察")};
    return {QStringLiteral("可用但稳定性一般")};
}

std::optional<SmartProxyScore> SmartProxyScorer::_findScore(
    const QList<SmartProxyScore>& scores, const std::optional<SmartProxyCandidate>& current) {
    if (!current)
        return std::nullopt;
    // The first match is enough, since duplicates of the current candidate share their samples and
    // get equal scores.
    for (const SmartProxyScore& score : scores) {
        if (score.candidate == *current)
            return score;
    }
    return std::nullopt;
}

// Penalties can add up to more than 100: three failures out of three on a node not in use cost 32
// + 20 + 35 + 36 + 4 = 127, which would give -27 and becomes 0.
qint64 SmartProxyScorer::_clampScore(qint64 score) {
    return std::clamp<qint64>(score, 0, 100);
}

}  // namespace ostrune
