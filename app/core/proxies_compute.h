#pragma once

// Ordering the members of proxy groups, and following a group's selection down to the node it
// finally uses. Pure functions of their arguments.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "enum/enum.h"
#include "models/delay_state.h"
#include "models/group.h"
#include "models/selected_proxy_state.h"

namespace ostrune {

// Test URL -> proxy name -> latency (absent: never tested).
using DelayMap = QMap<QString, QMap<QString, std::optional<qint64>>>;

// Each group with its members in the wanted order: none keeps them, name sorts by name (code
// unit by code unit), delay puts reachable members first (fastest first), then those without a
// result, then failures.
QList<Group> computeSort(const std::optional<QString>& defaultTestUrl, const DelayMap& delayMap,
                         const QList<Group>& groups, const QMap<QString, QString>& selectedMap,
                         ProxiesSortType sortType);

// The latency of the node behind proxyName, measured with the test URL of the innermost group
// passed on the way (else testUrl); 0 without a result.
DelayState computeProxyDelayState(const DelayMap& delayMap, const QList<Group>& groups,
                                  const QString& proxyName,
                                  const QMap<QString, QString>& selectedMap,
                                  const std::optional<QString>& testUrl);

SelectedProxyState computeRealSelectedProxyState(const QString& proxyName,
                                                 const QList<Group>& groups,
                                                 const QMap<QString, QString>& selectedMap);

// Continues the walk from state. Groups that select each other in a ring end the walk at the
// name that would repeat.
SelectedProxyState getRealSelectedProxyState(SelectedProxyState state, const QList<Group>& groups,
                                             const QMap<QString, QString>& selectedMap);

}  // namespace ostrune
