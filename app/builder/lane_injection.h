#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "models/json_fwd.h"
#include "models/lane_scene_info.h"
#include "models/proxy_lane.h"

namespace ostrune {

// Gives each enabled lane of a profile its route in the working configuration: a selector group
// per proxied lane, the scene's rule providers, rules in front of all others and, with TUN on, a
// traffic sniffer. Lanes that are off, or proxied lanes without a target, add nothing; with none
// left the configuration is untouched. Records in laneExits the exit each lane got.
//
// config is the working map; proxies the profile's "proxies" (null when it has none), which the
// builder writes out unchanged and keeps outside config; rules the rule lines to put the lane
// rules in front of (a list of texts). Throws when "rule-providers" is not a map or the proxies
// or "proxy-groups" are not a list.
void injectLanes(Json& config, const Json* proxies, Json& rules, bool tunEnable,
                 const QString& profilesPath, qint64 profileId, const QList<ProxyLane>& lanes,
                 QMap<LaneScene, QString>& laneExits);

}  // namespace ostrune
