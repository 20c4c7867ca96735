#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>
#include "enum/enum.h"
#include "models/group.h"
#include "models/record.h"

namespace ostrune {

// The inputs of the proxies page in its tab layout.
struct ProxiesTabState {
    QList<Group> groups;
    // The current profile's chosen tab.
    std::optional<QString> currentGroupName;
    ProxyCardType proxyCardType = ProxyCardType::expand;
    qint64 columns = 1;

    bool operator==(const ProxiesTabState&) const = default;
    OSTRUNE_RECORD(ProxiesTabState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(groups), OSTRUNE_FIELD(currentGroupName),
                          OSTRUNE_FIELD(proxyCardType), OSTRUNE_FIELD(columns)};
    }
};

}  // namespace ostrune
