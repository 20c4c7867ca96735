/*
 * Picks the member of "GLOBAL" that global mode should use, or throws when the choice is the
 * user's to make. chooseGlobalRoute tries the candidates in order of preference and asks
 * RouteCheck about each one. RouteCheck walks from the member down through the current selections
 * until it meets a node, and judges that node by its type and by what the profile has saved.
 */
#include "providers/choose_global_route.h"

#include <QSet>

#include "common/state_error.h"

namespace ostrune {

namespace {

const QString kGlobal = QStringLiteral("GLOBAL");

bool hasMember(const Group& group, const QString& name) {
    for (const Proxy& proxy : group.all) {
        if (proxy.name == name)
            return true;
    }
    return false;
}

// Whether traffic sent to the member name of "GLOBAL" reaches a node. A bypass node ("DIRECT",
// "REJECT", "PASS") counts only where the user chose it explicitly and that is allowed.
class RouteCheck {
public:
    RouteCheck(const QList<Group>& groups, const Profile& profile, const Group& global)
        : _groups(groups), _profile(profile), _global(global) {}

    bool isUsableRoute(const std::optional<QString>& name, bool allowExplicitBypass) const {
        // Only the first hop has to be a member of "GLOBAL"; deeper hops are checked against their
        // own group. "GLOBAL" itself is refused, as it would lead back to itself.
        if (!name || *name == kGlobal || !hasMember(_global, *name))
            return false;
        QSet<QString> visited;
        QString parent = kGlobal;
        std::optional<QString> current = name;
        while (current && !current->isEmpty()) {
            if (visited.contains(*current))
                return false;
            visited.insert(*current);
            const std::optional<Group> group = GroupsExt::getGroup(_groups, *current);
            if (!group)
                return isUsableNode(*current, parent, allowExplicitBypass);
            // These types have no single selection to follow, so having members is enough.
            if (group->type == GroupType::LoadBalance || group->type == GroupType::Relay)
                return !group->all.isEmpty();
            parent = group->name;
            if (group->type == GroupType::Selector) {
                const QString saved = _profile.selectedMap.value(group->name);
                // A saved choice that the core does not currently follow makes the route unusable:
                // with "HK" saved and "JP" selected, traffic would leave somewhere the user did
                // not pick. Without a saved choice the current selection is accepted.
                if (!saved.isEmpty() && (saved != group->now || !hasMember(*group, saved)))
                    return false;
            }
            if (!group->now || !hasMember(*group, *group->now))
                return false;
            current = group->now;
        }
        return false;
    }

private:
    bool isUsableNode(const QString& name, const QString& parent, bool allowExplicitBypass) const {
        for (const Group& group : _groups) {
            for (const Proxy& proxy : group.all) {
                // The first entry of that name in the groups' order decides; a name listed nowhere
                // is unusable.
                if (proxy.name != name)
                    continue;
                const QString type = proxy.type.toLower();
                if (type == QStringLiteral("compatible"))
                    return false;
                if (type != QStringLiteral("direct") && type != QStringLiteral("reject") &&
                    type != QStringLiteral("pass"))
                    return true;
                // The choice must be saved for the group directly above the node. For "GLOBAL" to
                // "Proxy" to "DIRECT", selectedMap["Proxy"] has to be "DIRECT"; for "DIRECT" right
                // under "GLOBAL", it is the entry of "GLOBAL" that counts.
                const auto saved = _profile.selectedMap.constFind(parent);
                return allowExplicitBypass && saved != _profile.selectedMap.cend() &&
                       *saved == name;
            }
        }
        return false;
    }

    const QList<Group>& _groups;
    const Profile& _profile;
    const Group& _global;
};

}  // namespace

QString chooseGlobalRoute(const QList<Group>& groups, const Profile& profile,
                          const QList<std::optional<QString>>& preferredGroups) {
    const std::optional<Group> global = GroupsExt::getGroup(groups, kGlobal);
    if (!global || global->type != GroupType::Selector)
        throw StateError(QStringLiteral("当前配置没有可选择的全局出口"));
    const RouteCheck check(groups, profile, *global);

    const QString saved = profile.selectedMap.value(kGlobal);
    // A saved exit ends the search inside this branch, by a result or an exception, so the
    // preferred groups are not consulted.
    if (!saved.isEmpty()) {
        if (check.isUsableRoute(saved, true))
            return saved;
        if (!hasMember(*global, saved) && check.isUsableRoute(profile.currentGroupName, false))
            return *profile.currentGroupName;
        throw StateError(QStringLiteral("原全局出口或其内部节点已失效，请重新选择有效节点"));
    }

    QList<std::optional<QString>> candidates{profile.currentGroupName};
    candidates.append(preferredGroups);
    for (const std::optional<QString>& candidate : candidates) {
        if (check.isUsableRoute(candidate, false))
            return *candidate;
    }
    // Saved selections are only a hint, so they count when exactly one is usable; with two there
    // is no ground to prefer either, and the user is asked.
    QStringList usableSaved;
    for (auto it = profile.selectedMap.cbegin(); it != profile.selectedMap.cend(); ++it) {
        if (check.isUsableRoute(it.key(), false))
            usableSaved.append(it.key());
    }
    if (usableSaved.size() == 1)
        return usableSaved.first();
    throw StateError(QStringLiteral("请先在代理页面选择要用于全局模式的代理组"));
}

}  // namespace ostrune
