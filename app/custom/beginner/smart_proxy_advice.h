#pragma once

// The smart diagnosis in words: the score of a listed node, its one-line text, the headline of
// a decision and the advice line of a mode card.

#include <QString>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "models/beginner_proxy_target.h"
#include "rx/async_value.h"

namespace ostrune::beginner {

// Of the recommendation's current and target scores, the first of that candidate; only the
// node in use and the suggested one ever have a score here.
std::optional<SmartProxyScore> scoreForCandidate(
    const std::optional<SmartProxyRecommendation>& recommendation,
    const SmartProxyCandidate& candidate);
// "未测试", else the grade label with the median ("A 优秀 · 80ms") or "暂无延迟".
QString smartProxyScoreText(const std::optional<SmartProxyScore>& score);
QString decisionHeadline(SmartProxyDecisionType decision);
// The target's stability, else the current one's; none without either.
std::optional<SmartProxyStabilityLevel> recommendationStability(
    const std::optional<SmartProxyRecommendation>& recommendation);
// The one-line advice of a mode card.
QString smartProxyText(const rx::AsyncValue<std::optional<SmartProxyRecommendation>>& value,
                       const std::optional<BeginnerProxyTarget>& target);

}  // namespace ostrune::beginner
