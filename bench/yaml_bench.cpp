// Writing a large profile as YAML against dumping the same value as compact JSON.
#include <nlohmann/json.hpp>
#include <string>

#include "bench_ratio.h"
#include "common/yaml.h"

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

// 10,000 proxies, 300 groups and 100,000 rules, parsed from text as the core hands it over.
const Json& profile() {
    static const Json parsed = [] {
        Json proxies = Json::array();
        for (int i = 0; i < 10000; ++i) {
            proxies.push_back(
                {{"name", cat("香港 ", num(i), " 🇭🇰")},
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
                members.push_back(cat("香港 ", num((g * 40 + m) % 10000), " 🇭🇰"));
            groups.push_back({{"name", cat("Group ", num(g))},
                              {"type", g % 3 ? "select" : "url-test"},
                              {"proxies", members},
                              {"url", "https://www.gstatic.com/generate_204"},
                              {"interval", 300},
                              {"tolerance", 0.5}});
        }
        Json rules = Json::array();
        for (int r = 0; r < 100000; ++r) {
            rules.push_back(cat("DOMAIN-SUFFIX,site", num(r), ".example.com,Group ", num(r % 300)));
        }
        Json config = {{"mixed-port", 7890},
                       {"allow-lan", false},
                       {"mode", "rule"},
                       {"dns", {{"enable", true}, {"nameserver", {"223.5.5.5", "tls://1.1.1.1"}}}},
                       {"proxies", proxies},
                       {"proxy-groups", groups},
                       {"rules", rules}};
        return Json::parse(config.dump());
    }();
    return parsed;
}

void BM_YamlEncode(benchmark::State& state) {
    const Json& value = profile();
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = ostrune::yaml.encode(value);
        bytes = static_cast<size_t>(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_JsonDump(benchmark::State& state) {
    const Json& value = profile();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = value.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_YamlEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDump)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return ostrune::bench::runWithRatio(argc, argv, "BM_YamlEncode", "BM_JsonDump");
}
