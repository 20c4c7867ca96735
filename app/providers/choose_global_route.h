#pragma once

// The exit of global mode: one member of the group "GLOBAL" through which traffic really reaches
// a node, taken from the user's saved choices. Pure: reads only its arguments.

#include <QList>
#include <QString>
#include <optional>

#include "models/group.h"
#include "models/profile.h"

namespace ostrune {

// The member of "GLOBAL" to select: the saved exit when usable (an explicit "DIRECT" or
// "REJECT" included); else the current group when the saved exit is no member any more; without
// a saved exit the current group, then the preferred groups, then the one usable group with a
// saved selection. Throws StateError when there is no such member, never replacing a saved
// member that is unusable.
QString chooseGlobalRoute(const QList<Group>& groups, const Profile& profile,
                          const QList<std::optional<QString>>& preferredGroups = {});

}  // namespace ostrune
