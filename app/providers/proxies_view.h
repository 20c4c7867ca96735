#pragma once

// The proxies page's state: the groups to show for the mode, filtered by the search text, the
// card columns, the view records of the list and tab layouts, and the re-sort trigger.

#include <QList>
#include <QString>
#include <optional>

#include "enum/enum.h"
#include "models/groups_state.h"
#include "models/proxies_list_state.h"
#include "models/proxies_tab_state.h"
#include "models/vm.h"
#include "rx/provider.h"

namespace ostrune {

// The groups of the mode without any selection, so a new member in use alone wakes no reader.
extern const rx::Provider<GroupsState> currentGroupsStateProvider;
// Members whose name holds the text, case ignored; group names are not matched.
extern const rx::ProviderFamily<QString, GroupsState> filterGroupsStateProvider;
// ceil(content width / 250), at least 2, then one less for loose and one more for tight.
extern const rx::Provider<qint64> proxiesColumnsProvider;
extern const rx::Provider<ProxiesListState> proxiesListStateProvider;
extern const rx::Provider<ProxiesTabState> proxiesTabStateProvider;
// The tab names in order and the current tab: the tab bar is rebuilt only when these change.
extern const rx::Provider<VM2<QList<QString>, std::optional<QString>>>
    proxiesTabControllerStateProvider;
// (the proxies page is shown, the re-sort counter, the sort type): each change asks for the
// groups to be read and sorted again.
extern const rx::Provider<VM3<bool, qint64, ProxiesSortType>> needUpdateGroupsProvider;

// The card columns of a content width in a layout.
qint64 proxiesColumnsFor(double contentWidth, ProxiesLayout layout);

}  // namespace ostrune
