// The rules store: the four kinds of link, the lists read through them, the effective added
// rules of a profile, moving, renaming targets and the bulk replacements.

#include "store_fixture.h"
#include "wait_until.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// No case here stores profiles with these ids: the links just carry the numbers.
constexpr qint64 P = 100;
constexpr qint64 Q = 200;

struct RulesDaoTest : StoreTest {
    RulesDao& dao() { return db->rulesDao; }
    // Lists the links with all their columns in the order of their ids. These are text, so 1 is
    // followed by 100_1_disabled and the other links of P, and 2 comes after them.
    Rows links() const {
        return rows(R"(SELECT id, profile_id, rule_id, scene, "order" FROM profile_rule_mapping)"
                    " ORDER BY id");
    }
};

// A global link has the bare rule id as its own id, with profile and scene NULL. The other three
// kinds join profile, rule and scene, as in 100_3_added, which allows one rule to sit in several
// lists at once.
TEST_F(RulesDaoTest, EachKindOfLinkIsKeyedAndListedInItsOwnList) {
    EXPECT_GT(runTask(dao().putGlobalRule(makeRule(1, "g1", "a1"))), 0);
    runTask(dao().putGlobalRule(makeRule(2, "g2", "a0")));
    runTask(dao().putProfileAddedRule(P, makeRule(3, "add", "a0")));
    runTask(dao().putProfileCustomRule(P, makeRule(4, "c2", "a1")));
    runTask(dao().putProfileCustomRule(P, makeRule(5, "c1", "a0")));
    runTask(dao().putProfileCustomRule(Q, makeRule(6, "other", "a0")));
    // Rule 1 gets a second link and no copy: it stays in the global list and is marked as disabled
    // for P.
    EXPECT_GT(runTask(dao().putDisabledLink(P, 1)), 0);

    EXPECT_EQ(links(), (Rows{"1|NULL|1|NULL|a1", "100_1_disabled|100|1|disabled|NULL",
                             "100_3_added|100|3|added|a0", "100_4_custom|100|4|custom|a1",
                             "100_5_custom|100|5|custom|a0", "2|NULL|2|NULL|a0",
                             "200_6_custom|200|6|custom|a0"}));

    const auto global = get(dao().queryGlobalAddedRules());
    // Ascending by key: rule 2 has a0 and rule 1 has a1, the reverse of the order in which they
    // were put.
    EXPECT_EQ(ids(global), (std::vector<qint64>{2, 1}));
    // Each rule carries the key of the link it was read through.
    EXPECT_EQ(global[0], makeRule(2, "g2", "a0"));
    EXPECT_EQ(ids(get(dao().queryProfileAddedRules(P))), std::vector<qint64>{3});
    EXPECT_EQ(ids(get(dao().queryProfileCustomRules(P))), (std::vector<qint64>{5, 4}));
    const auto disabled = get(dao().queryProfileDisabledRules(P));
    ASSERT_EQ(ids(disabled), std::vector<qint64>{1});
    // A disabled link has no key, so the rule read through it has no order, although the same rule
    // carries a1 in the global list.
    EXPECT_EQ(disabled[0].order, std::nullopt);
    EXPECT_EQ(runTask(dao().profileCustomRulesCount(P).getSingle()), 2);
    EXPECT_EQ(runTask(dao().profileCustomRulesCount(Q).getSingle()), 1);
    // An unknown profile counts as zero and is no error.
    EXPECT_EQ(runTask(dao().profileCustomRulesCount(300).getSingle()), 0);
}

// The effective list runs from the highest key to the lowest within each part, while
// queryGlobalAddedRules runs upwards. With the keys a0, a2, a1 for the rules 1, 2, 3, the first
// gives 2, 3, 1 and the second gives 1, 3, 2.
TEST_F(RulesDaoTest, AddedRulesPutTheGlobalOnesFirstFromHighestKeyAndSkipTheDisabled) {
    for (auto [id, key] : {std::pair{1, "a0"}, {2, "a2"}, {3, "a1"}})
        runTask(dao().putGlobalRule(makeRule(id, "g", key)));
    // Without added rules of its own, a profile gets the global rules alone.
    EXPECT_EQ(ids(get(dao().queryAddedRules(P))), (std::vector<qint64>{2, 3, 1}));

    runTask(dao().putProfileAddedRule(P, makeRule(10, "p", "a0")));
    runTask(dao().putProfileAddedRule(P, makeRule(11, "p", "a1")));
    runTask(dao().putProfileAddedRule(Q, makeRule(20, "q", "a5")));
    // The highest key of all, yet the rule must not appear: custom rules are no part of the
    // effective added list.
    runTask(dao().putProfileCustomRule(P, makeRule(30, "custom", "a9")));
    runTask(dao().putDisabledLink(P, 3));

    // Global rules 2 and 1 without the disabled 3, then P's own 11 and 10. The two parts are not
    // mixed by key, or else 11 with a1 would stand before 1 with a0.
    EXPECT_EQ(ids(get(dao().queryAddedRules(P))), (std::vector<qint64>{2, 1, 11, 10}));
    // Disabled for P only: every other profile still gets it.
    EXPECT_EQ(ids(get(dao().queryAddedRules(Q))), (std::vector<qint64>{2, 3, 1, 20}));
    // The global list itself still holds it.
    EXPECT_EQ(ids(get(dao().queryGlobalAddedRules())), (std::vector<qint64>{1, 3, 2}));
    EXPECT_EQ(ids(get(dao().queryProfileDisabledRules(P))), std::vector<qint64>{3});

    EXPECT_TRUE(runTask(dao().delDisabledLink(P, 3)));
    // The second call finds no link left to delete and reports that with false.
    EXPECT_FALSE(runTask(dao().delDisabledLink(P, 3)));
    // Disabling did not touch the global link, so rule 3 returns to its old place between 2 and 1.
    EXPECT_EQ(ids(get(dao().queryAddedRules(P))), (std::vector<qint64>{2, 3, 1, 11, 10}));
}

// Deleting rules removes no links. The lists come out right because they show a link only while
// its rule exists.
TEST_F(RulesDaoTest, ADeletedRuleLeavesEveryListAtOnceWhileItsLinksStay) {
    runTask(dao().putGlobalRule(makeRule(1, "g", "a0")));
    runTask(dao().putGlobalRule(makeRule(2, "g", "a1")));
    runTask(dao().putDisabledLink(P, 1));
    runTask(dao().putProfileCustomRule(P, makeRule(3, "c", "a0")));

    runTask(dao().delRules({1, 3}));
    EXPECT_EQ(ids(get(dao().queryGlobalAddedRules())), std::vector<qint64>{2});
    EXPECT_TRUE(get(dao().queryProfileDisabledRules(P)).isEmpty());
    EXPECT_TRUE(get(dao().queryProfileCustomRules(P)).isEmpty());
    EXPECT_EQ(ids(get(dao().queryAddedRules(P))), std::vector<qint64>{2});
    // The two global links, the disabled one and the custom one are all still stored, three of
    // them pointing at deleted rules.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM profile_rule_mapping"), Rows{"4"});
}

TEST_F(RulesDaoTest, PuttingAStoredRuleWithAnotherKeyMovesItWithoutASecondLink) {
    runTask(dao().putProfileAddedRule(P, makeRule(1, "one", "a0")));
    runTask(dao().putProfileAddedRule(P, makeRule(2, "two", "a1")));
    // On a fresh connection the update path inserts nothing; the move must still happen.
    reopen();
    // The link id 100_1_added follows from profile, rule and scene, so the second put hits the
    // stored link and changes its key from a0 to a2. The result is positive for an update too.
    EXPECT_GT(runTask(dao().putProfileAddedRule(P, makeRule(1, "one!", "a2"))), 0);
    const auto listed = get(dao().queryProfileAddedRules(P));
    EXPECT_EQ(listed, (QList<Rule>{makeRule(2, "two", "a1"), makeRule(1, "one!", "a2")}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM profile_rule_mapping"), Rows{"2"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM rules"), Rows{"2"});
}

TEST_F(RulesDaoTest, OrderMovesOnlyTheLinkOfThatList) {
    runTask(dao().putGlobalRule(makeRule(1, "g", "a0")));
    runTask(dao().putProfileAddedRule(P, makeRule(2, "p", "a0")));
    // Rule 2 sits in three lists with the same key, so only the link id can tell which of them a
    // move is meant for.
    runTask(dao().putProfileCustomRule(P, makeRule(2, "p", "a0")));
    runTask(dao().putProfileAddedRule(Q, makeRule(2, "p", "a0")));

    // One move and what it must do: the number of links changed and the id of the changed one,
    // empty if there is none.
    struct Case {
        const char* name;
        // Kept as a function so that the call is made inside the loop, after the snapshot it is
        // compared with.
        std::function<QCoro::Task<int>()> move;
        int changed;
        const char* linkId;
    };
    // In the last case rule 1 exists but is linked globally only. There is no 100_1_added, so the
    // move changes nothing and must not create it.
    const std::vector<Case> cases{
        {"global", [&] { return dao().orderGlobalRule("a5", 1); }, 1, "1"},
        {"added", [&] { return dao().orderProfileAddedRule(P, "a6", 2); }, 1, "100_2_added"},
        {"custom", [&] { return dao().orderProfileCustomRule(P, "a7", 2); }, 1, "100_2_custom"},
        {"no such link", [&] { return dao().orderProfileAddedRule(P, "a8", 1); }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, since the moves of earlier cases stay in the table.
        const Rows before = links();
        EXPECT_EQ(runTask(c.move()), c.changed);
        const Rows after = links();
        int differing = 0;
        // Comparing by position works because a move changes only the key: the number of rows and
        // their order by id stay the same.
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] != before[i]) {
                ++differing;
                // The text before the first bar is the link id: 100_2_added|100|2|added|a6 gives
                // 100_2_added.
                EXPECT_EQ(after[i].substr(0, after[i].find('|')), c.linkId);
            }
        }
        EXPECT_EQ(differing, c.changed);
    }
    EXPECT_EQ(rows(R"(SELECT "order" FROM profile_rule_mapping WHERE id = '200_2_added')"),
              Rows{"a0"});
}

TEST_F(RulesDaoTest, RenamingACustomTargetTouchesOnlyThatProfilesCustomRules) {
    runTask(dao().putProfileCustomRule(P, makeRule(1, "a", "a0", "Group")));
    runTask(dao().putProfileCustomRule(P, makeRule(2, "b", "a1", "Other")));
    runTask(dao().putProfileCustomRule(Q, makeRule(3, "c", "a0", "Group")));
    runTask(dao().putProfileAddedRule(P, makeRule(4, "d", "a0", "Group")));
    runTask(dao().putGlobalRule(makeRule(5, "e", "a0", "Group")));

    // The new name comes before the old one. Swapping them would compile just as well and would
    // find no rule to change.
    EXPECT_EQ(runTask(dao().renameCustomRuleTarget(P, "Renamed", "Group")), 1);
    // Rules 3, 4 and 5 have the same target but belong to Q, to P's added list and to the global
    // list, so they keep it.
    EXPECT_EQ(rows("SELECT id, rule_target FROM rules ORDER BY id"),
              (Rows{"1|Renamed", "2|Other", "3|Group", "4|Group", "5|Group"}));
}

TEST_F(RulesDaoTest, SetWithBatchReplacesTheCustomListAndDropsOrphans) {
    runTask(dao().putProfileCustomRule(P, makeRule(1, "old", "a0")));
    runTask(dao().putProfileCustomRule(P, makeRule(2, "shared", "a1")));
    // Gives rule 2 a second link, which must save it when P's custom list is replaced.
    runTask(dao().putGlobalRule(makeRule(2, "shared", "a0")));
    runTask(dao().putProfileAddedRule(P, makeRule(3, "added", "a0")));
    runTask(dao().putProfileCustomRule(Q, makeRule(4, "q", "a0")));
    // An orphan of an earlier deletion of links, whatever profile it served.
    exec(R"(INSERT INTO rules (id, rule_action, content) VALUES (9, 'DOMAIN', 'orphan'))");

    // _setWithBatch only queues its statements: nothing is written until runBatch.
    auto replace = [&](const QList<Rule>& rules) {
        Batch batch;
        dao()._setWithBatch(batch, rules, P);
        runTask(db->runBatch(std::move(batch)));
    };
    // The records' own keys are dropped: the list order gives fresh ones.
    replace({makeRule(7, "x", "zz"), makeRule(6, "y", "a0"), makeRule(5, "z")});
    const auto custom = get(dao().queryProfileCustomRules(P));
    EXPECT_EQ(ids(custom), (std::vector<qint64>{7, 6, 5}));
    // A missing key would show up as a dash in the comparison.
    EXPECT_EQ(project(custom, [](const Rule& r) { return r.order.value_or("-"); }),
              (std::vector<QString>{"a0", "a1", "a2"}));
    // Rule 1 was used by P's custom list alone; rule 2 keeps its global link.
    EXPECT_EQ(rows("SELECT id FROM rules ORDER BY id"), (Rows{"2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(ids(get(dao().queryProfileAddedRules(P))), std::vector<qint64>{3});
    EXPECT_EQ(ids(get(dao().queryProfileCustomRules(Q))), std::vector<qint64>{4});

    // An empty list is a valid replacement. It clears P's custom links, which leaves 5, 6 and 7
    // without a use, so they are dropped, while 2, 3 and 4 are still linked elsewhere.
    replace({});
    EXPECT_TRUE(get(dao().queryProfileCustomRules(P)).isEmpty());
    EXPECT_EQ(rows("SELECT id FROM rules ORDER BY id"), (Rows{"2", "3", "4"}));
}

TEST_F(RulesDaoTest, RestoreWithBatchLeavesExactlyTheGivenRulesAndLinksKeyedInListOrder) {
    runTask(dao().putGlobalRule(makeRule(1, "gone", "a0")));
    runTask(dao().putProfileAddedRule(P, makeRule(2, "kept", "a0")));

    // Clearing and refilling are queued in one batch, so both rules and links are replaced by a
    // single run.
    auto restore = [&](const QList<Rule>& rules, const QList<ProfileRuleLink>& links) {
        Batch batch;
        dao().restoreWithBatch(batch, rules, links);
        runTask(db->runBatch(std::move(batch)));
    };
    // Rule 1 is not among the given ones and goes together with its link. The link keys a2, a0, a1
    // are replaced by position.
    restore({makeRule(2, "kept!"), makeRule(3, "new")},
            {ProfileRuleLink{P, 3, RuleScene::added, "a2"},
             ProfileRuleLink{P, 2, RuleScene::added, "a0"},
             ProfileRuleLink{std::nullopt, 3, std::nullopt, "a1"}});
    EXPECT_EQ(rows("SELECT id, content FROM rules ORDER BY id"), (Rows{"2|kept!", "3|new"}));
    // Keys are given out over the whole list, across profile and global links: the first,
    // 100_3_added, gets a0, then 100_2_added gets a1, and global link 3 gets a2.
    EXPECT_EQ(links(), (Rows{"100_2_added|100|2|added|a1", "100_3_added|100|3|added|a0",
                             "3|NULL|3|NULL|a2"}));

    restore({}, {});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM rules"), Rows{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM profile_rule_mapping"), Rows{"0"});
}

TEST_F(RulesDaoTest, WatchedListsSeeRuleAndLinkWrites) {
    // Declared before the watch, so it is destroyed after it and the callback cannot outlive the
    // vector it fills.
    std::vector<std::vector<qint64>> seen;
    auto watch = dao().queryProfileAddedRules(P).watch(
        [&](const QList<Rule>& rules) { seen.push_back(ids(rules)); });
    // The watch reports the current list first, here an empty one. Waiting for each report before
    // the next write keeps two changes from falling into one.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    runTask(dao().putProfileAddedRule(P, makeRule(1, "a", "a0")));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // Touches the rules table only, as the link stays. The third report therefore shows that the
    // query watches the rules as well as the links.
    runTask(dao().delRules({1}));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<std::vector<qint64>>{{}, {1}, {}}));
}

}  // namespace
