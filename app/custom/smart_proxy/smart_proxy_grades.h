#pragma once

// Grade badges and delay bands that the beginner screens show next to nodes, with their texts.

#include <QString>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"

namespace ostrune {

// hidden when the node is down, has no median or one above 500, or scores below 45; else a
// from 85, b from 65, c below.
SmartProxyGrade gradeSmartProxyScore(const SmartProxyScore& score);

// none: unknown; below 0 or above 500: hidden; up to 120: fast (0, a test in progress,
// included); up to 250: normal; else slow.
SmartProxyDelayBand classifySmartProxyDelay(std::optional<qint64> delay);

// Without a score, whether the delay's band is not hidden; with one, whether its grade is not
// hidden.
bool isSmartProxyScoreVisibleOrUntested(const std::optional<SmartProxyScore>& score,
                                        std::optional<qint64> delay);

namespace beginner {

// "未测", "测速中" for 0, "Timeout" for a failure, else "<n>ms".
QString compactDelayText(std::optional<qint64> delay);

// The grade of a node with a delay but no score: fast a, normal b, slow and unknown c, hidden
// hidden.
SmartProxyGrade gradeFromDelay(std::optional<qint64> delay);

// "A 优秀", "B 稳定", "C 可用", "隐藏".
QString gradeLabel(SmartProxyGrade grade);

}  // namespace beginner

}  // namespace ostrune
