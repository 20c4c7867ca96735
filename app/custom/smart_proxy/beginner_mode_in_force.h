#pragma once

// Which beginner mode the running state puts in force, if any.

#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "enum/enum.h"

namespace ostrune {

// None unless the proxy is started, the core connected and the outbound mode rule; then deep
// while TUN really runs, else daily while the system-proxy switch is on.
std::optional<SmartProxyPolicy> beginnerModeInForce(bool isStart, CoreStatus coreStatus, Mode mode,
                                                    bool realTun, bool systemProxy);

}  // namespace ostrune
