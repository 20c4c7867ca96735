// Publishing a log line copies the bounded list; compare with a deep-copied std::deque.
#include <deque>

#include "bench_ratio.h"
#include "common/fixed_list.h"

namespace {

void BM_FixedListPublish(benchmark::State& state) {
    ostrune::FixedList<QString> list(1000);
    // Filled to the 1000 limit before timing starts, so the first measured add already works on a
    // full list.
    for (int i = 0; i < 1000; ++i)
        list.add(QString::number(i));
    for (auto _ : state) {
        auto next = list.copyWith();
        next.add(QStringLiteral("line"));
        list = next;
        benchmark::DoNotOptimize(list.size());
    }
}

void BM_DequePublish(benchmark::State& state) {
    std::deque<QString> list;
    for (int i = 0; i < 1000; ++i)
        list.push_back(QString::number(i));
    for (auto _ : state) {
        // QString is implicitly shared, so this copies 1000 handles and their reference counts,
        // not the characters.
        auto next = list;
        next.push_back(QStringLiteral("line"));
        // The push makes 1001 entries and the pop brings them back to 1000, so the next iteration
        // copies the same amount.
        if (next.size() > 1000)
            next.pop_front();
        list = std::move(next);
        benchmark::DoNotOptimize(list.size());
    }
}

}  // namespace

BENCHMARK(BM_FixedListPublish);
BENCHMARK(BM_DequePublish);

int main(int argc, char** argv) {
    return ostrune::bench::runWithRatio(argc, argv, "BM_FixedListPublish", "BM_DequePublish");
}
