// One tick of a running proxy (the run time and a traffic sample) with the proxies, tray and
// navigation states watched, against the two assignments with nothing watching.
#include <QCoreApplication>

#include "bench_ratio.h"
#include "providers/database_lists.h"
#include "providers/manager_inputs.h"
#include "providers/navigation_state.h"
#include "providers/proxies_view.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace {

using namespace ostrune;

// 20 groups of 50 proxies make 1,000 entries, enough for a needless rebuild of the lists to show
// in the time.
QList<Group> someGroups() {
    QList<Group> groups;
    for (int g = 0; g < 20; ++g) {
        Group group;
        group.name = QStringLiteral("Group %1").arg(g);
        for (int p = 0; p < 50; ++p)
            group.all.append(Proxy{QStringLiteral("Node %1").arg(p), QStringLiteral("Trojan"), {}});
        groups.append(group);
    }
    return groups;
}

// Both benchmarks start from this same state, so the listeners are the only difference between
// them.
std::vector<rx::Override> runningState() {
    return {initProvider.overrideWithState(true),
            runTimeProvider.overrideWithState(qint64{1000}),
            coreStatusProvider.overrideWithState(CoreStatus::connected),
            groupsProvider.overrideWithState(someGroups()),
            trafficsProvider.overrideWithState(FixedList<Traffic>(30)),
            viewSizeProvider.overrideWithState(QSizeF(1000, 700)),
            profilesProvider.overrideWithState({})};
}

// Neither modulus divides 1000, so each sample differs from the one before. At ms = 8000 the
// values are 81 and 8000.
void tick(RunTime& runTime, Traffics& traffics, qint64& ms) {
    ms += 1000;
    runTime.set(ms);
    traffics.addTraffic(Traffic{double(ms % 7919), double(ms % 104729)});
}

void BM_TickWatched(benchmark::State& state) {
    rx::Container container(runningState());
    // Counts the calls of all seven listeners together and is checked after the loop: 1,000 ticks
    // must give 1,000 calls. One more state changing with every tick would make it 2,000 and turn
    // the result into an error.
    long long told = 0;
    // Generic, because each provider hands over a state of its own type.
    const auto count = [&](const auto&) { ++told; };
    auto s1 = container.listen(proxiesListStateProvider, count);
    auto s2 = container.listen(proxiesTabStateProvider, count);
    auto s3 = container.listen(proxyStateProvider, count);
    auto s4 = container.listen(trayStateProvider, count);
    auto s5 = container.listen(trayTitleStateProvider, count);
    auto s6 = container.listen(navigationStateProvider, count);
    auto s7 = container.listen(autoSetSystemDnsStateProvider, count);
    // Looked up once before the loop, so only the two assignments and what follows from them are
    // timed.
    const auto runTime = container.read(runTimeProvider.notifier());
    const auto traffics = container.read(trafficsProvider.notifier());
    qint64 ms = 1000;
    for (auto _ : state)
        tick(*runTime, *traffics, ms);
    // The title follows every sample; nothing else changes.
    if (told != state.iterations())
        state.SkipWithError("only the tray title should have been told");
}

// The floor: the same container and the same ticks, with no listener registered.
void BM_TickAlone(benchmark::State& state) {
    rx::Container container(runningState());
    const auto runTime = container.read(runTimeProvider.notifier());
    const auto traffics = container.read(trafficsProvider.notifier());
    qint64 ms = 1000;
    for (auto _ : state)
        tick(*runTime, *traffics, ms);
}

BENCHMARK(BM_TickWatched);
BENCHMARK(BM_TickAlone);

}  // namespace

int main(int argc, char** argv) {
    // No widget is created here, so the core application is enough and no display is needed.
    QCoreApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_TickWatched", "BM_TickAlone");
}
