#pragma once

#include <QMap>
#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// Body of setupConfig; sent only.
struct SetupParams {
    // The chosen proxy of each group of the current profile.
    QMap<QString, QString> selectedMap;
    QString testUrl;

    bool operator==(const SetupParams&) const = default;
    OSTRUNE_RECORD(SetupParams);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(selectedMap).key("selected-map"),
                          OSTRUNE_FIELD(testUrl).key("test-url")};
    }
    Json toJson() const;
};

}  // namespace ostrune
