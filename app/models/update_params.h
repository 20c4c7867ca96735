#pragma once

#include <tuple>

#include "enum/enum.h"
#include "models/patch_clash_config.h"
#include "models/record.h"
#include "models/tun.h"

namespace ostrune {

// Body of updateConfig: what a running core takes without a new configuration. Sent only.
struct UpdateParams {
    // As TunExt::getRealTun makes it from the stored overrides.
    Tun tun;
    qint64 mixedPort = 7890;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    bool tcpConcurrent = true;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    bool unifiedDelay = true;

    bool operator==(const UpdateParams&) const = default;
    OSTRUNE_RECORD(UpdateParams);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(tun),
                          OSTRUNE_FIELD(mixedPort).key("mixed-port"),
                          OSTRUNE_FIELD(allowLan).key("allow-lan"),
                          OSTRUNE_FIELD(findProcessMode).key("find-process-mode"),
                          OSTRUNE_FIELD(mode),
                          OSTRUNE_FIELD(logLevel).key("log-level"),
                          OSTRUNE_FIELD(ipv6),
                          OSTRUNE_FIELD(tcpConcurrent).key("tcp-concurrent"),
                          OSTRUNE_FIELD(externalController).key("external-controller"),
                          OSTRUNE_FIELD(unifiedDelay).key("unified-delay")};
    }
    Json toJson() const;
};

// What a running core is updated with: the overrides' TUN section as the core must get it for
// the route mode, the nine other fields as they are.
UpdateParams updateParamsOf(const PatchClashConfig& config, RouteMode routeMode);

}  // namespace ostrune
