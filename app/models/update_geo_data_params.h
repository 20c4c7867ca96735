#pragma once

#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// Body of updateGeoData; sent only.
struct UpdateGeoDataParams {
    // "MMDB", "GEOIP", "GEOSITE" or "ASN".
    QString geoType;
    // Its file in the home directory: "GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb".
    QString geoName;

    bool operator==(const UpdateGeoDataParams&) const = default;
    OSTRUNE_RECORD(UpdateGeoDataParams);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(geoType).key("geo-type"),
                          OSTRUNE_FIELD(geoName).key("geo-name")};
    }
    Json toJson() const;
};

}  // namespace ostrune
