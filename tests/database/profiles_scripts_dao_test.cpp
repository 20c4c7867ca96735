// The profiles and scripts stores: the list order, whole-list replacement, reordering and the
// names of the files that belong to the rows.

#include <QSet>

#include "store_fixture.h"
#include "wait_until.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

using ProfilesDaoTest = StoreTest;
using ScriptsDaoTest = StoreTest;

// Checks the profile and script tables through their daos, comparing raw rows with what the list
// queries return. For profiles the place in the list is data, stored as a position in the order
// column; for scripts the tests fix only which rows exist. Replacements run either directly or as
// part of a caller's batch, which takes effect only when the database runs it.
std::vector<qint64> profileIds(const QList<Profile>& profiles) {
    return project(profiles, [](const Profile& p) { return p.id; });
}

TEST_F(ProfilesDaoTest, QueryListsPlacedProfilesByOrderThenTheRestByIdWithTiesById) {
    struct Case {
        const char* name;
        std::vector<std::pair<qint64, std::optional<qint64>>> stored;  // id, order
        std::vector<qint64> listed;
    };
    // Cases are inserted in an order that differs from the expected one, so insertion order cannot
    // pass for sorting. In the first, 9 has position 0 and 5 has position 1; then 2 and 3 follow
    // by id because they have none.
    const std::vector<Case> cases{
        {"unplaced last", {{5, 1}, {3, {}}, {9, 0}, {2, {}}}, {9, 5, 2, 3}},
        {"equal orders by id", {{8, 1}, {4, 1}, {6, 0}}, {6, 4, 8}},
        {"none placed", {{7, {}}, {1, {}}}, {1, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constant condition matches every row, so no case sees the profiles of the one
        // before.
        runTask(db->profiles.remove(Expr::constant(true)));
        for (const auto& [id, order] : c.stored)
            runTask(
                db->profiles.put(ProfilesCompanionExt::toCompanion(makeProfile(id, "p", order))));
        EXPECT_EQ(profileIds(get(db->profilesDao.query())), c.listed);
    }
}

TEST_F(ProfilesDaoTest, SetAllStoresTheListPositionsAndDeletesTheRest) {
    runTask(db->profilesDao.setAll({makeProfile(1, "A"), makeProfile(2, "C")}));
    ASSERT_EQ(rows(R"(SELECT id, label, "order" FROM profiles ORDER BY id)"),
              (Rows{"1|A|0", "2|C|1"}));

    // The records' own orders are ignored: the list position wins.
    runTask(db->profilesDao.setAll({makeProfile(3, "B", 7), makeProfile(1, "A", 0)}));
    // Profile 2 is missing from the new list and is deleted. Profile 3 came with order 7 but
    // stands first and gets 0; profile 1 came with 0 and gets 1.
    EXPECT_EQ(rows(R"(SELECT id, label, "order" FROM profiles ORDER BY id)"),
              (Rows{"1|A|1", "3|B|0"}));
    const auto listed = get(db->profilesDao.query());
    EXPECT_EQ(profileIds(listed), (std::vector<qint64>{3, 1}));
    EXPECT_EQ(listed[0].url, "https://example.com/3");

    // An empty list is a valid replacement and clears the table.
    runTask(db->profilesDao.setAll({}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM profiles"), Rows{"0"});
}

TEST_F(ProfilesDaoTest, ARepeatedIdIsStoredOnceWithTheLaterFieldsAndPosition) {
    // Profile 4 is written at position 0 and again at position 2, and the later write wins.
    // Position 0 is then held by nobody: orders may have gaps, and only their sequence counts.
    runTask(db->profilesDao.setAll(
        {makeProfile(4, "first"), makeProfile(5, "other"), makeProfile(4, "second")}));
    EXPECT_EQ(rows(R"(SELECT id, label, "order" FROM profiles ORDER BY id)"),
              (Rows{"4|second|2", "5|other|1"}));
}

TEST_F(ProfilesDaoTest, SetAllWithBatchJoinsTheCallersTransaction) {
    runTask(db->profilesDao.setAll({makeProfile(1, "kept")}));
    Batch batch;
    db->profilesDao.setAllWithBatch(batch, {makeProfile(2, "new")});
    // A later statement of the same batch fails: the replacement is undone with it.
    batch.customStatement("INSERT INTO no_such_table VALUES (1)");
    // The batch is moved in and spent. Both the removal of profile 1 and the insertion of profile
    // 2 must be undone, not just the failing statement.
    EXPECT_THROW(runTask(db->runBatch(std::move(batch))), DatabaseError);
    EXPECT_EQ(rows("SELECT id, label FROM profiles"), Rows{"1|kept"});
}

TEST_F(ProfilesDaoTest, PutAllUpsertsOnlyTheGivenCompanions) {
    runTask(
        db->profilesDao.setAll({makeProfile(1, "A"), makeProfile(2, "B"), makeProfile(3, "C")}));
    // The reordering writes the moved profiles only, each with its new position.
    runTask(db->profilesDao.putAll({ProfilesCompanionExt::toCompanion(makeProfile(3, "C"), 0),
                                    ProfilesCompanionExt::toCompanion(makeProfile(1, "A"), 2)}));
    // Profile 2 was not passed and keeps position 1. Together with the two moved rows this gives
    // 3, 2, 1, whereas setAll with the same two would have deleted it.
    EXPECT_EQ(rows(R"(SELECT id, label, "order" FROM profiles ORDER BY id)"),
              (Rows{"1|A|2", "2|B|1", "3|C|0"}));
    EXPECT_EQ(profileIds(get(db->profilesDao.query())), (std::vector<qint64>{3, 2, 1}));
}

TEST_F(ProfilesDaoTest, WatchersOfTheListSeeEachReplacement) {
    std::vector<std::vector<qint64>> seen;
    auto watch = db->profilesDao.query().watch(
        [&](const QList<Profile>& profiles) { seen.push_back(profileIds(profiles)); });
    // Waits for the first, empty delivery before writing. Otherwise the watcher might first run
    // after the replacement, and the empty list would never be seen.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runTask(db->profilesDao.setAll({makeProfile(2, "B"), makeProfile(1, "A")}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // The replacement arrives as one finished list; a delivery between its deletes and inserts
    // would show up here as another entry.
    EXPECT_EQ(seen, (std::vector<std::vector<qint64>>{{}, {2, 1}}));
}

TEST_F(ProfilesDaoTest, FileNamesNameEveryProfileFile) {
    EXPECT_TRUE(get(db->profilesDao.fileNames()).isEmpty());
    runTask(db->profilesDao.setAll({makeProfile(30, "b"), makeProfile(12, "a")}));
    const auto names = get(db->profilesDao.fileNames());
    // Compared as sets, so the order of the names is left open. Each name is the profile's id plus
    // ".yaml"; for scripts it is the id plus ".js".
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{QStringLiteral("12.yaml"), QStringLiteral("30.yaml")}));
}

// Puts the replacement in a batch of its own and runs it at once, since the tests here replace
// scripts only through the batch form.
void setScripts(Database& db, const QList<Script>& scripts) {
    Batch batch;
    db.scriptsDao.setAllWithBatch(batch, scripts);
    runTask(db.runBatch(std::move(batch)));
}

TEST_F(ScriptsDaoTest, SetAllWithBatchMakesTheTableHoldExactlyTheScripts) {
    setScripts(*db, {makeScript(1, "a"), makeScript(2, "b")});
    setScripts(*db, {makeScript(2, "b2"), makeScript(3, "c")});
    // Script 1 is gone, 2 has its new label and 3 is added. The sample scripts carry the time
    // 1700000000 plus their id.
    EXPECT_EQ(rows("SELECT id, label, last_update_time FROM scripts ORDER BY id"),
              (Rows{"2|b2|1700000002", "3|c|1700000003"}));
    const auto listed = get(db->scriptsDao.query());
    EXPECT_EQ(QSet<Script>(listed.begin(), listed.end()),
              (QSet<Script>{makeScript(2, "b2"), makeScript(3, "c")}));

    setScripts(*db, {});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM scripts"), Rows{"0"});
}

TEST_F(ScriptsDaoTest, GetReadsOneScriptOrNone) {
    setScripts(*db, {makeScript(1, "a"), makeScript(2, "b")});
    EXPECT_EQ(runTask(db->scriptsDao.get(2).getSingleOrNull()), makeScript(2, "b"));
    // An unknown id gives an empty optional and does not throw.
    EXPECT_EQ(runTask(db->scriptsDao.get(9).getSingleOrNull()), std::nullopt);
}

TEST_F(ScriptsDaoTest, FileNamesNameEveryScriptFile) {
    EXPECT_TRUE(get(db->scriptsDao.fileNames()).isEmpty());
    setScripts(*db, {makeScript(7, "a"), makeScript(8, "b")});
    const auto names = get(db->scriptsDao.fileNames());
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{QStringLiteral("7.js"), QStringLiteral("8.js")}));
}

}  // namespace
