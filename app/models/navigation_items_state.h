#pragma once

#include <QList>
#include <tuple>
#include "models/navigation_item.h"
#include "models/record.h"

namespace ostrune {

// Navigation entries: all of them for the current settings, or those that fit the width.
struct NavigationItemsState {
    QList<NavigationItem> value;

    bool operator==(const NavigationItemsState&) const = default;
    OSTRUNE_RECORD(NavigationItemsState);
    static constexpr auto fields() { return std::tuple{OSTRUNE_FIELD(value)}; }
};

}  // namespace ostrune
