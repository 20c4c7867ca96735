#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <tuple>
#include "enum/enum.h"
#include "models/group.h"
#include "models/record.h"

namespace ostrune {

// The inputs of the proxies page in its list layout.
struct ProxiesListState {
    // The groups to show, filtered by the page's search text.
    QList<Group> groups;
    // The current profile's expanded groups.
    QSet<QString> currentUnfoldSet;
    ProxyCardType proxyCardType = ProxyCardType::expand;
    qint64 columns = 1;

    bool operator==(const ProxiesListState&) const = default;
    OSTRUNE_RECORD(ProxiesListState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(groups), OSTRUNE_FIELD(currentUnfoldSet),
                          OSTRUNE_FIELD(proxyCardType), OSTRUNE_FIELD(columns)};
    }
};

}  // namespace ostrune
