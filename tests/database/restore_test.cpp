// Writing a restored backup or converted data (merge and replace), and replacing a profile's
// custom groups and rules: what each leaves in the five tables, and that each is one
// transaction.

#include <QFile>

#include "store_fixture.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Three digits keep the profile ids apart from the two-digit rule and group ids of the seed, so a
// link id such as 100_11_added can be read off as profile, rule and kind.
constexpr qint64 P = 100;
constexpr qint64 Q = 200;

// A case usually calls seed(), writes through the Database, and compares tables() with literal
// rows or with a snapshot taken before the write.
struct RestoreTest : StoreTest {
    // A stored state touched by every case: two profiles, a script, global, added, disabled
    // and custom rules, and groups of both profiles.
    void seed() {
        // Profiles take their order from the position in this list, so q is stored with order 1.
        // The merge case expects that value for the untouched profile.
        runTask(db->profilesDao.setAll({makeProfile(P, "p"), makeProfile(Q, "q")}));
        Batch batch;
        db->scriptsDao.setAllWithBatch(batch, {makeScript(1, "script")});
        runTask(db->runBatch(std::move(batch)));
        runTask(db->rulesDao.putGlobalRule(makeRule(10, "global", "a0")));
        runTask(db->rulesDao.putProfileAddedRule(P, makeRule(11, "added", "a0")));
        // This adds a link and no rule: global rule 10 is now also listed as disabled for P. The
        // seed therefore holds four rules but five links.
        runTask(db->rulesDao.putDisabledLink(P, 10));
        runTask(db->rulesDao.putProfileCustomRule(P, makeRule(12, "p custom", "a0")));
        runTask(db->rulesDao.putProfileCustomRule(Q, makeRule(13, "q custom", "a0")));
        Batch groups;
        // The groups are given without a key. Each profile's list is keyed on its own, so groups
        // 20 and 21 both end up with a0.
        db->proxyGroupsDao.setAllWithBatch(P, groups, {makeGroup(20, "p group")});
        db->proxyGroupsDao.setAllWithBatch(Q, groups, {makeGroup(21, "q group")});
        runTask(db->runBatch(std::move(groups)));
    }
    // Flattens the five tables into one list that a single comparison can check. The literal in
    // front of each row names its table, so equal ids in different tables stay apart, and ORDER BY
    // makes the result independent of the order of writing. Of a rule only id and content are
    // shown, so a change to its other columns would go unnoticed here.
    Rows tables() const {
        Rows all;
        for (const char* sql :
             {"SELECT 'profile', id, label, \"order\" FROM profiles ORDER BY id",
              "SELECT 'script', id, label FROM scripts ORDER BY id",
              "SELECT 'rule', id, content FROM rules ORDER BY id",
              "SELECT 'link', id, \"order\" FROM profile_rule_mapping ORDER BY id",
              "SELECT 'group', id, profile_id, name, \"order\" FROM proxy_groups ORDER BY id"})
            for (const std::string& row : rows(sql))
                all.push_back(row);
        return all;
    }
};

// Without the last argument restore() merges. Empty lists then leave nothing to write, which is
// seen from the database file not having been created.
TEST_F(RestoreTest, MergingNothingSendsNoStatement) {
    runTask(db->restore({}, {}, {}, {}, {}));
    // The connection opens with its first statement: there was none.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RestoreTest, ReplacingWithNothingEmptiesTheFiveTablesOnly) {
    seed();
    // A row outside the five tables, which the replacement must leave in place.
    exec("INSERT INTO icon_records (url, last_accessed) VALUES ('https://i.test/a.png', 1)");
    runTask(db->restore({}, {}, {}, {}, {}, true));
    EXPECT_EQ(tables(), Rows{});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM icon_records"), Rows{"1"});
}

TEST_F(RestoreTest, MergingOverwritesRowsWithTheirOwnValuesAndDeletesNothing) {
    seed();
    MigrationData data;
    // The merge stores a profile's order as given, without renumbering: the new profile gets 1
    // although q already has 1, and both rows are expected to keep it.
    data.profiles = {makeProfile(P, "restored p", 7), makeProfile(300, "new", 1)};
    data.scripts = {makeScript(1, "restored script")};
    data.rules = {makeRule(11, "restored added")};
    // Rule 11 now serves two profiles. The new link gets its own id, 300_11_added, next to the
    // stored 100_11_added, which keeps its key a0 even though the rule's content is overwritten.
    data.links = {ProfileRuleLink{300, 11, RuleScene::added, "a3"}};
    // Profile 300 has no other group, so nothing collides with a5 and the key is stored unchanged.
    data.proxyGroups = {makeGroup(22, "new group", 300, {}, "a5")};
    runTask(db->restore(data));
    // Link ids are text and sort as such: 10 comes before 100_10_disabled because it is a prefix
    // of it.
    EXPECT_EQ(tables(), (Rows{
                            "profile|100|restored p|7",
                            "profile|200|q|1",
                            "profile|300|new|1",
                            "script|1|restored script",
                            "rule|10|global",
                            "rule|11|restored added",
                            "rule|12|p custom",
                            "rule|13|q custom",
                            "link|10|a0",
                            "link|100_10_disabled|NULL",
                            "link|100_11_added|a0",
                            "link|100_12_custom|a0",
                            "link|200_13_custom|a0",
                            "link|300_11_added|a3",
                            "group|20|100|p group|a0",
                            "group|21|200|q group|a0",
                            "group|22|300|new group|a5",
                        }));
}

TEST_F(RestoreTest, ReplacingLeavesExactlyTheGivenRecordsPlacedInListOrder) {
    seed();
    // The orders 5, 1 and 3 are ignored in favour of the list positions: c gets 0, a gets 1 and b
    // gets 2. The link keys a2, a0, a1 likewise become a0, a1, a2.
    runTask(db->restore({makeProfile(3, "c", 5), makeProfile(1, "a", 1), makeProfile(2, "b", 3)},
                        {makeScript(2, "s")},
                        {makeRule(40, "x"), makeRule(41, "y"), makeRule(42, "z")},
                        {ProfileRuleLink{1, 40, RuleScene::added, "a2"},
                         ProfileRuleLink{1, 41, RuleScene::added, "a0"},
                         ProfileRuleLink{1, 42, RuleScene::added, "a1"}},
                        {makeGroup(30, "g", 1, {}, "a9"), makeGroup(31, "h", 2)}, true));
    // Rows are sorted by id, so the list order shows in the last column only. The keys of the
    // groups run on through the whole list: h gets a1 although it is the only group of profile 2,
    // whereas the seed starts every profile at a0.
    EXPECT_EQ(tables(), (Rows{
                            "profile|1|a|1",
                            "profile|2|b|2",
                            "profile|3|c|0",
                            "script|2|s",
                            "rule|40|x",
                            "rule|41|y",
                            "rule|42|z",
                            "link|1_40_added|a0",
                            "link|1_41_added|a1",
                            "link|1_42_added|a2",
                            "group|30|1|g|a0",
                            "group|31|2|h|a1",
                        }));
    // Reading in key order gives the list order back. With the keys that came with the links it
    // would have been 41, 42, 40.
    EXPECT_EQ(ids(get(db->rulesDao.queryProfileAddedRules(1))), (std::vector<qint64>{40, 41, 42}));
}

TEST_F(RestoreTest, MergedListsWithCollidingKeysGetFreshKeysSoAMoveAlwaysFits) {
    seed();
    // P's added list now holds rule 11 at a0 and rule 14 at a1, so the restored link at a0
    // collides with the first item.
    runTask(db->rulesDao.putProfileAddedRule(P, makeRule(14, "second", "a1")));
    Batch batch;
    // The positions in the list give group 20 the key a0 and group 23 the key a1. The restored
    // group collides with the last item this time.
    db->proxyGroupsDao.setAllWithBatch(P, batch, {makeGroup(20, "p group"), makeGroup(23, "p2")});
    runTask(db->runBatch(std::move(batch)));

    // The backup brings items keyed like ones already in the same lists.
    runTask(db->restore({}, {}, {makeRule(15, "restored")},
                        {ProfileRuleLink{P, 15, RuleScene::added, "a0"}},
                        {makeGroup(24, "restored group", P, {}, "a1")}));

    const auto added = get(db->rulesDao.queryProfileAddedRules(P));
    const auto groups = get(db->proxyGroupsDao.query(P));
    // The loop below indexes three items, so a wrong size must end the test here.
    ASSERT_EQ(added.size(), 3);
    ASSERT_EQ(groups.size(), 3);
    // The stored item keeps its place before the restored one of the same key.
    EXPECT_EQ(ids(added), (std::vector<qint64>{11, 15, 14}));
    // Group 24 arrives with the a1 that group 23 already has and is placed behind it.
    EXPECT_EQ(project(groups, [](const ProxyGroup& g) { return g.id; }),
              (std::vector<qint64>{20, 23, 24}));
    // Two equal keys leave no room for a third between them, so a list that kept its duplicates
    // would make generateKeyBetween throw for that pair.
    for (qsizetype i = 1; i < 3; ++i) {
        // A key fits between every two neighbours.
        EXPECT_NO_THROW(indexing().generateKeyBetween(added[i - 1].order, added[i].order));
        EXPECT_NO_THROW(indexing().generateKeyBetween(groups[i - 1].order, groups[i].order));
    }
    // Lists without a collision keep their keys; the disabled link keeps having none.
    EXPECT_EQ(rows(R"(SELECT id, "order" FROM profile_rule_mapping WHERE rule_id IN (10, 13))"
                   " ORDER BY id"),
              (Rows{"10|a0", "100_10_disabled|NULL", "200_13_custom|a0"}));
}

// The same group is written twice, first merging and then replacing. Group 21 belongs to Q, which
// the second call does not mention, and it must go as well as P's own group 20.
TEST_F(RestoreTest, ReplacingDeletesGroupsOfUnmentionedProfilesAndMergingKeepsThem) {
    seed();
    runTask(db->restore({}, {}, {}, {}, {makeGroup(30, "new", P)}));
    EXPECT_EQ(rows("SELECT id FROM proxy_groups ORDER BY id"), (Rows{"20", "21", "30"}));
    runTask(db->restore({makeProfile(P, "p")}, {}, {}, {}, {makeGroup(30, "new", P)}, true));
    EXPECT_EQ(rows("SELECT id FROM proxy_groups ORDER BY id"), Rows{"30"});
}

TEST_F(RestoreTest, SetProfileCustomDataReplacesOneProfilesGroupsAndCustomRules) {
    seed();
    // Kept for the last check, which shows that the call changed something at all.
    const Rows before = tables();
    // Neither the groups nor the rules name a profile or a key. P comes from the first argument,
    // and the reads below return both lists in the order given here.
    runTask(db->setProfileCustomData(P, {makeGroup(40, "first"), makeGroup(41, "second")},
                                     {makeRule(50, "r1"), makeRule(51, "r2"), makeRule(52, "r3")}));

    const auto groups = get(db->proxyGroupsDao.query(P));
    EXPECT_EQ(project(groups, [](const ProxyGroup& g) { return g.name; }),
              (std::vector<QString>{"first", "second"}));
    EXPECT_EQ(ids(get(db->rulesDao.queryProfileCustomRules(P))), (std::vector<qint64>{50, 51, 52}));
    // Rule 12 served P's custom list alone.
    EXPECT_EQ(rows("SELECT id FROM rules ORDER BY id"), (Rows{"10", "11", "13", "50", "51", "52"}));
    // P's added and disabled links are no part of the custom data, so rules 11 and 10 keep their
    // place.
    EXPECT_EQ(ids(get(db->rulesDao.queryProfileAddedRules(P))), std::vector<qint64>{11});
    EXPECT_EQ(ids(get(db->rulesDao.queryProfileDisabledRules(P))), std::vector<qint64>{10});
    // Q had a custom rule and a group too, and a deletion not limited to P would remove them.
    EXPECT_EQ(ids(get(db->rulesDao.queryProfileCustomRules(Q))), std::vector<qint64>{13});
    EXPECT_EQ(project(get(db->proxyGroupsDao.query(Q)), [](const ProxyGroup& g) { return g.id; }),
              std::vector<qint64>{21});
    EXPECT_NE(tables(), before);
}

TEST_F(RestoreTest, AFailingStatementLeavesEveryTableAsItWas) {
    seed();
    const Rows before = tables();
    // The last tables written fail; everything queued before them must be undone too.
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON proxy_groups "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Both modes are tried, since replacing also has stored rows to delete before the insert
    // fails, and those must come back.
    for (bool isOverride : {false, true}) {
        SCOPED_TRACE(isOverride);
        EXPECT_THROW(
            runTask(db->restore({makeProfile(1, "x")}, {makeScript(5, "s")}, {makeRule(60, "r")},
                                {ProfileRuleLink{1, 60, RuleScene::added, "a0"}},
                                {makeGroup(70, "g", 1)}, isOverride)),
            DatabaseError);
        // Checked inside the loop, so the second mode is known to start from the seeded state as
        // well.
        EXPECT_EQ(tables(), before);
    }
    // The group is what sets off the trigger, which watches inserts into proxy_groups alone. A
    // call with rules only would get through.
    EXPECT_THROW(runTask(db->setProfileCustomData(P, {makeGroup(70, "g")}, {makeRule(60, "r")})),
                 DatabaseError);
    EXPECT_EQ(tables(), before);
}

}  // namespace
