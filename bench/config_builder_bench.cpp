// The whole configuration build (copy, steps, YAML, MD5) of a large profile against dumping the
// same profile as compact JSON.
#include <nlohmann/json.hpp>
#include <string>

#include "bench_ratio.h"
#include "builder/make_real_profile.h"
#include "large_profile.h"

namespace {

using namespace ostrune::bench;
using Json = nlohmann::ordered_json;

const Json& profile() {
    return largeProfile();
}

// The state an apply hands over: overrides, an added rule aimed at the catch-all exit and lanes.
const ostrune::MakeRealProfileState& state() {
    // Built once on first use and then shared as a constant, so each iteration starts from the
    // same input.
    static const ostrune::MakeRealProfileState built = [] {
        using namespace ostrune;
        MakeRealProfileState s;
        s.profilesPath = QStringLiteral("/Users/user/Library/Application Support/ostrune/profiles");
        s.profileId = 1234567890123;
        // The same profile that BM_JsonDump writes out, so both sides handle equal data.
        s.rawConfig = JsonValue(profile());
        s.realPatchConfig.tun = TunExt::getRealTun(s.realPatchConfig.tun, RouteMode::config);
        // Must follow the line above, which replaces the whole tun value.
        s.realPatchConfig.tun.enable = true;
        s.appendSystemDns = true;
        s.defaultUA = QStringLiteral("Ostrune/v0.8.92 vivod-ivodo Platform/macos");
        s.addedRules = {Rule::parse(QStringLiteral("DOMAIN-SUFFIX,corp.example,DIRECT"), 1),
                        Rule::parse(QStringLiteral("DOMAIN,chat.example,MATCH"), 2)};
        // The two lanes differ in shape: this one names a group and a node as its target, the
        // other has no target but brings an extra domain.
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
    // Fetched before the loop, so building the state is not timed.
    const ostrune::MakeRealProfileState& input = state();
    qsizetype bytes = 0;
    for (auto _ : bench) {
        const ostrune::PreparedProfile prepared = ostrune::_makeRealProfileTask(input);
        bytes = prepared.yaml.size();
        benchmark::DoNotOptimize(prepared.md5.constData());
    }
    // The size from the last iteration, shown beside the time; it plays no part in the ratio.
    bench.counters["chars"] = static_cast<double>(bytes);
}

void BM_JsonDump(benchmark::State& bench) {
    const Json& value = profile();
    size_t bytes = 0;
    for (auto _ : bench) {
        // A new string each time, so its allocation is part of the baseline.
        const std::string text = value.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

// Both benchmarks need the same unit: the reporter stores each time in its run's own unit, and
// milliseconds divided by nanoseconds would put the ratio off by a factor of a million.
BENCHMARK(BM_MakeRealProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDump)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return ostrune::bench::runWithRatio(argc, argv, "BM_MakeRealProfile", "BM_JsonDump");
}
