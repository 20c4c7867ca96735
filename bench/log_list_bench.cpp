// A log view receiving 1,000 lines a second: every line goes through Logs.add to a full
// 1,000-entry list that one watcher follows, against a bare QList copy-and-append of the same
// records. What 1,000 lines cost, the share of each second at that rate, is s_per_1000_lines.
#include <QCoreApplication>
#include <vector>

#include "bench_ratio.h"
#include "providers/runtime.h"
#include "rx/rx.h"

namespace {

using namespace ostrune;

constexpr int kCapacity = 1000;

const std::vector<Log>& lines() {
    static const std::vector<Log> made = [] {
        std::vector<Log> out;
        for (int i = 0; i < 2 * kCapacity; ++i) {
            out.push_back(Log{LogLevel::info, QStringLiteral("[APP] checkIp res: line %1").arg(i),
                              QStringLiteral("2026-01-15 10:00:00")});
        }
        return out;
    }();
    return made;
}

void reportShare(benchmark::State& state) {
    state.counters["s_per_1000_lines"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LogsAdd(benchmark::State& state) {
    rx::Container container(buildAppStateOverrides(AppState::startUp(14, Brightness::dark)));
    qsizetype seen = 0;
    auto watcher =
        container.listen(logsProvider, [&](const FixedList<Log>& logs) { seen = logs.size(); });
    auto logs = container.read(logsProvider.notifier());
    for (int i = 0; i < kCapacity; ++i)
        logs->add(lines()[i]);
    std::size_t next = kCapacity;
    for (auto _ : state) {
        logs->add(lines()[next++ % lines().size()]);
        benchmark::DoNotOptimize(seen);
    }
    if (seen != kCapacity)
        state.SkipWithError("the watcher did not see a full list");
    reportShare(state);
}

void BM_QListCopyAppend(benchmark::State& state) {
    QList<Log> list;
    for (int i = 0; i < kCapacity; ++i)
        list.append(lines()[i]);
    std::size_t next = kCapacity;
    for (auto _ : state) {
        QList<Log> copy = list;
        copy.append(lines()[next++ % lines().size()]);
        if (copy.size() > kCapacity)
            copy.removeFirst();
        list = copy;
        benchmark::DoNotOptimize(list.size());
    }
    reportShare(state);
}

}  // namespace

BENCHMARK(BM_LogsAdd);
BENCHMARK(BM_QListCopyAppend);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_LogsAdd", "BM_QListCopyAppend");
}
