// Scores from probe samples, the decision that follows, and the grades, bands and texts the
// beginner screens share.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "custom/smart_proxy/smart_proxy_grades.h"
#include "custom/smart_proxy/smart_proxy_scorer.h"
#include "print.h"

namespace ostrune::test {
namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1767225600);

SmartProxyCandidate node(const QString& name) {
    return SmartProxyCandidate{"1", "Proxy", name, "HK", std::nullopt};
}

const SmartProxyCandidate kCurrent = node("HK-1");
const SmartProxyCandidate kOther = node("HK-2");

// Samples of a node, oldest first, a minute apart and ending a minute before now; a negative
// delay is a failure.
QList<SmartProxyProbeSample> probes(const SmartProxyCandidate& c, std::vector<qint64> delays,
                                    qint64 firstAgoSeconds = 0) {
    QList<SmartProxyProbeSample> out;
    qint64 ago = firstAgoSeconds ? firstAgoSeconds : 60 * static_cast<qint64>(delays.size());
    for (qint64 delay : delays) {
        out << SmartProxyProbeSample::delay(c, kNow.addSecs(-ago), delay,
                                            SmartProxyProbeEventType::backgroundProbe);
        ago -= 60;
    }
    return out;
}

QList<SmartProxyProbeSample> reversed(QList<SmartProxyProbeSample> samples) {
    std::reverse(samples.begin(), samples.end());
    return samples;
}

SmartProxyScore scoreOf(const SmartProxyCandidate& c, const QList<SmartProxyProbeSample>& samples,
                        bool current = true) {
    const QList<SmartProxyScore> scores =
        SmartProxyScorer().score({c}, current ? std::optional(c) : std::nullopt, kNow, samples);
    return scores.first();
}

TEST(SmartProxyEngineScorer, ScoresOfTheWorkedExamples) {
    struct Case {
        const char* name;
        QList<SmartProxyProbeSample> samples;
        bool current;
        qint64 score;
        std::optional<qint64> median;
        qint64 consecutive;
        SmartProxyStabilityLevel stability;
        QString reason;
        SmartProxyGrade grade;
    };
    using S = SmartProxyStabilityLevel;
    using G = SmartProxyGrade;
    const QString downText = "最近经常连不上，不建议用";
    const std::vector<Case> cases{
        {"stable", probes(kCurrent, {100, 140, -1, 400}), true, 82, 140, 0, S::stable,
         "延迟 400ms，稳定可用", G::b},
        {"excellent other", probes(kOther, {60}), false, 96, 60, 0, S::excellent,
         "延迟 60ms，很稳定", G::a},
        {"down", probes(kCurrent, {300, 320, -1, -1}), true, 42, 320, 2, S::down, downText,
         G::hidden},
        {"slow", probes(kCurrent, {700, 700, 700}), true, 53, 700, 0, S::risky, "可用但稳定性一般",
         G::hidden},
        {"single failure", probes(kCurrent, {-1}), true, 1, std::nullopt, 1, S::down, downText,
         G::hidden},
        // A reply of 0 is a test still running, not an answer.
        {"zero delay", probes(kCurrent, {0}), true, 1, std::nullopt, 1, S::down, downText,
         G::hidden},
        // Two delays: both percentiles are the larger; jitter 200 costs 14.
        {"two delays", probes(kCurrent, {100, 300}), true, 73, 300, 0, S::stable,
         "延迟 300ms，稳定可用", G::b},
        // Half failed: 17.5 rounds to 18, and half is down.
        {"half failed", probes(kCurrent, {100, -1}), true, 70, 100, 1, S::down, downText,
         G::hidden},
        // Taken in time order, whatever order they are given in.
        {"given newest first", reversed(probes(kCurrent, {100, -1})), true, 70, 100, 1, S::down,
         downText, G::hidden},
        {"one in eight failed", probes(kCurrent, {100, 100, 100, -1, 100, 100, 100, 100}), true, 96,
         100, 0, S::excellent, "延迟 100ms，很稳定", G::a},
        {"untested current",
         {},
         true,
         46,
         std::nullopt,
         0,
         S::untested,
         "还没有稳定性样本，建议先测速",
         G::hidden},
        {"untested other",
         {},
         false,
         44,
         std::nullopt,
         0,
         S::untested,
         "还没有稳定性样本，建议先测速",
         G::hidden},
        {"older than the window", probes(kCurrent, {100}, 21601), true, 46, std::nullopt, 0,
         S::untested, "还没有稳定性样本，建议先测速", G::hidden},
        {"exactly at the window's start", probes(kCurrent, {100}, 21600), true, 100, 100, 0,
         S::excellent, "延迟 100ms，很稳定", G::a},
        {"switch marker alone",
         {SmartProxyProbeSample::switchMarker(kCurrent, kNow.addSecs(-5), "fastFailover")},
         true,
         48,
         std::nullopt,
         0,
         S::risky,
         "还没测过速",
         G::hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmartProxyScore s = scoreOf(c.current ? kCurrent : kOther, c.samples, c.current);
        EXPECT_EQ(s.score, c.score);
        EXPECT_EQ(s.medianDelayMs, c.median);
        EXPECT_EQ(s.consecutiveFailures, c.consecutive);
        EXPECT_EQ(s.stability, c.stability);
        EXPECT_EQ(s.reasons, QList<QString>{c.reason});
        EXPECT_EQ(gradeSmartProxyScore(s), c.grade);
    }
}

TEST(SmartProxyEngineScorer, OrdersBestFirstAndCountsOnlyEachNodesOwnSamples) {
    const SmartProxyCandidate third = node("HK-3");
    // HK-2 and HK-3 tie at 96: the one listed first stays first.
    const QList<SmartProxyProbeSample> samples =
        probes(third, {60}) + probes(kOther, {60}) + probes(kCurrent, {300, 320, -1, -1});
    const QList<SmartProxyScore> scores =
        SmartProxyScorer().score({kCurrent, kOther, third}, kCurrent, kNow, samples);
    ASSERT_EQ(scores.size(), 3);
    EXPECT_EQ(scores[0].candidate, kOther);
    EXPECT_EQ(scores[1].candidate, third);
    EXPECT_EQ(scores[2].candidate, kCurrent);
    EXPECT_EQ(scores[2].score, 42);
    // A sample of a node of the same joined text but other fields is not this node's.
    const SmartProxyCandidate lookalike{"1", "Proxy|", "HK-1", "HK", std::nullopt};
    const SmartProxyCandidate tricky{"1", "Proxy", "|HK-1", "HK", std::nullopt};
    ASSERT_EQ(lookalike.id(), tricky.id());
    EXPECT_EQ(scoreOf(tricky, probes(lookalike, {-1, -1})).stability,
              SmartProxyStabilityLevel::untested);
}

struct Decision {
    SmartProxyDecisionType decision;
    std::optional<SmartProxyCandidate> current;
    std::optional<SmartProxyCandidate> target;
    QString reason;
};

Decision decide(const QList<SmartProxyCandidate>& candidates,
                const QList<SmartProxyProbeSample>& samples,
                SmartProxyPolicy policy = SmartProxyPolicy::daily,
                std::optional<QDateTime> lastSwitchAt = std::nullopt,
                std::optional<SmartProxyCandidate> current = kCurrent) {
    const SmartProxyRecommendation r =
        SmartProxyScorer().recommend(candidates, current, lastSwitchAt, kNow, policy, samples);
    const auto of = [](const std::optional<SmartProxyScore>& s) {
        return s ? std::optional(s->candidate) : std::nullopt;
    };
    return {r.decision, of(r.current), of(r.target), r.reason};
}

TEST(SmartProxyEngineScorer, Decisions) {
    using D = SmartProxyDecisionType;
    const QList<SmartProxyCandidate> both{kCurrent, kOther};
    const QList<SmartProxyProbeSample> stableCurrent = probes(kCurrent, {100, 140, -1, 400});
    const QList<SmartProxyProbeSample> downCurrent = probes(kCurrent, {300, 320, -1, -1});
    const QList<SmartProxyProbeSample> slowCurrent = probes(kCurrent, {700, 700, 700});
    const QList<SmartProxyProbeSample> fastOther = probes(kOther, {60});
    const QString failover = "当前节点连续失败，建议切到同国家备用节点";
    struct Case {
        const char* name;
        Decision got;
        D decision;
        std::optional<SmartProxyCandidate> current;
        std::optional<SmartProxyCandidate> target;
        QString reason;
    };
    const std::vector<Case> cases{
        {"nothing to score", decide({}, fastOther), D::noCandidate, std::nullopt, std::nullopt,
         "当前没有可用候选节点"},
        {"current not listed", decide({kOther}, fastOther), D::keepCurrent, std::nullopt, kOther,
         "已找到当前国家下最稳的候选节点"},
        // 96 against 82 is 14, below the daily margin.
        {"gap below the margin", decide(both, stableCurrent + fastOther), D::keepCurrent, kCurrent,
         kCurrent, "延迟 400ms，稳定可用"},
        {"failing current daily", decide(both, downCurrent + fastOther), D::fastFailover, kCurrent,
         kOther, failover},
        {"failing current deep", decide(both, downCurrent + fastOther, SmartProxyPolicy::deep),
         D::fastFailover, kCurrent, kOther, failover},
        {"clearly better daily", decide(both, slowCurrent + fastOther), D::recommendSwitch,
         kCurrent, kOther, "同国家候选更稳定，可考虑切换"},
        {"clearly better deep", decide(both, slowCurrent + fastOther, SmartProxyPolicy::deep),
         D::keepCurrent, kCurrent, kCurrent, "深度代理重兜底，当前节点正常就保守不切"},
        // Untested both: 46 against 44.
        {"equal footing", decide(both, {}), D::keepCurrent, kCurrent, kCurrent,
         "还没有稳定性样本，建议先测速"},
        // The best is down itself (one success, two failures: 49 against 0): no way out.
        {"dead best", decide(both, probes(kCurrent, {-1, -1}) + probes(kOther, {100, -1, -1})),
         D::keepCurrent, kCurrent, kCurrent, "最近经常连不上，不建议用"},
        {"cooldown at 899 s",
         decide(both, downCurrent + fastOther, SmartProxyPolicy::daily, kNow.addSecs(-899)),
         D::cooldown, kCurrent, kCurrent, "刚完成切换，等待连接稳定后再建议优化"},
        {"cooldown with the clock set back",
         decide(both, downCurrent + fastOther, SmartProxyPolicy::daily, kNow.addSecs(60)),
         D::cooldown, kCurrent, kCurrent, "刚完成切换，等待连接稳定后再建议优化"},
        {"cooldown without a current score",
         decide({kOther}, fastOther, SmartProxyPolicy::daily, kNow.addSecs(-10)), D::cooldown,
         std::nullopt, kOther, "刚完成切换，等待连接稳定后再建议优化"},
        {"900 s after a switch",
         decide(both, downCurrent + fastOther, SmartProxyPolicy::daily, kNow.addSecs(-900)),
         D::fastFailover, kCurrent, kOther, failover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.decision, c.decision);
        EXPECT_EQ(c.got.current, c.current);
        EXPECT_EQ(c.got.target, c.target);
        EXPECT_EQ(c.got.reason, c.reason);
    }
}

TEST(SmartProxyEngineGrades, BandsGradesAndTexts) {
    using B = SmartProxyDelayBand;
    using G = SmartProxyGrade;
    struct Case {
        std::optional<qint64> delay;
        B band;
        G grade;
        QString text;
        bool visibleUntested;
    };
    const std::vector<Case> cases{
        {std::nullopt, B::unknown, G::c, "未测", true},
        {0, B::fast, G::a, "测速中", true},
        {-1, B::hidden, G::hidden, "Timeout", false},
        {120, B::fast, G::a, "120ms", true},
        {121, B::normal, G::b, "121ms", true},
        {250, B::normal, G::b, "250ms", true},
        {251, B::slow, G::c, "251ms", true},
        {500, B::slow, G::c, "500ms", true},
        {501, B::hidden, G::hidden, "501ms", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay ? *c.delay : -999);
        EXPECT_EQ(classifySmartProxyDelay(c.delay), c.band);
        EXPECT_EQ(beginner::gradeFromDelay(c.delay), c.grade);
        EXPECT_EQ(beginner::compactDelayText(c.delay), c.text);
        EXPECT_EQ(isSmartProxyScoreVisibleOrUntested(std::nullopt, c.delay), c.visibleUntested);
    }
    EXPECT_EQ(beginner::gradeLabel(G::a), "A 优秀");
    EXPECT_EQ(beginner::gradeLabel(G::b), "B 稳定");
    EXPECT_EQ(beginner::gradeLabel(G::c), "C 可用");
    EXPECT_EQ(beginner::gradeLabel(G::hidden), "隐藏");
}

TEST(SmartProxyEngineGrades, GradeBoundariesOfAScore) {
    const auto score = [](qint64 value, std::optional<qint64> median, qint64 consecutive = 0,
                          double failureRate = 0) {
        SmartProxyScore s;
        s.score = value;
        s.medianDelayMs = median;
        s.consecutiveFailures = consecutive;
        s.failureRate = failureRate;
        return s;
    };
    using G = SmartProxyGrade;
    struct Case {
        SmartProxyScore score;
        G grade;
    };
    const std::vector<Case> cases{
        {score(85, 100), G::a},
        {score(84, 100), G::b},
        {score(65, 100), G::b},
        {score(64, 100), G::c},
        {score(45, 500), G::c},
        {score(44, 100), G::hidden},
        {score(90, 501), G::hidden},
        {score(90, std::nullopt), G::hidden},
        {score(90, 100, 2), G::hidden},
        {score(90, 100, 1, 0.49), G::a},
        {score(90, 100, 1, 0.5), G::hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.score).toStdString());
        EXPECT_EQ(gradeSmartProxyScore(c.score), c.grade);
        // With a score, visibility is the grade's, whatever the delay.
        EXPECT_EQ(isSmartProxyScoreVisibleOrUntested(c.score, -1), c.grade != G::hidden);
    }
}

}  // namespace
}  // namespace ostrune::test
