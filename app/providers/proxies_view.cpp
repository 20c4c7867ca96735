/*
 * Works out which proxy groups the proxies page shows and in how many columns. The mode picks the
 * groups, the query filters them, and the list and tab records add card type, columns and the
 * profile's own choices. The column count is split into a width part and a layout part, which the
 * provider watches separately; proxiesColumnsFor joins them for a caller that has a width at hand.
 * The last provider gathers the signals for refreshing the groups.
 */
#include "providers/proxies_view.h"

#include <cmath>

#include "providers/derived.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

qint64 proxiesBaseColumns(double contentWidth) {
    // A width that is no number (or no finite one) gets the fewest columns, not a wild cast.
    if (!std::isfinite(contentWidth))
        return 2;
    // One column for each begun 250 of width, but at least two: 500 gives 2, 501 gives 3, 800
    // gives 4, and 100 is raised from 1 to 2.
    return std::max<qint64>(2, static_cast<qint64>(std::ceil(contentWidth / 250)));
}

// The base is at least 2, so loose still leaves one column; tight makes 3 of the same base.
qint64 proxiesColumnsOfLayout(qint64 base, ProxiesLayout layout) {
    switch (layout) {
        case ProxiesLayout::loose:
            return base - 1;
        case ProxiesLayout::tight:
            return base + 1;
        case ProxiesLayout::standard:
            break;
    }
    return base;
}

}  // namespace

qint64 proxiesColumnsFor(double contentWidth, ProxiesLayout layout) {
    return proxiesColumnsOfLayout(proxiesBaseColumns(contentWidth), layout);
}

const rx::Provider<GroupsState> currentGroupsStateProvider{
    "currentGroupsStateProvider", [](rx::Ref& ref) {
        const Mode mode = ref.watch(
            patchClashConfigProvider.select([](const PatchClashConfig& c) { return c.mode; }));
        // Returns before the groups are watched, so in direct mode a re-read of them does not run
        // this body.
        if (mode == Mode::direct)
            return GroupsState{};
        // Recomputed on every re-read of the groups, but announced only when the blanked
        // groups differ.
        return GroupsStateExt::forMode(ref.watch(groupsProvider), mode);
    }};

// Keyed by the query text, so the list and the tab record share one filtered result while the
// query is the same.
const rx::ProviderFamily<QString, GroupsState> filterGroupsStateProvider{
    "filterGroupsStateProvider", [](rx::Ref& ref, const QString& query) {
        return GroupsStateExt::filter(ref.watch(currentGroupsStateProvider), query);
    }};

const rx::Provider<qint64> proxiesColumnsProvider{
    "proxiesColumnsProvider", [](rx::Ref& ref) {
        // The width is selected as a column count: 760 and 790 both give 4, so a resize between
        // them recomputes nothing.
        const qint64 base = ref.watch(contentWidthProvider.select(proxiesBaseColumns));
        const ProxiesLayout layout = ref.watch(proxiesStyleSettingProvider.select(
            [](const ProxiesStyleProps& style) { return style.layout; }));
        return proxiesColumnsOfLayout(base, layout);
    }};

namespace {
ProxyCardType watchCardType(rx::Ref& ref) {
    return ref.watch(proxiesStyleSettingProvider.select(
        [](const ProxiesStyleProps& style) { return style.cardType; }));
}
}  // namespace

const rx::Provider<ProxiesListState> proxiesListStateProvider{
    "proxiesListStateProvider", [](rx::Ref& ref) {
        // The query is the key of the next watch, so a new text moves this record on to another
        // member of the family.
        const QString query = ref.watch(queryProvider(QueryTag::proxies));
        return ProxiesListState{ref.watch(filterGroupsStateProvider(query)).value,
                                ref.watch(unfoldSetProvider), watchCardType(ref),
                                ref.watch(proxiesColumnsProvider)};
    }};

const rx::Provider<ProxiesTabState> proxiesTabStateProvider{
    "proxiesTabStateProvider", [](rx::Ref& ref) {
        const QString query = ref.watch(queryProvider(QueryTag::proxies));
        // Just the group name is selected: a new proxy selection in the profile does not rebuild
        // the tab record through this watch.
        const std::optional<QString> currentGroupName = ref.watch(currentProfileProvider.select(
            [](const std::optional<Profile>& profile) -> std::optional<QString> {
                return profile ? profile->currentGroupName : std::nullopt;
            }));
        return ProxiesTabState{ref.watch(filterGroupsStateProvider(query)).value, currentGroupName,
                               watchCardType(ref), ref.watch(proxiesColumnsProvider)};
    }};

const rx::Provider<VM2<QList<QString>, std::optional<QString>>> proxiesTabControllerStateProvider{
    "proxiesTabControllerStateProvider", [](rx::Ref& ref) {
        // Reduced to names in their order and the current group. A change of card type or columns
        // rebuilds the tab record but leaves this pair equal.
        return ref.watch(proxiesTabStateProvider.select([](const ProxiesTabState& state) {
            QList<QString> names;
            names.reserve(state.groups.size());
            for (const Group& group : state.groups)
                names.append(group.name);
            return VM2<QList<QString>, std::optional<QString>>{names, state.currentGroupName};
        }));
    }};

const rx::Provider<VM3<bool, qint64, ProxiesSortType>> needUpdateGroupsProvider{
    "needUpdateGroupsProvider", [](rx::Ref& ref) {
        // As a bool, a move between two other pages is no change; entering or leaving the proxies
        // page is.
        const bool onProxies = ref.watch(currentPageLabelProvider.select(
            [](PageLabel label) { return label == PageLabel::proxies; }));
        // Passed on as a plain number, so a change of it alone makes the record differ with page
        // and sort type unchanged.
        const qint64 sortNum = ref.watch(sortNumProvider);
        const ProxiesSortType sortType = ref.watch(proxiesStyleSettingProvider.select(
            [](const ProxiesStyleProps& style) { return style.sortType; }));
        return VM3<bool, qint64, ProxiesSortType>{onProxies, sortNum, sortType};
    }};

}  // namespace ostrune
