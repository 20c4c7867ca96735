/*
 * Turns a smart proxy recommendation into the short texts the beginner sheets show. A
 * recommendation may hold a score for the current node, one for the suggested node, both or
 * neither, and each function has its own answer for what is absent. Score lines put the grade
 * label first and join the parts with " · ".
 */
#include "custom/beginner/smart_proxy_advice.h"

#include "custom/smart_proxy/smart_proxy_grades.h"

namespace ostrune::beginner {

std::optional<SmartProxyScore> scoreForCandidate(
    const std::optional<SmartProxyRecommendation>& recommendation,
    const SmartProxyCandidate& candidate) {
    // The current score is tried before the target's, so it is the one returned when both are for
    // the same candidate.
    if (!recommendation)
        return std::nullopt;
    // Compared field by field: the joined id is ambiguous when names hold "|".
    for (const std::optional<SmartProxyScore>* score :
         {&recommendation->current, &recommendation->target}) {
        if (*score && (*score)->candidate == candidate)
            return *score;
    }
    return std::nullopt;
}

QString smartProxyScoreText(const std::optional<SmartProxyScore>& score) {
    if (!score)
        return QStringLiteral("未测试");
    // A score without a median still shows its grade; only the delay part is replaced by words.
    const QString median = score->medianDelayMs
                               ? QString::number(*score->medianDelayMs) + QStringLiteral("ms")
                               : QStringLiteral("暂无延迟");
    return gradeLabel(gradeSmartProxyScore(*score)) + QStringLiteral(" · ") + median;
}

QString decisionHeadline(SmartProxyDecisionType decision) {
    switch (decision) {
        case SmartProxyDecisionType::noCandidate:
            return QStringLiteral("暂无候选");
        case SmartProxyDecisionType::keepCurrent:
            return QStringLiteral("保持当前节点");
        case SmartProxyDecisionType::recommendSwitch:
            return QStringLiteral("建议换个更稳的");
        case SmartProxyDecisionType::fastFailover:
            return QStringLiteral("节点不稳，正在换线");
        case SmartProxyDecisionType::cooldown:
            return QStringLiteral("刚换过，先观察一会");
    }
    // Reached only by a value outside the cases above, which gets an empty headline.
    return QString();
}

std::optional<SmartProxyStabilityLevel> recommendationStability(
    const std::optional<SmartProxyRecommendation>& recommendation) {
    if (!recommendation)
        return std::nullopt;
    // The suggested node goes first here, the opposite of scoreForCandidate, so the stability
    // describes the node being advised.
    if (recommendation->target)
        return recommendation->target->stability;
    if (recommendation->current)
        return recommendation->current->stability;
    return std::nullopt;
}

QString smartProxyText(const rx::AsyncValue<std::optional<SmartProxyRecommendation>>& value,
                       const std::optional<BeginnerProxyTarget>& target) {
    // The order of the checks matters: without a target there is nothing to advise on, whatever
    // the value's state, and loading and error are answered before the data is read.
    if (!target)
        return QStringLiteral("选择节点后可获得稳定性建议");
    if (value.isLoading())
        return QStringLiteral("读取稳定性记录…");
    if (value.hasError())
        return QStringLiteral("稳定性记录暂不可用");
    const std::optional<SmartProxyRecommendation>* data = value.valueOrNull();
    // Two kinds of nothing end here: no value at all, and a value that holds no recommendation.
    // Both must be ruled out before the double dereference below.
    if (!data || !*data)
        return QStringLiteral("未识别国家，暂不参与智能择优");
    const SmartProxyRecommendation& r = **data;
    const std::optional<SmartProxyScore>& score = r.target ? r.target : r.current;
    // With no score there is no grade or node to name, so the recommendation's reason stands
    // alone.
    if (!score)
        return r.reason;
    const QString node = score->candidate.proxyName == target->proxyName
                             ? QStringLiteral("当前节点")
                             : score->candidate.proxyName;
    return gradeLabel(gradeSmartProxyScore(*score)) + QStringLiteral(" · ") + node +
           QStringLiteral(" · ") + r.reason;
}

}  // namespace ostrune::beginner
