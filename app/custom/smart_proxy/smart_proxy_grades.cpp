/*
 * Maps a score or a bare delay to a grade, a band or a text through fixed thresholds, holding no
 * state. Unusable values leave first, so each later comparison needs just one bound. A delay goes
 * through its band to reach a grade, while a score is graded directly and outranks the delay for
 * visibility.
 */
#include "custom/smart_proxy/smart_proxy_grades.h"

namespace ostrune {

SmartProxyGrade gradeSmartProxyScore(const SmartProxyScore& score) {
    // The test for a median stands before its dereference. One bad sign is enough: a score of 90
    // with a median of 501 is still hidden.
    if (score.consecutiveFailures >= 2 || score.failureRate >= 0.5 || !score.medianDelayMs ||
        *score.medianDelayMs > 500 || score.score < 45)
        return SmartProxyGrade::hidden;
    if (score.score >= 85)
        return SmartProxyGrade::a;
    if (score.score >= 65)
        return SmartProxyGrade::b;
    return SmartProxyGrade::c;
}

SmartProxyDelayBand classifySmartProxyDelay(std::optional<qint64> delay) {
    if (!delay)
        return SmartProxyDelayBand::unknown;
    // Both limits matter: 500 is still slow, 501 is hidden, and so is a failure stored as -1.
    if (*delay < 0 || *delay > 500)
        return SmartProxyDelayBand::hidden;
    if (*delay <= 120)
        return SmartProxyDelayBand::fast;
    if (*delay <= 250)
        return SmartProxyDelayBand::normal;
    return SmartProxyDelayBand::slow;
}

bool isSmartProxyScoreVisibleOrUntested(const std::optional<SmartProxyScore>& score,
                                        std::optional<qint64> delay) {
    if (!score)
        return classifySmartProxyDelay(delay) != SmartProxyDelayBand::hidden;
    return gradeSmartProxyScore(*score) != SmartProxyGrade::hidden;
}

namespace beginner {

QString compactDelayText(std::optional<qint64> delay) {
    if (!delay)
        return QStringLiteral("未测");
    // Tested apart from the negative values, or a running test would read "0ms".
    if (*delay == 0)
        return QStringLiteral("测速中");
    if (*delay < 0)
        return QStringLiteral("Timeout");
    return QString::number(*delay) + QStringLiteral("ms");
}

SmartProxyGrade gradeFromDelay(std::optional<qint64> delay) {
    switch (classifySmartProxyDelay(delay)) {
        case SmartProxyDelayBand::fast:
            return SmartProxyGrade::a;
        case SmartProxyDelayBand::normal:
            return SmartProxyGrade::b;
        case SmartProxyDelayBand::slow:
        case SmartProxyDelayBand::unknown:
            return SmartProxyGrade::c;
        // Leaves the switch for the shared return, which also catches a value outside the
        // enumeration.
        case SmartProxyDelayBand::hidden:
            break;
    }
    return SmartProxyGrade::hidden;
}

QString gradeLabel(SmartProxyGrade grade) {
    switch (grade) {
        case SmartProxyGrade::a:
            return QStringLiteral("A 优秀");
        case SmartProxyGrade::b:
            return QStringLiteral("B 稳定");
        case SmartProxyGrade::c:
            return QStringLiteral("C 可用");
        case SmartProxyGrade::hidden:
            break;
    }
    return QStringLiteral("隐藏");
}

}  // namespace beginner

}  // namespace ostrune
