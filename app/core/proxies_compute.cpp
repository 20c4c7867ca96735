/*
 * Follows selections from group to group and uses the node found at the end to look up latencies
 * and order group members. The walk carries a name and the test URL of the last group passed;
 * computeProxyDelayState() uses both as its lookup keys, and computeSort() takes that result as a
 * member's sort key. The groups passed in stay unchanged, since sorting works on copies.
 */
#include "core/proxies_compute.h"

#include <QSet>
#include <algorithm>
#include <utility>
#include <vector>

#include "common/string_extension.h"

namespace ostrune {

namespace {

// The pointer refers into the caller's list and holds while that list is unchanged. With duplicate
// names the first group wins.
const Group* findGroup(const QList<Group>& groups, const QString& name) {
    for (const Group& group : groups) {
        if (group.name == name)
            return &group;
    }
    return nullptr;
}

}  // namespace

// If A selects B and B selects node N, the state goes from A to B with A's URL, then to N with B's
// URL, and ends there because N is no group. A name that is no group still returns with group set
// to true; an empty name returns the state untouched.
SelectedProxyState getRealSelectedProxyState(SelectedProxyState state, const QList<Group>& groups,
                                             const QMap<QString, QString>& selectedMap) {
    QSet<QString> passed;
    for (;;) {
        if (state.proxyName.isEmpty())
            return state;
        SelectedProxyState next = state;
        next.group = true;
        const Group* group = findGroup(groups, state.proxyName);
        // Without the set, A selecting B and B selecting A would loop forever. Here the third step
        // finds A again and returns it with B's URL.
        if (!group || passed.contains(group->name))
            return next;
        passed.insert(group->name);
        const QString chosen =
            GroupExt::getCurrentSelectedName(*group, selectedMap.value(state.proxyName));
        if (chosen.isEmpty())
            return next;
        // The URL is replaced even when this group has none, so an outer group's URL does not
        // carry over.
        state = SelectedProxyState{chosen, true, group->testUrl};
    }
}

SelectedProxyState computeRealSelectedProxyState(const QString& proxyName,
                                                 const QList<Group>& groups,
                                                 const QMap<QString, QString>& selectedMap) {
    return getRealSelectedProxyState(SelectedProxyState{proxyName, false, std::nullopt}, groups,
                                     selectedMap);
}

DelayState computeProxyDelayState(const DelayMap& delayMap, const QList<Group>& groups,
                                  const QString& proxyName,
                                  const QMap<QString, QString>& selectedMap,
                                  const std::optional<QString>& testUrl) {
    const SelectedProxyState state = computeRealSelectedProxyState(proxyName, groups, selectedMap);
    const QString url = StringNullExt::takeFirstValid(state.testUrl, {testUrl});
    qint64 delay = 0;
    // An unknown URL, an unknown name and an entry without a value all give 0.
    const auto byUrl = delayMap.constFind(url);
    if (byUrl != delayMap.cend())
        delay = byUrl->value(state.proxyName).value_or(0);
    return DelayState{delay, state.group};
}

QList<Group> computeSort(const std::optional<QString>& defaultTestUrl, const DelayMap& delayMap,
                         const QList<Group>& groups, const QMap<QString, QString>& selectedMap,
                         ProxiesSortType sortType) {
    QList<Group> sorted;
    sorted.reserve(groups.size());
    for (const Group& group : groups) {
        Group copy = group;
        switch (sortType) {
            case ProxiesSortType::none:
                break;
            case ProxiesSortType::name:
                std::sort(copy.all.begin(), copy.all.end(),
                          [](const Proxy& a, const Proxy& b) { return a.name < b.name; });
                break;
            case ProxiesSortType::delay: {
                // This URL is a fallback: a member that is itself a group can bring another one
                // from its own walk.
                const QString testUrl =
                    StringNullExt::takeFirstValid(group.testUrl, {defaultTestUrl});
                // Each member's key once, instead of two walks per comparison.
                std::vector<std::pair<DelayState, Proxy>> keyed;
                keyed.reserve(static_cast<size_t>(group.all.size()));
                for (const Proxy& member : group.all) {
                    keyed.emplace_back(
                        computeProxyDelayState(delayMap, groups, member.name, selectedMap, testUrl),
                        member);
                }
                // Stable, so members that compare equal, such as several without a result, keep
                // the group's order.
                std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
                    return DelayStateExt::compareTo(a.first, b.first) < 0;
                });
                copy.all.clear();
                for (auto& entry : keyed)
                    copy.all.append(std::move(entry.second));
                break;
            }
        }
        sorted.append(std::move(copy));
    }
    return sorted;
}

}  // namespace ostrune
