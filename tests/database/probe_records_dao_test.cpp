// The probe records store: inserting probes, the time window read for scoring, and the removal
// of old probes.

#include "store_fixture.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

using ProbeRecordsDaoTest = StoreTest;

// Builds probes at offsets from one fixed instant and checks how they are numbered, ordered,
// windowed and deleted. Probes go in through the dao, except for one bulk load in plain SQL. The
// base lies on a whole second because created_at is stored in seconds, so offsets of whole seconds
// come back exactly.
const QDateTime base = QDateTime::fromSecsSinceEpoch(1767225600);  // 2026-01-01 UTC

// Varies only what the queries select or sort by; group, event type and success are fixed. The
// provider is never set, so it reads back as absent.
SmartProxyProbeRecordsCompanion probe(const QString& profile, const QString& country,
                                      const QDateTime& at, const QString& proxy = "node") {
    auto companion = SmartProxyProbeRecordsCompanion::insert(profile, "Auto", proxy, country,
                                                             "backgroundProbe", true, at);
    companion.delayMs = 120;
    return companion;
}

TEST_F(ProbeRecordsDaoTest, PutNumbersProbesInOrder) {
    auto& dao = db->smartProxyProbeRecordsDao;
    const qint64 first = runTask(dao.put(probe("1", "HK", base)));
    const qint64 second = runTask(dao.put(probe("1", "HK", base)));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    const auto read = runTask(dao.queryWindow("1", "HK", base));
    ASSERT_EQ(read.size(), 2);
    // Both probes have the same time, so the later id decides: among equal times the newer insert
    // comes first.
    EXPECT_EQ(read[0].id, second);
    EXPECT_EQ(read[0].delayMs, 120);
    EXPECT_EQ(read[0].providerName, std::nullopt);
    EXPECT_EQ(read[0].createdAt, base);
}

TEST_F(ProbeRecordsDaoTest, WindowGivesTheNewest500OfThatProfileAndCountry) {
    open();
    // 600 matching probes one second apart, and as many of another country and profile.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        "INSERT INTO smart_proxy_probe_records (profile_id, group_name, proxy_name, "
        "country_code, event_type, success, created_at) "
        "SELECT p, 'Auto', 'node' || i, c, 'backgroundProbe', 1, " +
        std::to_string(base.toSecsSinceEpoch()) +
        " + i FROM n, (SELECT '1' AS p, 'HK' AS c UNION ALL SELECT '1', 'US' "
        "UNION ALL SELECT '2', 'HK')");
    // Three pairs of profile and country with 600 probes each make 1800 rows, of which 600 match,
    // at base + 1 to base + 600. Keeping the newest 500 leaves 101 to 600, newest first.
    const auto read = runTask(db->smartProxyProbeRecordsDao.queryWindow("1", "HK", base));
    ASSERT_EQ(read.size(), 500);
    EXPECT_EQ(read.first().createdAt, base.addSecs(600));
    EXPECT_EQ(read.last().createdAt, base.addSecs(101));
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].profileId, "1");
        EXPECT_EQ(read[i].countryCode, "HK");
        if (i > 0) {
            EXPECT_LT(read[i].createdAt, read[i - 1].createdAt);
        }
    }
}

TEST_F(ProbeRecordsDaoTest, WindowStartsAtTheStartSecond) {
    auto& dao = db->smartProxyProbeRecordsDao;
    runTask(dao.put(probe("1", "HK", base.addSecs(-1), "before")));
    runTask(dao.put(probe("1", "HK", base, "at")));
    // Stored as base + 1 s, since the half second is dropped.
    runTask(dao.put(probe("1", "HK", base.addMSecs(1500), "after")));
    struct Case {
        const char* name;
        QDateTime start;
        std::vector<QString> proxies;
    };
    // The start is inclusive. A start of base + 700 ms is cut to base, so the probe at base still
    // belongs to the window; comparing in milliseconds would lose it.
    const std::vector<Case> cases{
        {"exact start", base, {"after", "at"}},
        // Compared in whole seconds, as stored.
        {"start within the second", base.addMSecs(700), {"after", "at"}},
        {"a second earlier", base.addSecs(-1), {"after", "at", "before"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(project(runTask(dao.queryWindow("1", "HK", c.start)),
                          [](const SmartProxyProbeRecord& r) { return r.proxyName; }),
                  c.proxies);
    }
}

TEST_F(ProbeRecordsDaoTest, DeleteBeforeRemovesOnlyOlderProbes) {
    auto& dao = db->smartProxyProbeRecordsDao;
    for (int i = 0; i < 4; ++i)
        runTask(dao.put(probe("1", "HK", base.addSecs(i * 10))));
    // The probes lie at 0, 10, 20 and 30 s. A limit before the first one removes nothing and
    // reports 0.
    EXPECT_EQ(runTask(dao.deleteBefore(base.addSecs(-1))), 0);
    // The limit itself is exclusive: 0 and 10 go, while the probe at exactly 20 stays.
    EXPECT_EQ(runTask(dao.deleteBefore(base.addSecs(20))), 2);
    EXPECT_EQ(rows("SELECT created_at - " + std::to_string(base.toSecsSinceEpoch()) +
                   " FROM smart_proxy_probe_records ORDER BY id"),
              (Rows{"20", "30"}));
}

}  // namespace
