#pragma once

#include <tuple>
#include "models/record.h"
#include "models/traffic.h"

namespace ostrune {

// The tray title; the tray sets only the title when it changes.
struct TrayTitleState {
    // The newest traffic sample; the zero sample when there is none.
    Traffic traffic;
    bool showTrayTitle = false;

    bool operator==(const TrayTitleState&) const = default;
    OSTRUNE_RECORD(TrayTitleState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(traffic), OSTRUNE_FIELD(showTrayTitle)};
    }
};

}  // namespace ostrune
