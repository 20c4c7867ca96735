#pragma once

#include <optional>
#include <tuple>
#include "models/ip_info.h"
#include "models/record.h"

namespace ostrune {

// The state of the exit-address check.
struct NetworkDetectionState {
    bool isLoading = false;
    // The last address found; none while checking or after a failed check.
    std::optional<IpInfo> ipInfo;

    bool operator==(const NetworkDetectionState&) const = default;
    OSTRUNE_RECORD(NetworkDetectionState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(isLoading), OSTRUNE_FIELD(ipInfo)};
    }
};

}  // namespace ostrune
