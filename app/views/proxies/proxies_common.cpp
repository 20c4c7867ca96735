/*
 * Works out the sizes and scroll positions of the proxies page and passes reads and writes of its
 * state to the container. The height functions come in pairs: one is pure arithmetic on given line
 * heights, the other feeds it the currently measured ones. Scroll offsets build on the same card
 * height, so a changed card layout has to be reflected in itemHeightOf.
 */
#include "views/proxies/proxies_common.h"

#include <cmath>

#include "actions/global_state.h"
#include "actions/proxies_action.h"
#include "enum/enum_info.h"
#include "providers/profile_state.h"
#include "providers/proxies_view.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "theme/common_theme.h"
#include "theme/measure.h"

namespace ostrune {

// Compares the type with the name of each GroupType; a match means the member is itself a group.
bool descIsPlainType(const Proxy& member) {
    for (const GroupType type : enumValues<GroupType>()) {
        if (enumName(type) == member.type)
            return false;
    }
    return true;
}

ProxiesLineHeights ProxiesLineHeights::current() {
    Measure& measure = currentMeasure();
    return {measure.bodyMediumHeight(), measure.bodySmallHeight(), measure.labelSmallHeight(),
            measure.titleMediumHeight()};
}

// With line heights of 20 for bodyMedium and 16 for bodySmall and labelSmall, the base is 40 + 16
// + 16 + 8 + 4 = 84. An expand card is then 106, a shrink card 84 and a min card, with one
// bodyMedium line less, 64.
double itemHeightOf(const ProxiesLineHeights& lines, ProxyCardType type) {
    const double base = 2 * lines.bodyMedium + 16 + lines.bodySmall + 8 + 4;
    switch (type) {
        case ProxyCardType::expand:
            return base + lines.labelSmall + 6;
        case ProxyCardType::shrink:
            return base;
        case ProxyCardType::min:
            return base - lines.bodyMedium;
    }
    return base;
}

double listHeaderHeightOf(const ProxiesLineHeights& lines) {
    return lines.titleMedium + 20 + 4 + lines.bodyMedium + 2;
}

// Index 7 in 3 columns is in row 2: with cards of 84 that gives 2 * 84 + 1 * 8 = 176. A column
// count of 0 or less falls back to row 0 instead of dividing by it.
double scrollOffsetOfIndex(qsizetype index, qint64 columns, double itemHeight) {
    const qint64 row = columns > 0 ? qint64(index) / columns : 0;
    return double(row) * itemHeight + double(row - 1) * kProxyGridSpacing;
}

double getItemHeight(ProxyCardType type) {
    return itemHeightOf(ProxiesLineHeights::current(), type);
}

double listHeaderHeight() {
    return listHeaderHeightOf(ProxiesLineHeights::current());
}

double getScrollToSelectedOffset(const QString& groupName, const QList<Proxy>& members) {
    rx::Container& container = globalState().container();
    const qint64 columns = container.read(proxiesColumnsProvider);
    const ProxyCardType type = container.read(proxiesStyleSettingProvider).cardType;
    const std::optional<QString> selected = container.read(selectedProxyNameProvider(groupName));
    // No selection, or a selected name missing from members, leaves index 0, which gives -8. The
    // first match wins.
    qsizetype index = 0;
    if (selected) {
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (members[i].name == *selected) {
                index = i;
                break;
            }
        }
    }
    return scrollOffsetOfIndex(index, columns, getItemHeight(type));
}

QList<Group> getGroups() {
    return globalState().container().read(groupsProvider);
}

QList<Group> getCurrentGroups() {
    rx::Container& container = globalState().container();
    const QString query = container.read(queryProvider(QueryTag::proxies));
    return container.read(filterGroupsStateProvider(query)).value;
}

// Empty both without a current profile and when the profile has no group name stored.
std::optional<QString> getCurrentGroupName() {
    const std::optional<Profile> profile = globalState().container().read(currentProfileProvider);
    if (!profile)
        return std::nullopt;
    return profile->currentGroupName;
}

void updateCurrentGroupName(const QString& name) {
    globalState().container().read(proxiesActionProvider.notifier())->updateCurrentGroupName(name);
}

void updateCurrentUnfoldSet(const QSet<QString>& set) {
    globalState().container().read(proxiesActionProvider.notifier())->updateCurrentUnfoldSet(set);
}

}  // namespace ostrune
