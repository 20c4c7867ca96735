#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <tuple>

#include "models/json_value.h"
#include "models/patch_clash_config.h"
#include "models/proxy_group.h"
#include "models/proxy_lane.h"
#include "models/record.h"
#include "models/rule.h"

namespace ostrune {

// The complete input of the final configuration builder, which runs on a worker. With a script
// overwrite the three lists are empty: the script has already changed rawConfig.
struct MakeRealProfileState {
    // "<home>/profiles"; provider files go below it.
    QString profilesPath;
    qint64 profileId = 0;
    // The profile's configuration as the core parsed it, after the script overwrite: an object
    // in the profile's own key order.
    JsonValue rawConfig;
    // The user's core overrides, the TUN section in its form for the core.
    PatchClashConfig realPatchConfig;
    bool overrideDns = false;
    // Add the system's resolvers.
    bool appendSystemDns = false;
    // Custom overwrite: what replaces the profile's groups and rules; otherwise empty.
    QList<ProxyGroup> proxyGroups;
    QList<Rule> rules;
    // Standard overwrite: the rules put in front of the profile's; otherwise empty.
    QList<Rule> addedRules;
    // Used when the overrides set no global user agent.
    QString defaultUA;
    // The profile's lanes; empty when it has none.
    QList<ProxyLane> lanes;
    // Guards the control interface; needed while the overrides keep it open.
    std::optional<QString> controllerSecret;

    bool operator==(const MakeRealProfileState&) const = default;
    OSTRUNE_RECORD(MakeRealProfileState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(profilesPath), OSTRUNE_FIELD(profileId),
                          OSTRUNE_FIELD(rawConfig),    OSTRUNE_FIELD(realPatchConfig),
                          OSTRUNE_FIELD(overrideDns),  OSTRUNE_FIELD(appendSystemDns),
                          OSTRUNE_FIELD(proxyGroups),  OSTRUNE_FIELD(rules),
                          OSTRUNE_FIELD(addedRules),   OSTRUNE_FIELD(defaultUA),
                          OSTRUNE_FIELD(lanes),        OSTRUNE_FIELD(controllerSecret)};
    }
};

}  // namespace ostrune
