#pragma once

// The exits the core really uses for the lane scenes of the applied configuration: the set-up
// publishes the builder's lane exits once the core accepted a configuration and empties them
// when the run state is cleared.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "models/group.h"
#include "models/lane_scene_info.h"
#include "rx/notifier.h"

namespace ostrune {

class ActiveLaneRoutes : public rx::Notifier<QMap<LaneScene, QString>> {
public:
    // Empty; a switch of the current profile empties it again, so the previous profile's routes
    // never show for the new one.
    QMap<LaneScene, QString> build() override;
    // The state becomes a copy of routes.
    const QMap<LaneScene, QString>& replace(const QMap<LaneScene, QString>& routes);
};

extern const rx::NotifierProvider<ActiveLaneRoutes> activeLaneRoutesProvider;

// Follows name down through the groups' current selections to the node traffic leaves
// through; "COMPATIBLE" there means "DIRECT". None for an absent or empty name, an empty
// selection on the way, or a cycle.
std::optional<QString> resolveLaneExit(const std::optional<QString>& name,
                                       const QList<Group>& groups);

}  // namespace ostrune
