#include "models/groups_state.h"

namespace ostrune {

namespace {

Group withoutSelection(const Group& group) {
    Group copy = group;
    copy.now = QString();
    for (Proxy& member : copy.all)
        member = Proxy{member.name, member.type, QString()};
    return copy;
}

}  // namespace

GroupsState GroupsStateExt::forMode(const QList<Group>& groups, Mode mode) {
    GroupsState state;
    if (mode == Mode::direct)
        return state;
    for (const Group& group : groups) {
        // A group the core does not mark as hidden counts as shown.
        const bool shown =
            !group.hidden.value_or(false) && group.name != enumName(GroupName::GLOBAL);
        if (mode == Mode::global || shown)
            state.value.append(withoutSelection(group));
    }
    return state;
}

GroupsState GroupsStateExt::filter(const GroupsState& state, const QString& query) {
    if (query.isEmpty())
        return state;
    const QString lower = query.toLower();
    GroupsState filtered;
    for (const Group& group : state.value) {
        Group copy = group;
        copy.all.clear();
        for (const Proxy& member : group.all) {
            if (member.name.toLower().contains(lower))
                copy.all.append(member);
        }
        if (!copy.all.isEmpty())
            filtered.value.append(copy);
    }
    return filtered;
}

}  // namespace ostrune
