// The icon records store: recording and refreshing URLs, the cap of the table, and the
// suggestions read back.

#include "store_fixture.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Checks the stored rows of the icon URL store against a virtual clock, so a written timestamp can
// be compared to the millisecond. Tests write through the dao or bulk-load the table with plain
// SQL, then read it back with raw queries; the order of suggestions is read through the dao's own
// query. Time moves only when a test advances the clock, so two puts without an advance between
// them carry the same time.
struct IconRecordsDaoTest : StoreTest {
    VirtualScheduler clock;
    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }
    IconRecordsDao& dao() { return db->iconRecordsDao; }

    // n rows "https://icons.test/<i>.png" last used at 1000 + i ms.
    void fill(int n) {
        // The insert below goes around the dao, so the database must be open and its table present
        // first.
        open();
        // Row i gets the time 1000 + i, so fill(1000) spans 1001 to 2000 and icon 1 is the oldest.
        // The seed row is produced before the limit is tested, so n below 1 still gives one row.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(n) +
             ") INSERT INTO icon_records (url, last_accessed) "
             "SELECT 'https://icons.test/' || i || '.png', 1000 + i FROM n");
    }
    std::vector<QString> urls(const QString& text) {
        return project(runTask(dao().query(text)), [](const IconRecord& r) { return r.url; });
    }
};

TEST_F(IconRecordsDaoTest, PutAtTheCapDropsTheLeastRecentlyUsed) {
    ASSERT_EQ(dao().cap(), 1000);
    fill(1000);
    runTask(dao().put("https://new.test/a.png"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM icon_records"), Rows{"1000"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM icon_records WHERE url = 'https://icons.test/1.png'"),
              Rows{"0"});
    // Icon 1 held 1001 and was dropped; icon 2 with 1002 is now the oldest, which shows that just
    // one row went.
    EXPECT_EQ(rows("SELECT MIN(last_accessed) FROM icon_records"), Rows{"1002"});
    EXPECT_EQ(rows("SELECT last_accessed FROM icon_records WHERE url = 'https://new.test/a.png'"),
              Rows{std::to_string(nowMs())});
}

TEST_F(IconRecordsDaoTest, PutOfARecordedUrlOnlyRefreshesItsTime) {
    fill(1000);
    runTask(dao().put("https://icons.test/1.png"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM icon_records"), Rows{"1000"});
    EXPECT_EQ(rows("SELECT last_accessed FROM icon_records WHERE url = 'https://icons.test/1.png'"),
              Rows{std::to_string(nowMs())});
    // Icon 1 moved from 1001 to the present, leaving icon 2 as the oldest. A full table must not
    // lose a row when the URL is already in it.
    EXPECT_EQ(rows("SELECT MIN(last_accessed) FROM icon_records"), Rows{"1002"});
}

TEST_F(IconRecordsDaoTest, PutIfAbsentKeepsTheTimeOfARecordedUrl) {
    runTask(dao().put("https://a.test/x.png"));
    const qint64 first = nowMs();
    // Without this step a wrongly refreshed time would equal the first one and go unnoticed.
    clock.advance(std::chrono::seconds(5));
    runTask(dao().putIfAbsent("https://a.test/x.png"));
    runTask(dao().putIfAbsent("https://a.test/y.png"));
    EXPECT_EQ(rows("SELECT url, last_accessed FROM icon_records ORDER BY url"),
              (Rows{"https://a.test/x.png|" + std::to_string(first),
                    "https://a.test/y.png|" + std::to_string(nowMs())}));
    // Saving a group with the icon does make it recent.
    clock.advance(std::chrono::seconds(5));
    runTask(dao().put("https://a.test/x.png"));
    EXPECT_EQ(urls(""), (std::vector<QString>{"https://a.test/x.png", "https://a.test/y.png"}));
}

TEST_F(IconRecordsDaoTest, QueryMatchesLikeSqlAndListsTheMostRecentFirst) {
    for (const char* url :
         {"https://a.test/flag_hk.png", "https://a.test/FlagXus.svg", "https://b.test/logo.png"}) {
        runTask(dao().put(url));
        // Gives each URL its own time, since the expected order rests on last_accessed alone.
        clock.advance(std::chrono::milliseconds(10));
    }
    struct Case {
        QString text;
        std::vector<QString> found;
    };
    const std::vector<Case> cases{
        {"",
         {"https://b.test/logo.png", "https://a.test/FlagXus.svg", "https://a.test/flag_hk.png"}},
        {"LOGO", {"https://b.test/logo.png"}},
        // "_" stands for any one character.
        {"flag_", {"https://a.test/FlagXus.svg", "https://a.test/flag_hk.png"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(urls(c.text), c.found);
    }
}

}  // namespace
