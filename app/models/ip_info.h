#pragma once

#include <QString>
#include <tuple>

#include "models/json_fwd.h"
#include "models/record.h"

namespace ostrune {

// The public address of the exit and its country, as an IP-information service reports them.
// One reader per reply shape; each fails with JsonReadError "invalid json" unless both of its
// keys hold texts. Extra keys are ignored.
struct IpInfo {
    QString ip;
    QString countryCode;

    bool operator==(const IpInfo&) const = default;
    OSTRUNE_RECORD(IpInfo);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(ip), OSTRUNE_FIELD(countryCode)};
    }

    // {"ip", "country_code"}
    static IpInfo fromCountryCodeJson(const Json& json);
    // {"ip", "cc"}
    static IpInfo fromCcJson(const Json& json);
    // {"query", "countryCode"}
    static IpInfo fromQueryJson(const Json& json);
    // {"ip", "country"}
    static IpInfo fromCountryJson(const Json& json);
};

}  // namespace ostrune
