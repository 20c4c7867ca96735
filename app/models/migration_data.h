#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <tuple>

#include "models/json_value.h"
#include "models/profile.h"
#include "models/profile_rule_link.h"
#include "models/proxy_group.h"
#include "models/record.h"
#include "models/rule.h"
#include "models/script.h"

namespace ostrune {

// Data gathered from an older storage form or a backup, to be written into the current stores.
struct MigrationData {
    // The settings as a JSON map (a backup's "config.json", or the stored settings).
    std::optional<QMap<QString, JsonValue>> configMap;
    QList<Rule> rules;
    QList<Script> scripts;
    QList<Profile> profiles;
    QList<ProfileRuleLink> links;
    QList<ProxyGroup> proxyGroups;

    bool operator==(const MigrationData&) const = default;
    OSTRUNE_RECORD(MigrationData);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(configMap), OSTRUNE_FIELD(rules),
                          OSTRUNE_FIELD(scripts),   OSTRUNE_FIELD(profiles),
                          OSTRUNE_FIELD(links),     OSTRUNE_FIELD(proxyGroups)};
    }
};

}  // namespace ostrune
