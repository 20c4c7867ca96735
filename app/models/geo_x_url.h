#pragma once

#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// Where the core downloads its geo-data files from: the latest release of a public rules-data
// project. The defaults are placeholders on a reserved domain; the user sets the real source.
struct GeoXUrl {
    QString mmdb = QStringLiteral("https://rules-data.example/releases/latest/geoip.metadb");
    QString asn = QStringLiteral("https://rules-data.example/releases/latest/GeoLite2-ASN.mmdb");
    QString geoip = QStringLiteral("https://rules-data.example/releases/latest/geoip.dat");
    QString geosite = QStringLiteral("https://rules-data.example/releases/latest/geosite.dat");

    bool operator==(const GeoXUrl&) const = default;
    OSTRUNE_RECORD(GeoXUrl);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(mmdb), OSTRUNE_FIELD(asn), OSTRUNE_FIELD(geoip),
                          OSTRUNE_FIELD(geosite)};
    }
    Json toJson() const;
    static GeoXUrl fromJson(const Json& json);
    // Never fails: no object, or one that does not read, gives the default URLs.
    static GeoXUrl safeFormJson(const Json& json);
};

}  // namespace ostrune
