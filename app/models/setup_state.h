#pragma once

#include <QList>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/dns.h"
#include "models/proxy_group.h"
#include "models/record.h"
#include "models/rule.h"
#include "models/script.h"

namespace ostrune {

// The per-profile inputs of applying a profile. Without a profile every list is empty and there
// is no script.
struct SetupState {
    std::optional<qint64> profileId;
    // The profile's last update, in milliseconds since the Unix epoch, so that a new file gives
    // a new state.
    std::optional<qint64> profileLastUpdateDate;
    OverwriteType overwriteType = OverwriteType::standard;
    // Custom overwrite: the profile's own rules and groups; otherwise empty.
    QList<Rule> rules;
    QList<ProxyGroup> proxyGroups;
    // Standard overwrite: the added rules that apply to the profile; otherwise empty.
    QList<Rule> addedRules;
    // Script overwrite: the profile's chosen script, when it exists.
    std::optional<Script> script;
    bool overrideDns = false;
    Dns dns;

    bool operator==(const SetupState&) const = default;
    OSTRUNE_RECORD(SetupState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(profileId),
                          OSTRUNE_FIELD(profileLastUpdateDate),
                          OSTRUNE_FIELD(overwriteType),
                          OSTRUNE_FIELD(rules),
                          OSTRUNE_FIELD(proxyGroups),
                          OSTRUNE_FIELD(addedRules),
                          OSTRUNE_FIELD(script),
                          OSTRUNE_FIELD(overrideDns),
                          OSTRUNE_FIELD(dns)};
    }
};

}  // namespace ostrune
