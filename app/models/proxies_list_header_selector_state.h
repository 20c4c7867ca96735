#pragma once

#include <tuple>
#include "models/record.h"

namespace ostrune {

// The pinned group header of the proxies list while it scrolls.
struct ProxiesListHeaderSelectorState {
    // How far the next group's header pushes the pinned one up; 0 when not pushed.
    double offset = 0;
    // The group whose header is pinned.
    qint64 currentIndex = 0;

    bool operator==(const ProxiesListHeaderSelectorState&) const = default;
    OSTRUNE_RECORD(ProxiesListHeaderSelectorState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(offset), OSTRUNE_FIELD(currentIndex)};
    }
};

}  // namespace ostrune
