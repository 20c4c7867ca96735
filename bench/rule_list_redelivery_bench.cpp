// A watched list of 100,000 custom rules read again from its query and delivered unchanged: the
// query runs, the rows are read into records and the new list is compared element by element
// with the one shown, which tells nobody. Against the query's own read of the same rows, so the
// ratio is what the delivery and the comparison add.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>

#include "bench_await.h"
#include "bench_ratio.h"
#include "database/database.h"
#include "providers/database_lists.h"
#include "providers/services.h"
#include "rx/rx.h"

namespace {

using namespace ostrune;

constexpr int kRules = 100000;
constexpr qint64 kProfile = 1;

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<Database> db = Database::atPath(dir.filePath(QStringLiteral("db.sqlite")));

    Store() {
        QList<Rule> rules;
        rules.reserve(kRules);
        for (int i = 0; i < kRules; ++i) {
            Rule rule;
            rule.id = 7000000000000000000LL + i;
            rule.ruleAction = i % 2 ? RuleAction::DOMAIN_SUFFIX : RuleAction::IP_CIDR;
            rule.content = i % 2 ? QStringLiteral("host%1.example.com").arg(i)
                                 : QStringLiteral("10.%1.%2.0/24").arg(i % 250).arg(i % 200);
            rule.ruleTarget = QStringLiteral("Proxy");
            rules.append(rule);
        }
        bench::await(db->setProfileCustomData(kProfile, {}, rules));
    }
    ~Store() { bench::await(db->close()); }
};

// Made and closed inside main: closing needs the event loop, which is gone at exit.
Store* theStore = nullptr;

Store& store() {
    return *theStore;
}

void BM_Redelivery(benchmark::State& state) {
    rx::Container container({databaseProvider.overrideWithValue(store().db.get())});
    const auto provider = profileCustomRulesProvider(kProfile);
    int told = 0;
    auto watcher = container.listen(provider, [&](const auto&) { ++told; });
    auto delivered = [&] { return !container.read(provider).isLoading(); };
    while (!delivered())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const int first = told;
    for (auto _ : state) {
        container.invalidate(provider);
        while (!delivered())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    if (container.read(provider).value().size() != kRules)
        state.SkipWithError("rules missing");
    if (told != first)
        state.SkipWithError("an unchanged delivery was announced");
}

void BM_QueryRead(benchmark::State& state) {
    const auto query = store().db->rulesDao.queryProfileCustomRules(kProfile);
    for (auto _ : state) {
        if (bench::await(query.get()).size() != kRules)
            state.SkipWithError("rules missing");
    }
}

}  // namespace

BENCHMARK(BM_Redelivery)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_QueryRead)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Store made;
    theStore = &made;
    return ostrune::bench::runWithRatio(argc, argv, "BM_Redelivery/iterations:10/real_time",
                                        "BM_QueryRead/iterations:10/real_time");
}
