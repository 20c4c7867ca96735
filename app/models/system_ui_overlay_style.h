#pragma once

#include <optional>
#include <tuple>

#include "models/brightness.h"
#include "models/record.h"

namespace ostrune {

// The look of the system's overlays around the window. The default sets nothing, which leaves
// the platform's own look; this platform's window never changes it.
struct SystemUiOverlayStyle {
    // ARGB.
    std::optional<qint64> statusBarColor;
    std::optional<Brightness> statusBarBrightness;
    std::optional<Brightness> statusBarIconBrightness;

    bool operator==(const SystemUiOverlayStyle&) const = default;
    OSTRUNE_RECORD(SystemUiOverlayStyle);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(statusBarColor), OSTRUNE_FIELD(statusBarBrightness),
                          OSTRUNE_FIELD(statusBarIconBrightness)};
    }
};

}  // namespace ostrune
