// The groups of the mode and a search for "a" over 300 groups with 10,000 proxies, against one
// deep copy of that group list. The ratio is of the two values computed for a group list; a
// re-read that changes the last node, with both watched, runs beside them for comparison (it
// adds comparing the new values with the old ones).
#include <malloc.h>

#include <QCoreApplication>

#include "bench_ratio.h"
#include "providers/proxies_view.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace {

using namespace ostrune;

constexpr int kGroups = 300;
constexpr int kProxies = 10000;

// Every group holds its share of the nodes, half of them named with an "a"; variant renames the
// last node, so the structure differs where comparing finds it last.
QList<Group> reportedGroups(int variant) {
    QList<Group> groups;
    groups.reserve(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        Group group;
        group.name = QStringLiteral("Group %1").arg(g);
        group.type = GroupType::Selector;
        const int first = g * kProxies / kGroups;
        const int last = (g + 1) * kProxies / kGroups;
        for (int p = first; p < last; ++p) {
            group.all.append(
                Proxy{QStringLiteral("Node %1 %2").arg(p % 2 ? "Japan" : "Berlin").arg(p),
                      QStringLiteral("Shadowsocks"), std::nullopt});
        }
        group.now = group.all.first().name;
        groups.append(group);
    }
    groups.last().all.last().name += QString::number(variant);
    return groups;
}

QList<Group> deepCopy(const QList<Group>& groups) {
    QList<Group> copy;
    copy.reserve(groups.size());
    for (const Group& group : groups) {
        Group g = group;
        g.all = QList<Proxy>(group.all.cbegin(), group.all.cend());
        copy.append(std::move(g));
    }
    return copy;
}

PatchClashConfig ruleMode() {
    PatchClashConfig patch;
    patch.mode = Mode::rule;
    return patch;
}

void BM_ProxiesViewState(benchmark::State& state) {
    const QList<Group> groups = reportedGroups(0);
    qsizetype shown = 0;
    for (auto _ : state) {
        rx::Container container({patchClashConfigProvider.overrideWithState(ruleMode()),
                                 groupsProvider.overrideWithState(groups)});
        shown += container.read(currentGroupsStateProvider).value.size();
        shown += container.read(filterGroupsStateProvider(QStringLiteral("a"))).value.size();
    }
    if (shown != 2 * kGroups * state.iterations())
        state.SkipWithError("the groups were not all shown");
}

void BM_ReReadChangingTheLastNode(benchmark::State& state) {
    PatchClashConfig patch;
    patch.mode = Mode::rule;
    const QList<Group> lists[2] = {reportedGroups(0), reportedGroups(1)};
    rx::Container container({patchClashConfigProvider.overrideWithState(patch),
                             groupsProvider.overrideWithState(lists[0])});
    long long told = 0;
    auto current =
        container.listen(currentGroupsStateProvider, [&](const GroupsState&) { ++told; });
    auto filtered = container.listen(filterGroupsStateProvider(QStringLiteral("a")),
                                     [&](const GroupsState&) { ++told; });
    const auto groups = container.read(groupsProvider.notifier());
    int next = 1;
    for (auto _ : state) {
        // A fresh list from the core each time, as a re-read delivers.
        QList<Group> reread = lists[next];
        reread.detach();
        groups->set(std::move(reread));
        next = 1 - next;
    }
    if (told < state.iterations())
        state.SkipWithError("the views were not told");
}

// Held and replaced like the container's value, so both runs use the allocator alike.
void BM_DeepCopyOfTheGroups(benchmark::State& state) {
    const QList<Group> groups = reportedGroups(0);
    QList<Group> held = deepCopy(groups);
    for (auto _ : state) {
        QList<Group> copy = deepCopy(groups);
        benchmark::DoNotOptimize(copy);
        held = std::move(copy);
    }
}

BENCHMARK(BM_ProxiesViewState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReReadChangingTheLastNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepCopyOfTheGroups)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process: otherwise whichever run comes first pays page faults
    // for memory the allocator handed back, and the ratio measures the allocator's history.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_ProxiesViewState",
                                        "BM_DeepCopyOfTheGroups");
}
