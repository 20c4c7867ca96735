#pragma once

#include <QSizeF>
#include <optional>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// Geometry of the main window. Read strictly.
struct WindowProps {
    // 0: not yet known.
    double width = 0;
    double height = 0;
    // None: not yet known.
    std::optional<double> top;
    std::optional<double> left;

    bool operator==(const WindowProps&) const = default;
    OSTRUNE_RECORD(WindowProps);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(width), OSTRUNE_FIELD(height), OSTRUNE_FIELD(top),
                          OSTRUNE_FIELD(left)};
    }
    Json toJson() const;
    // Null gives the default group; anything else is read strictly.
    static WindowProps fromJson(const Json& json);
};

namespace WindowPropsExt {
// The stored size, or 680 x 580 while either side is not known (0 or less).
QSizeF size(const WindowProps& props);
}  // namespace WindowPropsExt

}  // namespace ostrune
