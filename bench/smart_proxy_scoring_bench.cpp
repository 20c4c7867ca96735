// The smart proxy engine's work at a group reload and a test result: the candidates of 50
// groups of 40 members (names of nine countries and of none), then the merge of 740 samples
// (500 from the table's window, a third failed, and 240 in memory) and a recommendation over
// every candidate. Against building the same candidate records with their countries known and
// sorting them by their id text, and sorting the 740 samples by time.
#include <malloc.h>

#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_country.h"
#include "custom/smart_proxy/smart_proxy_scorer.h"

namespace {

using namespace ostrune;

constexpr int kGroups = 50;
constexpr int kMembers = 40;
constexpr int kWindowSamples = 500;
constexpr int kMemorySamples = 240;
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1767225600);

QList<Group> makeGroups() {
    static const char* const kNames[] = {
        "香港 %1", "JP-Tokyo %1",  "Seoul %1", "Singapore %1", "美国 LA %1",
        "台湾 %1", "UK London %1", "德国 %1",  "France %1",    "Node %1",
    };
    QList<Group> groups;
    for (int g = 0; g < kGroups; ++g) {
        Group group;
        group.name = QStringLiteral("Group %1").arg(g);
        for (int m = 0; m < kMembers; ++m) {
            const int n = g * kMembers + m;
            group.all.append(Proxy{QString::fromUtf8(kNames[n % 10]).arg(n),
                                   QStringLiteral("Shadowsocks"), std::nullopt});
        }
        groups.append(group);
    }
    return groups;
}

struct Input {
    QList<Group> groups = makeGroups();
    // The country of every membership, known beforehand (empty: none).
    std::vector<QString> codes;
    QList<SmartProxyCandidate> candidates;
    QList<SmartProxyProbeSample> samples;

    Input() {
        for (const Group& group : groups) {
            for (const Proxy& member : group.all) {
                codes.push_back(
                    inferSmartProxyCountryCode(group.name + QLatin1Char(' ') + member.name)
                        .value_or(QString()));
            }
        }
        candidates = buildSmartProxyCandidates(std::nullopt, groups, QStringLiteral("1"));
        // The window's rows, whole seconds, a third failed, spread over the candidates; the
        // memory holds copies of the newest 120 and 120 of its own.
        for (int i = 0; i < kWindowSamples; ++i) {
            const SmartProxyCandidate& c = candidates[(i * 37) % candidates.size()];
            samples.append(SmartProxyProbeSample::delay(c, kNow.addSecs(-20000 + i * 30),
                                                        i % 3 == 0 ? -1 : 60 + (i * 13) % 400,
                                                        SmartProxyProbeEventType::backgroundProbe));
        }
        for (int i = 0; i < kMemorySamples / 2; ++i)
            samples.append(samples[kWindowSamples - 1 - i]);
        for (int i = 0; i < kMemorySamples / 2; ++i) {
            const SmartProxyCandidate& c = candidates[(i * 11) % candidates.size()];
            samples.append(SmartProxyProbeSample::delay(c, kNow.addSecs(-600 + i), 80 + i,
                                                        SmartProxyProbeEventType::manualTest));
        }
    }
};

const Input& input() {
    static const Input in;
    return in;
}

void BM_CandidatesMergeAndRecommend(benchmark::State& state) {
    const Input& in = input();
    const SmartProxyScorer scorer;
    for (auto _ : state) {
        const QList<SmartProxyCandidate> candidates =
            buildSmartProxyCandidates(std::nullopt, in.groups, QStringLiteral("1"));
        const QList<SmartProxyProbeSample> merged = mergeSmartProxySamples(in.samples);
        const SmartProxyRecommendation r = scorer.recommend(
            candidates, candidates.first(), std::nullopt, kNow, SmartProxyPolicy::daily, merged);
        benchmark::DoNotOptimize(r);
        if (candidates.size() != in.candidates.size() || merged.size() != 620)
            state.SkipWithError("unexpected input");
    }
    state.counters["candidates"] = static_cast<double>(in.candidates.size());
}

void BM_BuildAndSortBaseline(benchmark::State& state) {
    const Input& in = input();
    for (auto _ : state) {
        std::vector<std::pair<QString, SmartProxyCandidate>> candidates;
        candidates.reserve(in.candidates.size());
        std::size_t at = 0;
        for (const Group& group : in.groups) {
            for (const Proxy& member : group.all) {
                const QString& code = in.codes[at++];
                if (code.isEmpty())
                    continue;
                SmartProxyCandidate c{QStringLiteral("1"), group.name, member.name, code, {}};
                QString id = c.id();
                candidates.emplace_back(std::move(id), std::move(c));
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<SmartProxyProbeSample> samples = in.samples;
        std::stable_sort(samples.begin(), samples.end(),
                         [](const SmartProxyProbeSample& a, const SmartProxyProbeSample& b) {
                             return a.createdAt < b.createdAt;
                         });
        benchmark::DoNotOptimize(candidates);
        benchmark::DoNotOptimize(samples);
    }
}

BENCHMARK(BM_CandidatesMergeAndRecommend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAndSortBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process, so both runs meet the allocator alike.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_CandidatesMergeAndRecommend",
                                        "BM_BuildAndSortBaseline");
}
