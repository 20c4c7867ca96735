/*
 * Derives what the home shell shows from settings, view size, profiles and groups. The full item
 * list is built once and then narrowed by placement, for the bar or rail and for the "more" page;
 * the navigation record joins the narrowed list with the current page, view mode and locale. Two
 * further records carry the content width into the dashboard and, as a column count, into the
 * profiles grid.
 */
#include "providers/navigation_state.h"

#include <cmath>

#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/navigation.h"
#include "providers/proxies_view.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// Keeps the order of the input. An item with no modes matches no placement, which is how a page
// that is not offered disappears.
QList<NavigationItem> itemsPlacedIn(const QList<NavigationItem>& items, NavigationItemMode mode) {
    QList<NavigationItem> placed;
    for (const NavigationItem& item : items) {
        if (item.modes.contains(mode))
            placed.append(item);
    }
    return placed;
}

}  // namespace

const rx::Provider<NavigationItemsState> navigationItemsStateProvider{
    "navigationItemsStateProvider", [](rx::Ref& ref) {
        const bool openLogs = ref.watch(
            appSettingProvider.select([](const AppSettingProps& s) { return s.openLogs; }));
        // The branch taken decides what is watched: the profile list before start-up has finished,
        // the groups after it. With one profile and no groups yet, proxies is offered at first and
        // withdrawn once start-up ends with the groups still empty.
        const bool proxiesOffered =
            ref.watch(initProvider)
                ? ref.watch(currentGroupsStateProvider.select(
                      [](const GroupsState& groups) { return !groups.value.isEmpty(); }))
                : ref.watch(profilesProvider.select(
                      [](const QList<Profile>& profiles) { return !profiles.isEmpty(); }));
        // The installed pages are a plain object, not a watched one: installing them after this
        // has run would not recompute the items.
        return NavigationItemsState{navigation().getItems(proxiesOffered, openLogs)};
    }};

// The selection yields a bool, so a resize from 700 to 900 changes nothing, while one from 601 to
// 600 switches the placement.
const rx::Provider<NavigationItemsState> currentNavigationItemsStateProvider{
    "currentNavigationItemsStateProvider", [](rx::Ref& ref) {
        // A width that is no number counts as wide.
        const bool wide =
            ref.watch(viewWidthProvider.select([](double width) { return !(width <= 600); }));
        return NavigationItemsState{
            itemsPlacedIn(ref.watch(navigationItemsStateProvider).value,
                          wide ? NavigationItemMode::desktop : NavigationItemMode::mobile)};
    }};

const rx::Provider<NavigationState> navigationStateProvider{
    "navigationStateProvider", [](rx::Ref& ref) {
        const std::optional<QString> locale =
            ref.watch(appSettingProvider.select([](const AppSettingProps& s) { return s.locale; }));
        return NavigationState::of(ref.watch(currentPageLabelProvider),
                                   ref.watch(currentNavigationItemsStateProvider).value,
                                   ref.watch(viewModeProvider), locale);
    }};

const rx::Provider<MoreToolsSelectorState> moreToolsSelectorStateProvider{
    "moreToolsSelectorStateProvider", [](rx::Ref& ref) {
        const bool mobile = ref.watch(viewModeProvider) == ViewMode::mobile;
        QList<NavigationItem> items;
        for (const NavigationItem& item : ref.watch(navigationItemsStateProvider).value) {
            // Requests has desktop and more, so it is listed in the mobile view alone; resources
            // has just more and is listed in each view. Logs without modes fails the first test.
            if (item.modes.contains(NavigationItemMode::more) &&
                (mobile || !item.modes.contains(NavigationItemMode::desktop))) {
                items.append(item);
            }
        }
        return MoreToolsSelectorState{items};
    }};

const rx::Provider<DashboardState> dashboardStateProvider{
    "dashboardStateProvider", [](rx::Ref& ref) {
        const QList<DashboardWidget> widgets = ref.watch(
            appSettingProvider.select([](const AppSettingProps& s) { return s.dashboardWidgets; }));
        return DashboardState{widgets, ref.watch(contentWidthProvider)};
    }};

const rx::Provider<ProfilesState> profilesStateProvider{
    "profilesStateProvider", [](rx::Ref& ref) {
        // Selecting the column count instead of the width means that a resize within the same
        // count does not rebuild the record with its whole profile list.
        const qint64 columns = ref.watch(contentWidthProvider.select([](double width) {
            // A width that is no finite number must not reach the integer conversion.
            return std::isfinite(width) ? ProfilesState::columnsFor(width) : qint64{1};
        }));
        return ProfilesState{ref.watch(profilesProvider), ref.watch(currentProfileIdProvider),
                             columns};
    }};

}  // namespace ostrune
