#pragma once

#include <QList>
#include <tuple>
#include "models/navigation_item.h"
#include "models/record.h"

namespace ostrune {

// The navigation entries listed in the "more" part of the tools page.
struct MoreToolsSelectorState {
    QList<NavigationItem> navigationItems;

    bool operator==(const MoreToolsSelectorState&) const = default;
    OSTRUNE_RECORD(MoreToolsSelectorState);
    static constexpr auto fields() { return std::tuple{OSTRUNE_FIELD(navigationItems)}; }
};

}  // namespace ostrune
