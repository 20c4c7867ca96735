// The whole configuration build (copy, steps, YAML, MD5) of a large profile against dumping the
// same profile as compact JSON.
#include <nlohmann/json.hpp>
#include <string>

#include "bench_ratio.h"
#include "builder/make_real_profile.h"

namespace {

using Json = nlohmann::ordered_json;

// Appends instead of operator+, which trips a false -Wrestrict in GCC 12.
template <typename... Parts>
std::string cat(const Parts&... parts) {
    std::string out;
    (out.append(parts), ...);
    return out;
}

std::string num(int n) {
    return std::to_string(n);
}

std::string nodeName(int i) {
    return cat("香港 ", num(i), " 🇭🇰");
}

// 10,000 proxies, 300 groups and 100,000 rules, parsed from text as the core hands it over.
const Json& profile() {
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
        return Json::parse(config.dump());
    }();
    return parsed;
}

// The state an apply hands over: overrides, an added rule aimed at the catch-all exit and lanes.
const ostrune::MakeRealProfileState& state() {
    static const ostrune::MakeRealProfileState built = [] {
        using namespace ostrune;
        MakeRealProfileState s;
        s.profilesPath = QStringLiteral("/Users/user/Library/Application Support/ostrune/profiles");
        s.profileId = 1234567890123;
        for (const auto& [key, value] : profile().items())
            s.rawConfig.insert(QString::fromStdString(key), JsonValue(value));
        s.realPatchConfig.tun = TunExt::getRealTun(s.realPatchConfig.tun, RouteMode::config);
        s.realPatchConfig.tun.enable = true;
        s.appendSystemDns = true;
        s.defaultUA = QStringLiteral("Ostrune/v0.8.92 vivod-ivodo Platform/macos");
        s.addedRules = {Rule::parse(QStringLiteral("DOMAIN-SUFFIX,corp.example,DIRECT"), 1),
                        Rule::parse(QStringLiteral("DOMAIN,chat.example,MATCH"), 2)};
        ProxyLane ai;
        ai.scene = LaneScene::ai;
        ai.enable = true;
        BeginnerProxyTarget target;
        target.groupName = QStringLiteral("Group 1");
        target.proxyName = QString::fromStdString(nodeName(4321));
        ai.target = target;
        ProxyLane direct;
        direct.scene = LaneScene::direct;
        direct.enable = true;
        direct.extraDomains = {QStringLiteral("bank.example")};
        s.lanes = {ai, direct};
        return s;
    }();
    return built;
}

void BM_MakeRealProfile(benchmark::State& bench) {
    const ostrune::MakeRealProfileState& input = state();
    qsizetype bytes = 0;
    for (auto _ : bench) {
        const ostrune::PreparedProfile prepared = ostrune::_makeRealProfileTask(input);
        bytes = prepared.yaml.size();
        benchmark::DoNotOptimize(prepared.md5.constData());
    }
    bench.counters["chars"] = static_cast<double>(bytes);
}

void BM_JsonDump(benchmark::State& bench) {
    const Json& value = profile();
    size_t bytes = 0;
    for (auto _ : bench) {
        const std::string text = value.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_MakeRealProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDump)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return ostrune::bench::runWithRatio(argc, argv, "BM_MakeRealProfile", "BM_JsonDump");
}
