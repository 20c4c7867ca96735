#pragma once

// The two one-click modes of the beginner home, the operation that holds the home busy, and
// how far a new user has come.

#include <QString>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "enum/enum_info.h"

namespace ostrune {

// Daily: the system proxy, TUN off. Deep: TUN through the privileged core, system proxy off.
OSTRUNE_ENUM(BeginnerHomeMode, daily, deep);

namespace beginner {
// "日常代理", "深度代理".
QString modeLabel(BeginnerHomeMode mode);
SmartProxyPolicy policyOf(BeginnerHomeMode mode);
BeginnerHomeMode modeOf(SmartProxyPolicy policy);
}  // namespace beginner

// What the beginner home is busy with.
struct BeginnerHomeOperation {
    QString label;
    std::optional<BeginnerHomeMode> mode;

    bool operator==(const BeginnerHomeOperation&) const = default;

    static BeginnerHomeOperation enabling(BeginnerHomeMode mode);
    static BeginnerHomeOperation testing(BeginnerHomeMode mode);
    static BeginnerHomeOperation closing();
    static BeginnerHomeOperation testingBackups();
};

struct OnboardingProgress {
    bool hasProfile = false;
    bool hasTarget = false;
    bool hasActiveMode = false;

    bool operator==(const OnboardingProgress&) const = default;
};

}  // namespace ostrune
