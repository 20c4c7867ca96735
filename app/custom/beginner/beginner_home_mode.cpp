/*
 * Maps the two home modes to their labels and smart-proxy policies and back, and builds the
 * operations that carry a busy label; enabling and testing also record which mode they are for.
 */
#include "custom/beginner/beginner_home_mode.h"

namespace ostrune {

namespace beginner {

QString modeLabel(BeginnerHomeMode mode) {
    return mode == BeginnerHomeMode::deep ? QStringLiteral("深度代理") : QStringLiteral("日常代理");
}

SmartProxyPolicy policyOf(BeginnerHomeMode mode) {
    return mode == BeginnerHomeMode::deep ? SmartProxyPolicy::deep : SmartProxyPolicy::daily;
}

// Whatever is not the deep policy comes back as daily, so both modes survive the round trip
// through policyOf.
BeginnerHomeMode modeOf(SmartProxyPolicy policy) {
    return policy == SmartProxyPolicy::deep ? BeginnerHomeMode::deep : BeginnerHomeMode::daily;
}

}  // namespace beginner

BeginnerHomeOperation BeginnerHomeOperation::enabling(BeginnerHomeMode mode) {
    return {QStringLiteral("正在启用") + beginner::modeLabel(mode), mode};
}

BeginnerHomeOperation BeginnerHomeOperation::testing(BeginnerHomeMode mode) {
    return {QStringLiteral("正在测试") + beginner::modeLabel(mode), mode};
}

// Carries no mode, since closing is not tied to daily or deep.
BeginnerHomeOperation BeginnerHomeOperation::closing() {
    return {QStringLiteral("正在关闭代理"), std::nullopt};
}

BeginnerHomeOperation BeginnerHomeOperation::testingBackups() {
    return {QStringLiteral("正在检测备用线路"), std::nullopt};
}

}  // namespace ostrune
