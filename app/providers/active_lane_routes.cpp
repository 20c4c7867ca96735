/*
 * Holds the lane exits in use as notifier state that empties on a profile switch, and follows a
 * group name through the groups' selections to its final exit.
 */
#include "providers/active_lane_routes.h"

#include <QSet>

#include "providers/settings.h"

namespace ostrune {

QMap<LaneScene, QString> ActiveLaneRoutes::build() {
    ref().listen(currentProfileIdProvider, [this](const std::optional<qint64>&) { set({}); });
    return {};
}

const QMap<LaneScene, QString>& ActiveLaneRoutes::replace(const QMap<LaneScene, QString>& routes) {
    QMap<LaneScene, QString> copy = routes;
    // QMap shares its storage between copies; detaching gives the state storage of its own.
    copy.detach();
    set(std::move(copy));
    return state();
}

const rx::NotifierProvider<ActiveLaneRoutes> activeLaneRoutesProvider{"activeLaneRoutesProvider",
                                                                      {rx::keepAlive}};

std::optional<QString> resolveLaneExit(const std::optional<QString>& name,
                                       const QList<Group>& groups) {
    QSet<QString> visited;
    std::optional<QString> current = name;
    while (current && !current->isEmpty()) {
        // A name seen twice means a cycle: A selecting B and B selecting A would loop forever.
        // With "Auto" selecting "HK" and no group "HK", the result is "HK".
        if (visited.contains(*current))
            return std::nullopt;
        visited.insert(*current);
        const std::optional<Group> group = GroupsExt::getGroup(groups, *current);
        if (!group)
            return *current == QStringLiteral("COMPATIBLE") ? QStringLiteral("DIRECT") : *current;
        current = group->now;
    }
    return std::nullopt;
}

}  // namespace ostrune
