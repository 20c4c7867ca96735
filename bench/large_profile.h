/*
 * Builds one big configuration as a JSON value in memory and hands out a shared read-only
 * reference to it. Small string helpers make the text, and the same name helper serves where a
 * proxy is defined and where a group lists it, so the two agree. The value is assembled once,
 * written to text and parsed back, which gives callers the number types a parse produces. Later
 * calls return that same object without rebuilding it.
 */
#pragma once

// The large profile both the YAML and the configuration-builder benchmarks work on: 10,000
// proxies, 300 groups, 20 rule providers and 100,000 rules, parsed from text as the core hands
// it over.
#include <nlohmann/json.hpp>
#include <string>

namespace ostrune::bench {

using Json = nlohmann::ordered_json;

// Appends instead of operator+, which trips a false -Wrestrict in GCC 12.
template <typename... Parts>
inline std::string cat(const Parts&... parts) {
    std::string out;
    (out.append(parts), ...);
    return out;
}

inline std::string num(int n) {
    return std::to_string(n);
}

inline std::string nodeName(int i) {
    return cat("香港 ", num(i), " 🇭🇰");
}

inline const Json& largeProfile() {
    static const Json parsed = [] {
        Json proxies = Json::array();
        for (int i = 0; i < 10000; ++i) {
            proxies.push_back(
                {{"name", nodeName(i)},
                 {"type", i % 2 ? "ss" : "vmess"},
                 {"server", cat("s", num(i), ".example.com")},
                 {"port", 10000 + i},
                 {"cipher", "aes-128-gcm"},
                 {"password", cat("p@ss\"", num(i * 7919))},
                 {"udp", true},
                 {"ws-opts", {{"path", "/ws"}, {"headers", {{"Host", "cdn.example.com"}}}}}});
        }
        Json groups = Json::array();
        for (int g = 0; g < 300; ++g) {
            Json members = Json::array();
            // Forty consecutive nodes per group, wrapping at 10,000: group 249 ends at node 9999
            // and group 250 starts again at node 0, so every member is a defined proxy.
            for (int m = 0; m < 40; ++m)
                members.push_back(nodeName((g * 40 + m) % 10000));
            groups.push_back({{"name", cat("Group ", num(g))},
                              {"type", g % 3 ? "select" : "url-test"},
                              {"proxies", members},
                              {"url", "https://www.gstatic.com/generate_204"},
                              {"interval", 300},
                              {"tolerance", 0.5}});
        }
        Json ruleProviders = Json::object();
        for (int p = 0; p < 20; ++p) {
            ruleProviders[cat("set", num(p))] = {
                {"type", "http"},
                {"behavior", "domain"},
                {"url", cat("https://rules.example.org/set", num(p), ".txt")},
                {"path", cat("./ruleset/set", num(p), ".yaml")},
                {"interval", 86400}};
        }
        Json rules = Json::array();
        // Stops one short because the catch-all rule below is the 100,000th; r % 300 keeps each
        // target among the groups defined above.
        for (int r = 0; r < 100000 - 1; ++r)
            rules.push_back(cat("DOMAIN-SUFFIX,site", num(r), ".example.com,Group ", num(r % 300)));
        rules.push_back("MATCH,Group 0");
        Json config = {
            {"mixed-port", 7890},
            {"allow-lan", false},
            {"mode", "rule"},
            {"dns", {{"enable", true}, {"nameserver", {"223.5.5.5", "tls://1.1.1.1"}}}},
            {"sniffer", {{"enable", true}, {"sniff", {{"TLS", {{"ports", {443, 8443}}}}}}}},
            {"proxies", proxies},
            {"proxy-groups", groups},
            {"rule-providers", ruleProviders},
            {"rules", rules}};
        // An int such as 7890 is stored as signed when built here but as unsigned when parsed, so
        // the round trip matters to code that checks number types.
        return Json::parse(config.dump());
    }();
    return parsed;
}

}  // namespace ostrune::bench
