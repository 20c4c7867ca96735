#pragma once

#include <QMap>
#include <QString>
#include <optional>
#include <tuple>
#include "enum/enum.h"
#include "models/proxies_data.h"
#include "models/record.h"

namespace ostrune {

// The input of the background job that turns the core's proxy list into sorted groups.
struct ComputeGroupsState {
    ProxiesData proxiesData;
    // Member order of the proxies settings.
    ProxiesSortType sortType = ProxiesSortType::none;
    // Test URL -> proxy name -> latency.
    QMap<QString, QMap<QString, std::optional<qint64>>> delayMap;
    // The current profile's chosen member per group.
    QMap<QString, QString> selectedMap;
    QString defaultTestUrl;

    bool operator==(const ComputeGroupsState&) const = default;
    OSTRUNE_RECORD(ComputeGroupsState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(proxiesData), OSTRUNE_FIELD(sortType),
                          OSTRUNE_FIELD(delayMap), OSTRUNE_FIELD(selectedMap),
                          OSTRUNE_FIELD(defaultTestUrl)};
    }
};

}  // namespace ostrune
