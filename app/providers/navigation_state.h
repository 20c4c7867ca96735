#pragma once

// Which pages the home shell offers and where, the shell's navigation record, and the layout
// records of the dashboard and the profiles grid.

#include "models/dashboard_state.h"
#include "models/more_tools_selector_state.h"
#include "models/navigation_items_state.h"
#include "models/navigation_state.h"
#include "models/profiles_state.h"
#include "rx/provider.h"

namespace ostrune {

// All ten items: proxies offered while there are groups to show (before start-up has finished:
// while there is a profile), logs while the setting is on.
extern const rx::Provider<NavigationItemsState> navigationItemsStateProvider;
// The items of the bottom bar (width at most 600) or of the side rail.
extern const rx::Provider<NavigationItemsState> currentNavigationItemsStateProvider;
extern const rx::Provider<NavigationState> navigationStateProvider;
// The "more" items the side rail does not show; all of them in the narrow view.
extern const rx::Provider<MoreToolsSelectorState> moreToolsSelectorStateProvider;
extern const rx::Provider<DashboardState> dashboardStateProvider;
extern const rx::Provider<ProfilesState> profilesStateProvider;

}  // namespace ostrune
