#pragma once

#include <QList>
#include <tuple>
#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// The dashboard's inputs.
struct DashboardState {
    // The cards chosen in the settings, in order.
    QList<DashboardWidget> dashboardWidgets;
    double contentWidth = 0;

    bool operator==(const DashboardState&) const = default;
    OSTRUNE_RECORD(DashboardState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(dashboardWidgets), OSTRUNE_FIELD(contentWidth)};
    }
};

}  // namespace ostrune
