#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "enum/enum.h"
#include "models/delay_state.h"
#include "models/group.h"
#include "models/selected_proxy_state.h"

namespace ostrune {

// Test URL -> proxy name -> latency result: positive milliseconds, 0 while a test runs,
// negative on failure, absent when never tested.
using DelayMap = QMap<QString, QMap<QString, std::optional<qint64>>>;

// The groups in their order, each with its members ordered by sortType: none keeps the core's
// order; name by code unit; delay by the result of the node each member resolves to, under the
// group's own test URL or else defaultTestUrl. Equal keys keep their relative order.
QList<Group> computeSort(const std::optional<QString>& defaultTestUrl, const DelayMap& delayMap,
                         const QList<Group>& groups, const QMap<QString, QString>& selectedMap,
                         ProxiesSortType sortType);

// The latency key of one proxy: the result of the node it resolves to, measured with the test URL
// of the innermost group passed on the way, else testUrl. No result counts as 0.
DelayState computeProxyDelayState(const DelayMap& delayMap, const QList<Group>& groups,
                                  const QString& proxyName,
                                  const QMap<QString, QString>& selectedMap,
                                  const std::optional<QString>& testUrl);

// The real node behind proxyName, following the selection of nested groups.
SelectedProxyState computeRealSelectedProxyState(const QString& proxyName,
                                                 const QList<Group>& groups,
                                                 const QMap<QString, QString>& selectedMap);

// Continues a resolution from state. Selections that lead back to a group already passed end
// the walk at that group.
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& state,
                                             const QList<Group>& groups,
                                             const QMap<QString, QString>& selectedMap);

}  // namespace ostrune
