// Writing a large profile as YAML against dumping the same value as compact JSON.
#include <nlohmann/json.hpp>
#include <string>

#include "bench_ratio.h"
#include "common/yaml.h"
#include "large_profile.h"

namespace {

using Json = nlohmann::ordered_json;

// Both benchmarks write this one value, so their times and byte counts can be compared directly.
const Json& profile() {
    return ostrune::bench::largeProfile();
}

void BM_YamlEncode(benchmark::State& state) {
    const Json& value = profile();
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = ostrune::yaml.encode(value);
        // Overwritten, not summed, in each pass: the counter ends as the size of one document.
        bytes = static_cast<size_t>(text.size());
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The baseline: dump() without an indent writes compact JSON, and the counter has the same meaning
// as in BM_YamlEncode.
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

// No Qt application object is made, since neither benchmark uses an event loop.
int main(int argc, char** argv) {
    return ostrune::bench::runWithRatio(argc, argv, "BM_YamlEncode", "BM_JsonDump");
}
