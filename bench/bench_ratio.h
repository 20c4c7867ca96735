#pragma once

// Runs the registered benchmarks, then prints "ratio=<ours/baseline>" from the real time per
// iteration of the two named runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace ostrune::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

inline int runWithRatio(int argc, char** argv, const std::string& ours,
                        const std::string& baseline) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto o = reporter.times.find(ours);
    const auto b = reporter.times.find(baseline);
    if (o == reporter.times.end() || b == reporter.times.end() || b->second <= 0) {
        std::printf("ratio=unavailable\n");
        return 1;
    }
    std::printf("ratio=%.3f\n", o->second / b->second);
    // Out before the teardown, which may still fail.
    std::fflush(stdout);
    return 0;
}

}  // namespace ostrune::bench
