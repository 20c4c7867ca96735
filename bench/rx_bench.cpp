// One latency result changes in a table watched by 500 per-proxy selections: the container
// (a family of derived values, each selecting its entry, each listened to) against the same
// fan-out written by hand (one callback per proxy comparing its own entry).
#include <QCoreApplication>
#include <QMap>
#include <functional>
#include <vector>

#include "bench_ratio.h"
#include "rx/rx.h"

namespace {

using Table = QMap<QString, int>;
constexpr int kProxies = 500;

// Holds the table as notifier state. The change goes in through setDelay, which replaces the whole
// table instead of editing an entry in place.
class Delays : public ostrune::rx::Notifier<Table> {
public:
    Table build() override {
        Table table;
        for (int i = 0; i < kProxies; ++i)
            table.insert(QStringLiteral("proxy %1").arg(i), 0);
        return table;
    }
    void setDelay(const QString& name, int value) {
        // QMap shares its data until written, so the insert below detaches next and copies the 500
        // entries. The state keeps its old table until set replaces it.
        Table next = state();
        next.insert(name, value);
        set(next);
    }
};

void BM_ContainerFanOut(benchmark::State& state) {
    namespace rx = ostrune::rx;
    rx::NotifierProvider<Delays> delaysProvider("delaysProvider", {rx::keepAlive});
    rx::ProviderFamily<QString, int> delayProvider("delayProvider", [&](rx::Ref& ref,
                                                                        const QString& name) {
        // Each family member selects one int, so changing proxy 7 leaves the other 499 selected
        // values equal. A name not in the table would read as 0.
        return ref.watch(delaysProvider.select([name](const Table& t) { return t.value(name); }));
    });
    rx::Container container;
    std::vector<rx::Subscription<int>> subscriptions;
    long long told = 0;
    for (int i = 0; i < kProxies; ++i) {
        subscriptions.push_back(container.listen(delayProvider(QStringLiteral("proxy %1").arg(i)),
                                                 [&](int) { ++told; }));
    }
    auto delays = container.read(delaysProvider.notifier());
    int value = 0;
    // The value starts at 1 against a stored 0 and rises every round, so each write is a real
    // change. A repeated number would leave nothing to announce.
    for (auto _ : state)
        delays->setDelay(QStringLiteral("proxy 7"), ++value);
    benchmark::DoNotOptimize(told);
}

void BM_HandWrittenFanOut(benchmark::State& state) {
    struct Watcher {
        QString name;
        int last;
        std::function<void(int)> callback;
    };
    Table table;
    for (int i = 0; i < kProxies; ++i)
        table.insert(QStringLiteral("proxy %1").arg(i), 0);
    long long told = 0;
    std::vector<Watcher> watchers;
    for (int i = 0; i < kProxies; ++i) {
        // last starts at 0 like the table, so the first round calls back only for proxy 7.
        watchers.push_back({QStringLiteral("proxy %1").arg(i), 0, [&](int) { ++told; }});
    }
    int value = 0;
    for (auto _ : state) {
        // Copies the table on insert just as setDelay does, so both sides pay for it and the ratio
        // reflects the fan-out.
        Table next = table;
        next.insert(QStringLiteral("proxy 7"), ++value);
        table = next;
        for (auto& w : watchers) {
            // Every round makes 500 lookups for one callback, because a watcher cannot tell
            // beforehand whether its own entry changed.
            const int v = table.value(w.name);
            if (v != w.last) {
                w.last = v;
                w.callback(v);
            }
        }
    }
    benchmark::DoNotOptimize(told);
}

}  // namespace

BENCHMARK(BM_ContainerFanOut);
BENCHMARK(BM_HandWrittenFanOut);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // These strings must match the function names registered above, so renaming a benchmark means
    // changing them too.
    return ostrune::bench::runWithRatio(argc, argv, "BM_ContainerFanOut", "BM_HandWrittenFanOut");
}
