// The proxy groups store: one profile's groups in key order, their replacement with fresh keys,
// moving one, and renaming a member inside the stored member lists.

#include "database/database_error.h"
#include "store_fixture.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

using ProxyGroupsDaoTest = StoreTest;

// Checks how groups are scoped to a profile, sorted by text keys and rewritten. Replacements go
// through a batch and assign new keys from the list order, whereas moving one group writes it with
// a key computed between two neighbours. Renaming a member works inside the JSON lists of one
// profile, and its tests look at escaped names and at a list that cannot be read.
std::vector<QString> names(const QList<ProxyGroup>& groups) {
    return project(groups, [](const ProxyGroup& g) { return g.name; });
}

// With no profile given the replacement covers the whole table, not just the groups that belong to
// nobody.
void setGroups(Database& db, std::optional<qint64> profileId, const QList<ProxyGroup>& groups) {
    Batch batch;
    db.proxyGroupsDao.setAllWithBatch(profileId, batch, groups);
    runTask(db.runBatch(std::move(batch)));
}

TEST_F(ProxyGroupsDaoTest, SetAllForAProfileReplacesItsGroupsWithKeysInListOrder) {
    setGroups(*db, 5, {makeGroup(1, "old")});
    setGroups(*db, 6, {makeGroup(2, "other")});
    // Their own keys are dropped: the list order gives the keys.
    setGroups(
        *db, 5,
        {makeGroup(3, "A", {}, {}, "zz"), makeGroup(4, "B"), makeGroup(5, "C", {}, {}, "a0")});
    // The passed keys "zz" and "a0" would have put C before A; the new keys a0, a1, a2 follow the
    // list instead. The group of profile 6 is untouched, and its equal key a0 does no harm because
    // keys are compared within one profile.
    EXPECT_EQ(rows(R"(SELECT id, profile_id, name, "order" FROM proxy_groups ORDER BY id)"),
              (Rows{"2|6|other|a0", "3|5|A|a0", "4|5|B|a1", "5|5|C|a2"}));
    EXPECT_EQ(names(get(db->proxyGroupsDao.query(5))), (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(runTask(db->proxyGroupsDao.count(5).getSingle()), 3);

    setGroups(*db, 5, {});
    EXPECT_EQ(runTask(db->proxyGroupsDao.count(5).getSingle()), 0);
    EXPECT_EQ(names(get(db->proxyGroupsDao.query(6))), std::vector<QString>{"other"});
}

TEST_F(ProxyGroupsDaoTest, AGroupWithItsOwnProfileKeepsItAndThatProfilesOtherGroupsStay) {
    setGroups(*db, 9, {makeGroup(1, "nine")});
    // Group 3 names profile 9 and is stored there, although the call replaces profile 5. Only the
    // old groups of 5 are removed, so "nine" stays. Group 3 is second in the passed list and gets
    // a1, which sorts it after "nine" with a0.
    setGroups(*db, 5, {makeGroup(2, "five"), makeGroup(3, "belongs to nine", 9)});
    EXPECT_EQ(names(get(db->proxyGroupsDao.query(9))),
              (std::vector<QString>{"nine", "belongs to nine"}));
    EXPECT_EQ(names(get(db->proxyGroupsDao.query(5))), std::vector<QString>{"five"});
}

TEST_F(ProxyGroupsDaoTest, SetAllWithoutAProfileEmptiesTheTableFirst) {
    setGroups(*db, 5, {makeGroup(1, "a"), makeGroup(2, "b")});
    // The groups keep their own profile, or none, and the keys run through the whole list
    // regardless of profile.
    setGroups(*db, std::nullopt, {makeGroup(3, "c", 7), makeGroup(4, "nobody's")});
    EXPECT_EQ(rows(R"(SELECT id, profile_id, "order" FROM proxy_groups ORDER BY id)"),
              (Rows{"3|7|a0", "4|NULL|a1"}));
    EXPECT_EQ(runTask(db->proxyGroupsDao.count(5).getSingle()), 0);
}

TEST_F(ProxyGroupsDaoTest, QueryListsGroupsWithoutAKeyLastAndNoOtherProfilesGroups) {
    // Written directly into the table, because a replacement would assign keys to all of them.
    // Keys compare by character code, so "Zz" comes before "a1"; a case-insensitive comparison
    // would turn them round. SQLite sorts NULL first by default, so the query has to place the
    // group without a key last on purpose.
    for (const ProxyGroup& group :
         {makeGroup(1, "unkeyed", 5), makeGroup(2, "second", 5, {}, "a1"),
          makeGroup(3, "first", 5, {}, "Zz"), makeGroup(4, "elsewhere", 6, {}, "a0"),
          makeGroup(5, "nobody's", std::nullopt, {}, "a0")})
        runTask(db->proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group)));
    EXPECT_EQ(names(get(db->proxyGroupsDao.query(5))),
              (std::vector<QString>{"first", "second", "unkeyed"}));
}

TEST_F(ProxyGroupsDaoTest, OrderWritesTheWholeGroupWithTheNewKey) {
    setGroups(*db, 5, {makeGroup(1, "A"), makeGroup(2, "B"), makeGroup(3, "C")});
    ProxyGroup moved = makeGroup(1, "A renamed");
    // A had a0; a key between B's a1 and C's a2 moves it between them. The passed group also has a
    // new name, which is saved along with the key, and no profile, which is filled in from the
    // argument.
    runTask(db->proxyGroupsDao.order(5, indexing().generateKeyBetween("a1", "a2"), moved));
    const auto listed = get(db->proxyGroupsDao.query(5));
    EXPECT_EQ(names(listed), (std::vector<QString>{"B", "A renamed", "C"}));
    EXPECT_EQ(listed[1].profileId, 5);
    EXPECT_EQ(runTask(db->proxyGroupsDao.count(5).getSingle()), 3);
}

TEST_F(ProxyGroupsDaoTest, RenameProxiesRenamesWholeMembersOfThatProfileOnly) {
    // In the stored JSON this member ends in \"HK", which contains "HK" with both quotes. A plain
    // text replacement of the quoted name would damage it, so the list has to be parsed.
    const QString quoted = QStringLiteral("x\"HK");
    const QString slashed = QStringLiteral("back\\slash");
    const QString control = QStringLiteral("tab\there");
    setGroups(
        *db, 5,
        {makeGroup(1, "g1", {}, QList<QString>{"HK", "HKG", quoted, "HK"}),
         makeGroup(2, "g2", {}, QList<QString>{slashed, control}), makeGroup(3, "no members")});
    setGroups(*db, 6, {makeGroup(4, "g4", {}, QList<QString>{"HK"})});

    struct Case {
        QString oldName, newName;
        std::vector<QList<QString>> expected;  // g1, g2 of profile 5
    };
    const QString odd = QStringLiteral("New \"HK\" \\ \n");
    // The cases build on each other: every rename starts from the lists the previous one left, so
    // they cannot be reordered. The second, for one, finds "Hong Kong" only because the first
    // wrote it.
    const std::vector<Case> cases{
        // A member that merely contains the name, even between quotes, stays.
        {"HK", "Hong Kong", {{"Hong Kong", "HKG", quoted, "Hong Kong"}, {slashed, control}}},
        // Names that JSON escapes rename like any other, and may be the new name too.
        {"Hong Kong", odd, {{odd, "HKG", quoted, odd}, {slashed, control}}},
        {slashed, "slash", {{odd, "HKG", quoted, odd}, {"slash", control}}},
        {control, "no tab", {{odd, "HKG", quoted, odd}, {"slash", "no tab"}}},
        {"absent", "x", {{odd, "HKG", quoted, odd}, {"slash", "no tab"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldName.toStdString());
        // The new name comes before the old one; both are strings, so swapping them would compile.
        runTask(db->proxyGroupsDao.renameProxies(5, c.newName, c.oldName));
        const auto listed = get(db->proxyGroupsDao.query(5));
        ASSERT_EQ(listed.size(), 3);
        EXPECT_EQ(listed[0].proxies, c.expected[0]);
        EXPECT_EQ(listed[1].proxies, c.expected[1]);
        // A group without a member list keeps NULL and is not given an empty list.
        EXPECT_EQ(listed[2].proxies, std::nullopt);
    }
    EXPECT_EQ(get(db->proxyGroupsDao.query(6))[0].proxies, QList<QString>{"HK"});
    EXPECT_EQ(rows("SELECT proxies FROM proxy_groups WHERE id = 3"), Rows{"NULL"});
}

TEST_F(ProxyGroupsDaoTest, RenameProxiesIsAllOrNothing) {
    setGroups(*db, 5,
              {makeGroup(1, "good", {}, QList<QString>{"HK"}),
               makeGroup(2, "damaged", {}, QList<QString>{"HK"})});
    // Valid JSON whose second element is a number, not a name, so this group's list cannot be
    // read.
    exec(R"(UPDATE proxy_groups SET proxies = '["HK", 7]' WHERE id = 2)");
    EXPECT_THROW(runTask(db->proxyGroupsDao.renameProxies(5, "Hong Kong", "HK")), DataReadError);
    // Group 1 could have been renamed on its own, yet it still has HK: one unreadable list stops
    // the rename for the whole profile.
    EXPECT_EQ(rows("SELECT proxies FROM proxy_groups ORDER BY id"),
              (Rows{R"(["HK"])", R"(["HK", 7])"}));
}

}  // namespace
