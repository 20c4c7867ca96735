/*
 * Follows group selections down to the proxy in use, looks up its measured delay and sorts group
 * members by name or delay. Everything rests on walk, which goes from a group to its chosen member
 * until it can go no further. It takes the group lookup as a parameter: single queries scan the
 * list, while a delay sort, which walks once per member, builds an index first. Both lookups
 * return the first group of a name, so they lead to the same result.
 */
#include "models/proxy_compute.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <vector>

#include "common/string_extension.h"

namespace ostrune {

namespace {

// The first group of a name, found by scanning; enough for one walk.
struct ScanGroups {
    // A reference, so the list must outlive this object.
    const QList<Group>& groups;

    const Group* operator()(const QString& name) const {
        for (const Group& group : groups) {
            if (group.name == name)
                return &group;
        }
        return nullptr;
    }
};

// The first group of a name, indexed once for the many walks of a sort.
class IndexedGroups {
public:
    explicit IndexedGroups(const QList<Group>& groups) {
        _byName.reserve(groups.size());
        for (const Group& group : groups) {
            // insert would replace an earlier entry; the test keeps the first group of a repeated
            // name, as ScanGroups does.
            if (!_byName.contains(group.name))
                _byName.insert(group.name, &group);
        }
    }

    const Group* operator()(const QString& name) const { return _byName.value(name, nullptr); }

private:
    // Points into the list given to the constructor, which must stay alive and unmodified while
    // the index is used.
    QHash<QString, const Group*> _byName;
};

// Follows the selections from state.proxyName. If group A has B chosen and B has the proxy p1, the
// result names p1 and carries B's test URL. Each round adds a new group to passed, so there are at
// most as many rounds as groups.
template <typename FindGroup>
SelectedProxyState walk(SelectedProxyState state, const FindGroup& findGroup,
                        const QMap<QString, QString>& selectedMap) {
    // A selection stored for an older version of the profile can point back to a group already
    // passed; the walk then ends there instead of circling.
    QVarLengthArray<const Group*, 8> passed;
    while (!state.proxyName.isEmpty()) {
        state.group = true;
        const Group* group = findGroup(state.proxyName);
        // No group of that name means the end of the chain is reached. Comparing pointers is
        // enough for the repeat test because a lookup returns the same element for the same name.
        if (!group || passed.contains(group))
            return state;
        passed.append(group);
        const QString chosen =
            GroupExt::getCurrentSelectedName(*group, selectedMap.value(state.proxyName));
        // Without a chosen member the walk stops at the group itself, and the test URL stays that
        // of the group before it.
        if (chosen.isEmpty())
            return state;
        state.proxyName = chosen;
        state.testUrl = group->testUrl;
    }
    return state;
}

// Delays are filed by test URL first and proxy name second, so both come from the end of the walk.
// The caller's testUrl serves only when the walk yields no valid one. A missing URL, a missing
// name and an entry without a value all give delay 0.
template <typename FindGroup>
DelayState delayStateOf(const DelayMap& delayMap, const FindGroup& findGroup,
                        const QString& proxyName, const QMap<QString, QString>& selectedMap,
                        const std::optional<QString>& testUrl) {
    const SelectedProxyState state =
        walk(SelectedProxyState{proxyName, false, std::nullopt}, findGroup, selectedMap);
    const QString url = StringNullExt::takeFirstValid(state.testUrl, {testUrl});
    qint64 delay = 0;
    const auto byName = delayMap.constFind(url);
    if (byName != delayMap.cend()) {
        const auto result = byName->constFind(state.proxyName);
        if (result != byName->cend())
            delay = result->value_or(0);
    }
    return DelayState{delay, state.group};
}

// Compares raw UTF-16 units without regard to locale or number values: "Z" comes before "a", and
// "10" before "2".
bool codeUnitLess(const QString& a, const QString& b) {
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(),
                                        b.utf16() + b.size());
}

QList<Proxy> sortedByDelay(const Group& group, const std::optional<QString>& defaultTestUrl,
                           const DelayMap& delayMap, const IndexedGroups& findGroup,
                           const QMap<QString, QString>& selectedMap) {
    // The group's own test URL goes before the default. It is still only a fallback for members
    // that are groups, whose walk can supply a URL of its own.
    const std::optional<QString> testUrl =
        StringNullExt::takeFirstValid(group.testUrl, {defaultTestUrl});
    // Each key is a walk through the groups: compute it once per member, not per comparison.
    std::vector<std::pair<DelayState, qsizetype>> keyed;
    keyed.reserve(group.all.size());
    for (qsizetype i = 0; i < group.all.size(); ++i) {
        keyed.emplace_back(
            delayStateOf(delayMap, findGroup, group.all[i].name, selectedMap, testUrl), i);
    }
    // Stable, so members whose states compare equal keep the order they had in the group.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return DelayStateExt::compareTo(a.first, b.first) < 0;
    });
    QList<Proxy> sorted;
    sorted.reserve(group.all.size());
    for (const auto& entry : keyed)
        sorted.append(group.all[entry.second]);
    return sorted;
}

}  // namespace

// Returns a sorted copy; groups is left as it is, and the order of the groups themselves does not
// change, only that of their members.
QList<Group> computeSort(const std::optional<QString>& defaultTestUrl, const DelayMap& delayMap,
                         const QList<Group>& groups, const QMap<QString, QString>& selectedMap,
                         ProxiesSortType sortType) {
    QList<Group> result = groups;
    switch (sortType) {
        case ProxiesSortType::none:
            break;
        case ProxiesSortType::name:
            for (Group& group : result) {
                std::stable_sort(
                    group.all.begin(), group.all.end(),
                    [](const Proxy& a, const Proxy& b) { return codeUnitLess(a.name, b.name); });
            }
            break;
        case ProxiesSortType::delay: {
            // Indexes groups and not result, whose member lists are replaced in the loop; each
            // walk therefore sees the original groups, whatever has been sorted so far.
            const IndexedGroups findGroup(groups);
            for (qsizetype i = 0; i < result.size(); ++i) {
                result[i].all =
                    sortedByDelay(groups[i], defaultTestUrl, delayMap, findGroup, selectedMap);
            }
            break;
        }
    }
    return result;
}

DelayState computeProxyDelayState(const DelayMap& delayMap, const QList<Group>& groups,
                                  const QString& proxyName,
                                  const QMap<QString, QString>& selectedMap,
                                  const std::optional<QString>& testUrl) {
    return delayStateOf(delayMap, ScanGroups{groups}, proxyName, selectedMap, testUrl);
}

SelectedProxyState computeRealSelectedProxyState(const QString& proxyName,
                                                 const QList<Group>& groups,
                                                 const QMap<QString, QString>& selectedMap) {
    // Starts without a test URL, so one in the result comes from a group passed on the way.
    return getRealSelectedProxyState(SelectedProxyState{proxyName, false, std::nullopt}, groups,
                                     selectedMap);
}

// Continues from a state the caller already has; its test URL is kept when the walk does not move
// on from the starting name.
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& state,
                                             const QList<Group>& groups,
                                             const QMap<QString, QString>& selectedMap) {
    return walk(state, ScanGroups{groups}, selectedMap);
}

}  // namespace ostrune
