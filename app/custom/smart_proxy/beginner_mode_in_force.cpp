/*
 * Picks the policy by early returns in order of precedence: TUN is tested before the system proxy,
 * so with both on the answer is deep, not daily.
 */
#include "custom/smart_proxy/beginner_mode_in_force.h"

namespace ostrune {

std::optional<SmartProxyPolicy> beginnerModeInForce(bool isStart, CoreStatus coreStatus, Mode mode,
                                                    bool realTun, bool systemProxy) {
    if (!isStart || coreStatus != CoreStatus::connected || mode != Mode::rule)
        return std::nullopt;
    if (realTun)
        return SmartProxyPolicy::deep;
    if (systemProxy)
        return SmartProxyPolicy::daily;
    return std::nullopt;
}

}  // namespace ostrune
