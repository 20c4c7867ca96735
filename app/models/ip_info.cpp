/*
 * Reads an exit address and its country out of four reply shapes. Each public reader only names
 * its two keys; one shared helper does the checking.
 */
#include "models/ip_info.h"

#include "models/record_json.h"

namespace ostrune {

namespace {

IpInfo read(const Json& json, const char* ipKey, const char* countryKey) {
    if (json.is_object()) {
        const auto ip = json.find(ipKey);
        const auto country = json.find(countryKey);
        // The end() tests must come before the iterators are dereferenced.
        if (ip != json.end() && ip->is_string() && country != json.end() && country->is_string())
            return IpInfo{fromStdString(ip->get<std::string>()),
                          fromStdString(country->get<std::string>())};
    }
    // A reply that is no object, a missing key and a value that is not text all end here, so
    // callers never get a half-filled result.
    throw JsonReadError(QStringLiteral("invalid json"));
}

}  // namespace

IpInfo IpInfo::fromCountryCodeJson(const Json& json) {
    return read(json, "ip", "country_code");
}

IpInfo IpInfo::fromCcJson(const Json& json) {
    return read(json, "ip", "cc");
}

IpInfo IpInfo::fromQueryJson(const Json& json) {
    return read(json, "query", "countryCode");
}

IpInfo IpInfo::fromCountryJson(const Json& json) {
    return read(json, "ip", "country");
}

}  // namespace ostrune
