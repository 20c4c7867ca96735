#pragma once

#include <tuple>

#include "models/callback.h"
#include "models/icon_data.h"
#include "models/record.h"

namespace ostrune {

// An icon button of an action row.
struct IconButtonData {
    IconData icon;
    Callback<void()> onPressed;

    bool operator==(const IconButtonData&) const = default;
    OSTRUNE_RECORD(IconButtonData);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(icon), OSTRUNE_FIELD(onPressed)};
    }
};

}  // namespace ostrune
