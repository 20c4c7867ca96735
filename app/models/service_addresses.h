#pragma once

// Addresses of the outside services the application asks on its own. They are placeholders on
// the reserved ".example" domain until the product names real ones, so the exit-IP check and
// the update check reach no real service.

namespace ostrune::ServiceAddresses {

// The release site's root; the update manifest is "latest.json" under it and official
// artifacts lie under "/downloads/stable/<version>/" on the same host.
inline constexpr const char* kReleaseSite = "https://release.ostrune.example/";

// The IP-information services of the exit check, in the order the check lists them. Scheme and
// path belong to each service's reply shape; only the hosts are placeholders.
inline constexpr const char* kIpInfoServices[] = {
    "https://ip-info-1.example/",     "https://ip-info-2.example/",
    "https://ip-info-3.example/json", "https://ip-info-4.example/json",
    "http://ip-info-5.example/json",  "https://ip-info-6.example/geoip",
    "https://ip-info-7.example/json",
};

// Latency tests when no URL is set anywhere: a page that answers 204 with no content.
inline constexpr const char* kFallbackTestUrl = "https://www.gstatic.com/generate_204";

}  // namespace ostrune::ServiceAddresses
