// The probe store and repository on a real database file, in virtual time: what stays in memory
// and in the table, pruning, batched writes, a failed write, and recommendations that merge the
// table's window with the samples in memory.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <string>

#include "../database/store_fixture.h"
#include "common/common_print.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "log_capture.h"
#include "providers/services.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

namespace ostrune::test {
namespace {

// 2026-01-01 00:00:00 UTC, a whole second.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1767225600);

SmartProxyCandidate hkNode(const QString& name, std::optional<QString> provider = std::nullopt) {
    return SmartProxyCandidate{"1", "Proxy", name, "HK", std::move(provider)};
}

class SmartProxyEngineStore : public StoreTest {
protected:
    VirtualScheduler clock{kStart};
    std::unique_ptr<rx::Container> container = std::make_unique<rx::Container>(
        std::vector<rx::Override>{databaseProvider.overrideWithValue(db.get())});

    ~SmartProxyEngineStore() override { container.reset(); }

    std::shared_ptr<SmartProxyProbeStore> store() {
        return container->read(smartProxyProbeStoreProvider.notifier());
    }
    std::shared_ptr<SmartProxyProbeRepository> repository() {
        return container->read(smartProxyProbeRepositoryProvider);
    }
    QList<SmartProxyProbeSample> memory() { return container->read(smartProxyProbeStoreProvider); }

    SmartProxyProbeSample probe(const SmartProxyCandidate& c, qint64 delay, qint64 afterMs = 0) {
        return SmartProxyProbeSample::delay(c, clock.now().addMSecs(afterMs), delay,
                                            SmartProxyProbeEventType::backgroundProbe,
                                            QStringLiteral("https://probe.example/generate_204"));
    }

    // Through the store's own connection: a second one would hold the file while it writes.
    qint64 rowCount() {
        return runTask(db->smartProxyProbeRecords.count().getSingle()).value_or(0);
    }
    bool waitForRows(qint64 n) {
        for (int i = 0; i < 200; ++i) {
            if (rowCount() == n)
                return true;
            settle(20);
        }
        return false;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const SmartProxyProbeRecord& row :
             runTask(db->smartProxyProbeRecords.select(std::nullopt, R"("id")").get()))
            out.push_back(row.proxyName.toStdString());
        return out;
    }

    SmartProxyRecommendation recommend(const SmartProxyCandidate& current,
                                       const QList<SmartProxyCandidate>& candidates,
                                       const QList<SmartProxyProbeSample>& recent) {
        SmartProxyRecommendationRequest request;
        request.policy = SmartProxyPolicy::daily;
        request.current = current;
        request.candidates = candidates;
        request.recentSamples = recent;
        request.now = clock.now();
        return runTask(repository()->recommend(request, SmartProxyScorer()));
    }
};

TEST_F(SmartProxyEngineStore, MemoryKeepsTheNewest240AndTheTableEvery) {
    int told = 0;
    auto subscription =
        container->listen(smartProxyProbeStoreProvider, [&](const auto&) { ++told; });
    for (int i = 0; i < 241; ++i)
        store()->add(probe(hkNode("HK-1"), 100 + i, i * 1000));
    EXPECT_EQ(told, 241);
    const QList<SmartProxyProbeSample> kept = memory();
    ASSERT_EQ(kept.size(), 240);
    EXPECT_EQ(kept.first().delayMs, 101);
    EXPECT_EQ(kept.last().delayMs, 340);
    ASSERT_TRUE(waitForRows(241));
    EXPECT_EQ(names().size(), 241u);
    EXPECT_EQ(runTask(repository()->queryWindow("HK", "1", kStart)).last().delayMs, 100);
}

TEST_F(SmartProxyEngineStore, AddsOfOneTurnAreWrittenTogether) {
    open();
    int writes = 0;
    const auto listener = db->connection()->listen(schema::tableBit(schema::smartProxyProbeRecords),
                                                   [&] { ++writes; });
    int told = 0;
    auto subscription =
        container->listen(smartProxyProbeStoreProvider, [&](const auto&) { ++told; });
    for (int i = 0; i < 50; ++i)
        store()->add(probe(hkNode("HK-1"), 100 + i));
    EXPECT_EQ(told, 50);
    ASSERT_TRUE(waitForRows(50));
    settle();
    // The first add writes at once, the 49 behind it in one more transaction; each carries
    // its one prune.
    EXPECT_LE(writes, 2);
    EXPECT_GE(writes, 1);
}

TEST_F(SmartProxyEngineStore, AWritePrunesEveryProfileOlderThan14Days) {
    open();
    const qint64 t = kStart.toSecsSinceEpoch();
    const std::string cutoff = std::to_string(t - 1209600);
    const std::string older = std::to_string(t - 1209601);
    exec(
        "INSERT INTO smart_proxy_probe_records (profile_id, group_name, proxy_name, "
        "country_code, event_type, success, created_at) VALUES "
        "('1', 'G', 'old', 'HK', 'manualTest', 1, " +
        older +
        "), "
        "('2', 'G', 'old', 'JP', 'manualTest', 1, " +
        older +
        "), "
        "('2', 'G', 'kept', 'JP', 'manualTest', 1, " +
        cutoff + ")");
    store()->add(probe(hkNode("HK-1"), 100));
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(names(), (std::vector<std::string>{"kept", "HK-1"}));

    // put prunes by the time of the write.
    clock.advance(std::chrono::seconds(1));
    const qint64 id = runTask(repository()->put(probe(hkNode("HK-2"), 90)));
    EXPECT_GT(id, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"HK-1", "HK-2"}));
}

TEST_F(SmartProxyEngineStore, AFailedWriteIsLoggedOnceAndTheMemoryKeepsTheSample) {
    open();
    runTask(db->customStatement(
        "CREATE TEMP TRIGGER refuse_probe BEFORE INSERT ON smart_proxy_probe_records "
        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    LogCapture log;
    SmartProxyProbeSample sample = probe(hkNode("HK-1"), 100);
    sample.testUrl = QStringLiteral("https://user:token@probe.example/check?key=secret");
    store()->add(sample);
    ASSERT_TRUE(waitUntil([&] { return !log.at(LogLevel::warning).isEmpty(); }));
    settle();
    const QStringList warnings = log.at(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("https://probe.example")) << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains("token"));
    EXPECT_FALSE(warnings[0].contains("secret"));
    EXPECT_EQ(memory(), QList<SmartProxyProbeSample>{sample});
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(SmartProxyEngineStore, OneFailureInTheTableAndInMemoryCountsOnce) {
    const SmartProxyCandidate current = hkNode("HK-1");
    const SmartProxyCandidate other = hkNode("HK-2");
    // Taken within a second: the memory copy must not keep the milliseconds the table drops.
    clock.advance(std::chrono::milliseconds(789));
    store()->add(probe(other, 60));
    store()->add(probe(current, -1));
    ASSERT_TRUE(waitForRows(2));
    const SmartProxyRecommendation r = recommend(current, {current, other}, memory());
    ASSERT_TRUE(r.current);
    EXPECT_EQ(r.current->consecutiveFailures, 1);
    EXPECT_EQ(r.current->failureRate, 1.0);
    EXPECT_NE(r.decision, SmartProxyDecisionType::fastFailover);
}

TEST_F(SmartProxyEngineStore, TwoProbesOfOneSecondKeepTheirOrder) {
    const SmartProxyCandidate current = hkNode("HK-1");
    const QList<SmartProxyProbeSample> taken{probe(current, 100), probe(current, -1, 300)};
    for (const SmartProxyProbeSample& sample : taken)
        runTask(repository()->put(sample));
    // The success came first: the failure is the newest, once.
    for (const QList<SmartProxyProbeSample>& recent : {QList<SmartProxyProbeSample>{}, taken}) {
        const SmartProxyRecommendation r = recommend(current, {current}, recent);
        ASSERT_TRUE(r.current);
        EXPECT_EQ(r.current->consecutiveFailures, 1);
        EXPECT_EQ(r.current->medianDelayMs, 100);
    }
}

TEST_F(SmartProxyEngineStore, ARowOfAProviderMergesOnlyWithThatProvider) {
    const SmartProxyCandidate fromOther = hkNode("HK-1", QStringLiteral("Other"));
    const SmartProxyCandidate plain = hkNode("HK-1");
    const SmartProxyProbeSample failed = probe(fromOther, -1);
    runTask(repository()->put(failed));
    const QList<SmartProxyProbeSample> window =
        runTask(repository()->queryWindow("HK", "1", kStart.addSecs(-1)));
    ASSERT_EQ(window, QList<SmartProxyProbeSample>{failed});
    EXPECT_TRUE(window[0].candidate.id().endsWith("|Other"));

    SmartProxyProbeSample plainCopy = failed;
    plainCopy.candidate = plain;
    const SmartProxyRecommendation r =
        recommend(fromOther, {fromOther, plain}, {failed, plainCopy});
    ASSERT_TRUE(r.current);
    EXPECT_EQ(r.current->consecutiveFailures, 1);
    EXPECT_EQ(r.current->failureRate, 1.0);
}

TEST_F(SmartProxyEngineStore, OddRowsReadBack) {
    open();
    const std::string at = std::to_string(kStart.toSecsSinceEpoch());
    exec(
        "INSERT INTO smart_proxy_probe_records (profile_id, group_name, proxy_name, "
        "country_code, event_type, success, delay_ms, created_at) VALUES "
        "('1', 'G|x', 'n\nm', '', 'renamedLater', 0, -1, " +
        at + ")");
    const QList<SmartProxyProbeSample> window = runTask(repository()->queryWindow("", "1", kStart));
    ASSERT_EQ(window.size(), 1);
    EXPECT_EQ(window[0].eventType, SmartProxyProbeEventType::manualTest);
    EXPECT_EQ(window[0].candidate, (SmartProxyCandidate{"1", "G|x", "n\nm", "", std::nullopt}));
    EXPECT_EQ(window[0].delayMs, -1);
    EXPECT_FALSE(window[0].success);

    // Names are data, kept as they are.
    const QString odd = QString(1000, QChar(u'x')) + QChar(0x200F) + "|🚀\n";
    const SmartProxyProbeSample sample =
        probe(SmartProxyCandidate{"1", odd, odd + "|", "JP", QStringLiteral("|")}, 100, 2000);
    runTask(repository()->put(sample));
    EXPECT_EQ(runTask(repository()->queryWindow("JP", "1", kStart)),
              QList<SmartProxyProbeSample>{sample});
}

TEST_F(SmartProxyEngineStore, RecommendWithoutRowsScoresMemoryAlone) {
    const SmartProxyCandidate current = hkNode("HK-1");
    const SmartProxyCandidate other = hkNode("HK-2");
    const SmartProxyRecommendation none = recommend(current, {current, other}, {});
    ASSERT_TRUE(none.current);
    EXPECT_EQ(none.current->stability, SmartProxyStabilityLevel::untested);
    EXPECT_EQ(none.target->candidate, current);

    const SmartProxyRecommendation r =
        recommend(current, {current, other}, {probe(current, -1), probe(current, -1, 1000)});
    EXPECT_EQ(r.current->consecutiveFailures, 2);
    EXPECT_EQ(r.decision, SmartProxyDecisionType::fastFailover);
    EXPECT_EQ(r.target->candidate, other);
}

TEST_F(SmartProxyEngineStore, AFailingWindowQueryFailsRecommend) {
    open();
    runTask(db->customStatement("DROP TABLE smart_proxy_probe_records"));
    SmartProxyRecommendationRequest request;
    request.current = hkNode("HK-1");
    request.candidates = {hkNode("HK-1")};
    request.now = clock.now();
    EXPECT_ANY_THROW(runTask(repository()->recommend(request, SmartProxyScorer())));
}

}  // namespace
}  // namespace ostrune::test
