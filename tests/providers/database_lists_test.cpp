// The database-backed lists on a real file: moves, group names, the profile operations, when a
// list tells its listeners, and what a rejected write leaves behind.
#include "providers/database_lists.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../database/store_fixture.h"
#include "log_capture.h"
#include "providers/services.h"
#include "providers_test_support.h"
#include "wait_until.h"

namespace ostrune::test {
namespace {

// The three overloads let Seen treat a provider whose state is a plain list and one whose state is
// an AsyncValue alike. A state that carries no list, such as the first loading one, reads as an
// empty list here, so a test that must tell loading from empty has to look at value() instead.
template <class T>
QList<T> listOf(const rx::AsyncValue<QList<T>>& value) {
    return value.valueOr({});
}
template <class T>
QList<T> listOf(const QList<T>& value) {
    return value;
}
// Serves states that are not lists, such as a row count, where a missing value reads as a default
// T, 0 for a number. For an AsyncValue of a QList the first overload is more specialised and wins,
// so the call stays unambiguous.
template <class T>
T listOf(const rx::AsyncValue<T>& value) {
    return value.valueOr({});
}

// Keeps a list alive and records every list its listeners were told of.
template <class P>
class Seen {
public:
    using Value = typename P::Value;
    using List = decltype(listOf(std::declval<Value>()));

    // The callback captures this, so a Seen must stay at its address for as long as it is
    // subscribed. Tests keep it as a local or behind a unique_ptr.
    Seen(rx::Container& container, const P& provider)
        : _subscription(
              container.listen(provider, [this](const Value& v) { told.append(listOf(v)); })) {}

    // Reads the provider's state at this moment, whether or not listeners were told of it; told
    // holds only what was announced. Comparing the two is how the tests separate a changed list
    // from a notification.
    List now() const { return listOf(_subscription.read()); }
    Value value() const { return _subscription.read(); }
    // Pumps events until the current list passes done.
    bool waitFor(const std::function<bool(const List&)>& done) const {
        return waitUntil([&] { return done(now()); });
    }

    // Must be declared before _subscription: members are built in this order and destroyed in
    // reverse, so the callback has a list to append to from the first notification until the
    // subscription has ended. Tests clear it to judge only what is told after a given point.
    QList<List> told;

private:
    rx::Subscription<Value> _subscription;
};

QStringList namesOf(const QList<ProxyGroup>& groups) {
    QStringList names;
    for (const ProxyGroup& g : groups)
        names << g.name;
    return names;
}

std::vector<qint64> idsOf(const QList<Profile>& profiles) {
    return project(profiles, [](const Profile& p) { return p.id; });
}

std::vector<qint64> idsOf(const QList<Script>& scripts) {
    return project(scripts, [](const Script& s) { return s.id; });
}

// Holds the store's worker at its place in the queue until released, so that a test decides
// which statements run before a delivery reaches a list.
class WorkerGate {
public:
    // The job blocks the worker on its own copy of the shared future, so statements queued after
    // it wait too, while those queued before it still run. The task is kept so that the destructor
    // can wait for the job to end.
    explicit WorkerGate(Database& db) {
        _held = db.connection()->run([opened = _opened](Session&) { opened.wait(); });
    }
    // The order matters: waiting for the job before opening the gate would never return. Waiting
    // at all makes sure the job has left the worker before the gate's members go away.
    ~WorkerGate() {
        release();
        runTask(std::move(*_held));
    }
    // A promise may be set only once and throws on a second set_value. The flag lets a test open
    // the gate early and the destructor call this again.
    void release() {
        if (!_released)
            _open.set_value();
        _released = true;
    }

private:
    // Declared before _opened, whose initialiser takes the future out of this promise.
    std::promise<void> _open;
    std::shared_future<void> _opened = _open.get_future().share();
    std::optional<QCoro::Task<>> _held;
    bool _released = false;
};

struct ListsTest : StoreTest {
    std::unique_ptr<rx::Container> container;

    // The store is opened first because the override hands the container the bare pointer from db.
    // Providers that read databaseProvider then work on this test's file.
    ListsTest() {
        open();
        container = std::make_unique<rx::Container>(
            std::vector<rx::Override>{databaseProvider.overrideWithValue(db.get())});
    }
    // The container refers to the inherited db without owning it, so it is torn down here, before
    // the base fixture's members are destroyed.
    ~ListsTest() override {
        container.reset();
        endOfTurn();
    }

    // Inserts and updates of table fail from now on; the triggers live on the store's own
    // connection only.
    void rejectWrites(const std::string& table) {
        // RAISE(ABORT) undoes the statement and fails it with the text "rejected", which the tests
        // look for in exceptions and in the log. Deletes still pass. The table's name is part of
        // the trigger's name, so one test can reject writes to several tables.
        for (const char* op : {"INSERT", "UPDATE"}) {
            runTask(db->customStatement("CREATE TEMP TRIGGER reject_" + table + "_" + op +
                                        " BEFORE " + op + " ON \"" + table +
                                        "\" BEGIN SELECT RAISE(ABORT, 'rejected'); END"));
        }
    }
    // Rows of table written from now on, by id.
    void logWrites(const std::string& table) {
        // Call this after the rows a test starts from are in place, or they are logged too. It can
        // be used once per test, since neither the table written nor the trigger names depend on
        // the table being watched.
        runTask(db->customStatement("CREATE TEMP TABLE written (id INTEGER)"));
        for (const char* op : {"INSERT", "UPDATE"}) {
            runTask(db->customStatement(std::string("CREATE TEMP TRIGGER log_") + op + " AFTER " +
                                        op + " ON \"" + table +
                                        "\" BEGIN INSERT INTO written VALUES (new.id); END"));
        }
    }
    // The ids come back in the order of writing, and a row written twice appears twice: written
    // has no key of its own, so each firing of a trigger adds a row and rowid keeps their
    // sequence.
    std::vector<qint64> written() {
        return project(
            runTask(db->customSelect<qint64>("SELECT id FROM written ORDER BY rowid", {}, 0,
                                             [](const RowReader& row) {
                                                 return SqlAdapter<qint64>::fromSql(row.value(0));
                                             })
                        .get()),
            [](qint64 id) { return id; });
    }

    // Waits for the writes issued so far: the store runs its statements in order.
    void drain() { runTask(db->profiles.count().getSingle()); }

    // Writes straight to the table, past any list. A list that is already listening learns of the
    // row only through a delivery.
    void putProfile(const Profile& profile) {
        runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
    }
    void putGroup(const ProxyGroup& group) {
        runTask(db->proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group)));
    }

    // Two writes through a list in quick succession, the watched query that the first one's
    // commit started running between them: its delivery, older than the second write, reaches
    // the list after it. inWindow runs once that delivery has arrived and before any later one.
    void deliveryBetween(const std::function<void()>& first, const std::function<void()>& second,
                         const std::function<void()>& inWindow) {
        // The worker's queue ends up as: first write, count, gate, watched query, second write,
        // count, gate, later query. Each count serves as a marker: once it has been answered, the
        // write queued before it is done.
        first();
        auto firstCommitted = db->profiles.count().getSingle();
        // Queued before the count is awaited. If it came after, the watched query could run ahead
        // of the gate and its delivery would no longer fall behind the second write.
        WorkerGate afterFirst(*db);
        // The commit's notice has queued the query behind the gate.
        runTask(std::move(firstCommitted));
        // The worker is still held, so this write is queued behind the watched query, while the
        // list in memory can already show it.
        second();
        auto secondCommitted = db->profiles.count().getSingle();
        // Holds back the query that the second commit starts, so the list has seen only the older
        // rows when inWindow runs.
        WorkerGate afterSecond(*db);
        afterFirst.release();
        // The query ran before the second write and its rows have been delivered.
        runTask(std::move(secondCommitted));
        // The worker is blocked by afterSecond until this function returns. inWindow may issue
        // writes and look at lists, but waiting there for a statement to finish would hang.
        inWindow();
    }
};

// ---- order ----

TEST_F(ListsTest, OrderPlacesTheMovedRuleBetweenItsNewNeighbours) {
    // The rules start with the local ids 1 to 4 in the order of their keys. The bounds are the
    // keys of the neighbours the moved rule should end up between, and an absent bound means an
    // end of the list.
    struct Case {
        const char* name;
        QList<QString> keys;
        // The target is a gap in the list as it was before the move, not the final index. Moving 0
        // to 3 puts rule 1 in front of the rule at index 3, so once it has left its old place it
        // stands at index 2, between "a2" and "a3".
        qsizetype from, to;
        std::vector<qint64> expected;  // the ids in memory and after the next delivery
        std::optional<QString> lowerBound, upperBound;
        bool refused;
    };
    // In the last case gap 2 lies between indexes 1 and 2, which both hold "a1". No key sorts
    // strictly between two equal ones, so the move has to be refused rather than shown and then
    // lost.
    const QList<Case> cases = {
        {"0 to 3 lands at 2", {"a0", "a1", "a2", "a3"}, 0, 3, {2, 3, 1, 4}, "a2", "a3", false},
        {"3 to 0 lands first", {"a0", "a1", "a2", "a3"}, 3, 0, {4, 1, 2, 3}, {}, "a0", false},
        {"equal neighbour keys", {"a0", "a1", "a1", "a3"}, 0, 2, {1, 2, 3, 4}, {}, {}, true},
    };
    qint64 profileId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a profile of its own, so the rules of earlier cases stay out of its list.
        ++profileId;
        // Rule ids are the profile's id times ten plus the local id: 11 to 14 in the first case,
        // 21 to 24 in the second. That keeps them distinct in the shared rules table.
        for (qint64 i = 0; i < 4; ++i) {
            runTask(db->rulesDao.putProfileCustomRule(
                profileId, makeRule(profileId * 10 + i + 1, QString("r%1").arg(i), c.keys[i])));
        }
        auto provider = profileCustomRulesProvider(profileId);
        Seen seen(*container, provider);
        ASSERT_TRUE(seen.waitFor([](const QList<Rule>& l) { return l.size() == 4; }));
        // Turns a case's local ids into stored ones, so {2, 3, 1, 4} becomes {12, 13, 11, 14} for
        // profile 1.
        auto shifted = [&](std::vector<qint64> local) {
            for (qint64& id : local)
                id += profileId * 10;
            return local;
        };
        const QList<Rule> before = seen.now();
        auto notifier = container->read(provider.notifier());
        // A refusal has to throw before anything changes. Sharing storage with the earlier copy
        // shows that the list was not even rebuilt, and the keys read back after settling show
        // that no write followed.
        if (c.refused) {
            EXPECT_THROW(notifier->order(c.from, c.to), OrderKeyError);
            EXPECT_TRUE(seen.now().isSharedWith(before));
            settle();
            EXPECT_EQ(project(get(db->rulesDao.queryProfileCustomRules(profileId)),
                              [](const Rule& r) { return *r.order; }),
                      (std::vector<QString>(c.keys.begin(), c.keys.end())));
            continue;
        }
        notifier->order(c.from, c.to);
        // Checked without pumping events: the move must be visible in memory as soon as order
        // returns.
        EXPECT_EQ(ids(seen.now()), shifted(c.expected));
        // The table's delivery keeps the move: only the moved rule has a new key.
        const qint64 moved = profileId * 10 + c.from + 1;
        ASSERT_TRUE(seen.waitFor([&](const QList<Rule>& l) {
            return std::any_of(l.begin(), l.end(), [&](const Rule& r) {
                return r.id == moved && r.order != c.keys[c.from];
            });
        }));
        const QList<Rule> after = seen.now();
        EXPECT_EQ(ids(after), shifted(c.expected));
        for (const Rule& r : after) {
            if (r.id != moved)
                continue;
            // The comparisons are strict, because a key equal to a neighbour's would leave their
            // order undecided at the next query. Moving rule 4 to the front has only an upper
            // bound: its new key must sort below "a0".
            if (c.lowerBound)
                EXPECT_GT(*r.order, *c.lowerBound);
            if (c.upperBound)
                EXPECT_LT(*r.order, *c.upperBound);
        }
    }
}

// With one rule the only valid source is 0, while the target may be 0 or 1, since a target equal
// to the size means the end. So 1 fails as a source and 2 as a target, and the list stays as it
// was.
TEST_F(ListsTest, OrderRefusesAnIndexOutsideTheList) {
    runTask(db->rulesDao.putGlobalRule(makeRule(1, "a", "a0")));
    Seen seen(*container, globalRulesProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Rule>& l) { return l.size() == 1; }));
    auto notifier = container->read(globalRulesProvider.notifier());
    EXPECT_THROW(notifier->order(1, 0), std::out_of_range);
    EXPECT_THROW(notifier->order(0, 2), std::out_of_range);
    EXPECT_EQ(ids(seen.now()), (std::vector<qint64>{1}));
}

TEST_F(ListsTest, NewRulesListFirstAndKeepTheirPlaceThroughDeliveries) {
    Seen seen(*container, globalRulesProvider);
    // Waits for the state itself to hold a value. The list is empty here, so a test on its size
    // could not tell loaded from still loading.
    ASSERT_TRUE(seen.waitFor([&](const QList<Rule>&) { return seen.value().hasValue(); }));
    auto notifier = container->read(globalRulesProvider.notifier());
    // The rules are put without a key. The first one into an empty list receives "a0"; the second
    // goes in front of it and so needs a key that sorts below "a0", which the last line checks
    // once the table has been read again.
    notifier->put(makeRule(1, "first"));
    EXPECT_EQ(seen.now().first().order, "a0");
    notifier->put(makeRule(2, "second"));
    EXPECT_EQ(ids(seen.now()), (std::vector<qint64>{2, 1}));
    ASSERT_TRUE(seen.waitFor([](const QList<Rule>& l) { return l.size() == 2 && l[0].order; }));
    settle();
    EXPECT_EQ(ids(seen.now()), (std::vector<qint64>{2, 1}));
    EXPECT_LT(*seen.now()[0].order, "a0");
}

// ---- proxy groups ----

struct GroupsTest : ListsTest {
    // Some of the queries below spell this id out as 7, so the two have to change together.
    static constexpr qint64 profile = 7;
    rx::StreamNotifierProvider<ProxyGroups> provider = proxyGroupsProvider(profile);
    // Created in SetUp, once the starting rows are stored. As a member of the derived fixture it
    // is destroyed before ListsTest's destructor resets the container it listens to.
    std::unique_ptr<Seen<rx::StreamNotifierProvider<ProxyGroups>>> seen;

    void SetUp() override {
        putProfile(makeProfile(profile, "p"));
        putGroup(makeGroup(1, "A", profile, QList<QString>{"x"}, "a0"));
        // B's members are chosen for the rename tests: "A" has to follow the rename, "x" is
        // unrelated, and "AA" contains the old name and would be damaged by a plain text
        // replacement.
        putGroup(makeGroup(2, "B", profile, QList<QString>{"A", "x", "AA"}, "a1"));
        // Another profile's group of the same name is not this list's.
        putGroup(makeGroup(3, "A", profile + 1, QList<QString>{"A"}, "a0"));
        Rule toA = makeRule(10, "a.com", "a0", "A");
        runTask(db->rulesDao.putProfileCustomRule(profile, toA));
        seen =
            std::make_unique<Seen<rx::StreamNotifierProvider<ProxyGroups>>>(*container, provider);
        ASSERT_TRUE(seen->waitFor([](const QList<ProxyGroup>& l) { return l.size() == 2; }));
    }
    std::shared_ptr<ProxyGroups> groups() { return container->read(provider.notifier()); }
};

// Names are unique within one profile, and a put that breaks this returns false with neither the
// list nor the table changed. Group 3 shares the name "A" without conflict because it belongs to
// the next profile.
TEST_F(GroupsTest, PutRefusesASecondGroupOfOneName) {
    struct Case {
        const char* name;
        ProxyGroup group;
    };
    const QList<Case> cases = {
        {"a new group named like another", makeGroup(4, "B", profile)},
        {"a rename onto another group's name", makeGroup(1, "B", profile, QList<QString>{"x"})},
    };
    // Shared storage shows that the refused put left the very same list in place. The rows are
    // read only after draining, so a write issued by mistake would have reached the table by then.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ProxyGroup> before = seen->now();
        EXPECT_FALSE(groups()->put(c.group));
        EXPECT_TRUE(seen->now().isSharedWith(before));
    }
    drain();
    EXPECT_EQ(rows(R"(SELECT id || name FROM proxy_groups ORDER BY id)"), (Rows{"1A", "2B", "3A"}));
    EXPECT_EQ(rows(R"(SELECT rule_target FROM rules)"), (Rows{"A"}));
}

TEST_F(GroupsTest, AGroupListDeliveredBeforeALaterWriteStillRefusesItsName) {
    // The delivery in the window was queried after C was written but before D, so its rows are A,
    // B and C. Taken as it is, it would hide D and free its name for another group.
    deliveryBetween([&] { EXPECT_TRUE(groups()->put(makeGroup(4, "C", profile))); },
                    [&] {
                        EXPECT_TRUE(groups()->put(makeGroup(5, "D", profile)));
                        // From here on D has been accepted, so each list told later must contain
                        // it. Those told earlier are dropped because they rightly lack it.
                        seen->told.clear();
                    },
                    [&] {
                        EXPECT_EQ(namesOf(seen->now()), QStringList({"A", "B", "C", "D"}));
                        // The name is checked against the list in memory, which still has to know
                        // D although the table's latest delivery did not. Group 6 is therefore
                        // missing from the rows read at the end.
                        EXPECT_FALSE(groups()->put(makeGroup(6, "D", profile)));
                    });
    ASSERT_TRUE(seen->waitFor([](const QList<ProxyGroup>& l) { return l.size() == 4; }));
    settle();
    for (const QList<ProxyGroup>& told : seen->told)
        EXPECT_TRUE(namesOf(told).contains("D")) << "a list without the second group was shown";
    drain();
    EXPECT_EQ(rows(R"(SELECT id || name FROM proxy_groups WHERE profile_id = 7 ORDER BY id)"),
              (Rows{"1A", "2B", "4C", "5D"}));
}

// The new name contains quotation marks, which must survive the JSON text in which member lists
// are stored. The rule targeting "A" and B's member "A" have to follow the group, or they would
// point at a name that no longer exists.
TEST_F(GroupsTest, ARenameReachesTheCustomRulesAndMemberListsWhole) {
    const QString renamed = QStringLiteral(R"(Say "hi")");
    EXPECT_TRUE(groups()->put(makeGroup(1, renamed, profile, QList<QString>{"x"}, "a0")));
    EXPECT_EQ(namesOf(seen->now()), (QStringList{renamed, "B"}));
    // B's member list is waited for because only the group's own name is checked to change at
    // once. The new name then takes the old one's position, and "AA" stays untouched.
    ASSERT_TRUE(seen->waitFor([&](const QList<ProxyGroup>& l) {
        return l.size() == 2 && l[1].proxies && l[1].proxies->contains(renamed);
    }));
    EXPECT_EQ(seen->now()[1].proxies, (QList<QString>{renamed, "x", "AA"}));
    drain();
    EXPECT_EQ(rows(R"(SELECT rule_target FROM rules)"), (Rows{renamed.toStdString()}));
    // The other profile's group and its member keep the old name.
    EXPECT_EQ(rows(R"(SELECT name || proxies FROM proxy_groups WHERE id = 3)"),
              (Rows{R"(A["A"])"}));
}

TEST_F(GroupsTest, ANewGroupIsKeyedAfterTheOthersSoALaterMoveHolds) {
    // Both groups are put without a key and appear at the end in the order they were put.
    EXPECT_TRUE(groups()->put(makeGroup(4, "C", profile)));
    EXPECT_TRUE(groups()->put(makeGroup(5, "D", profile)));
    EXPECT_EQ(namesOf(seen->now()), (QStringList{"A", "B", "C", "D"}));
    // A to the end: between D and nothing. Were D keyless, A would get "a0" again and jump
    // back to the front with the next delivery.
    groups()->order(0, 4);
    EXPECT_EQ(namesOf(seen->now()), (QStringList{"B", "C", "D", "A"}));
    // A started with "a0", so a different key on it, together with the last place, shows that the
    // move brought a key of its own.
    ASSERT_TRUE(seen->waitFor([](const QList<ProxyGroup>& l) {
        return l.size() == 4 && l.last().name == "A" && l.last().order != "a0";
    }));
    settle();
    EXPECT_EQ(namesOf(seen->now()), (QStringList{"B", "C", "D", "A"}));
}

// If one group has no key, a new one gets none either. In SQL, quote() turns a NULL into the text
// NULL, which sets a missing key apart from an empty one.
TEST_F(GroupsTest, ANewGroupAmongKeylessOnesStaysKeyless) {
    putGroup(makeGroup(6, "Keyless", profile));
    ASSERT_TRUE(seen->waitFor([](const QList<ProxyGroup>& l) { return l.size() == 3; }));
    EXPECT_TRUE(groups()->put(makeGroup(4, "C", profile)));
    EXPECT_EQ(seen->now().last().order, std::nullopt);
    drain();
    EXPECT_EQ(rows(R"(SELECT quote("order") FROM proxy_groups WHERE id = 4)"), Rows{"NULL"});
}

// ---- profiles ----

// ---- proxy groups, awaited ----

using ProxyGroupsCheckedTest = GroupsTest;

// The fixture is GroupsTest under another name, which gives the awaited operations a suite of
// their own. putChecked changes the list before its task is awaited, and the task then reports
// whether the name was accepted.
TEST_F(ProxyGroupsCheckedTest, ARenameEndsWithTheRulesMembersAndRowWritten) {
    const QString renamed = QStringLiteral(R"(Say "hi")");
    auto put = groups()->putChecked(makeGroup(1, renamed, profile, QList<QString>{"x"}, "a0"));
    EXPECT_EQ(namesOf(seen->now()), (QStringList{renamed, "B"}));
    EXPECT_TRUE(runTask(std::move(put)));
    // Read without draining: the awaited task ends after every write.
    EXPECT_EQ(rows(R"(SELECT rule_target FROM rules)"), (Rows{renamed.toStdString()}));
    // The name column holds the quotation marks as they are, while B's member list holds them
    // escaped as JSON.
    EXPECT_EQ(rows(R"(SELECT name || proxies FROM proxy_groups WHERE profile_id = 7 ORDER BY id)"),
              (Rows{R"(Say "hi"["x"])", R"(B["Say \"hi\"","x","AA"])"}));
    EXPECT_EQ(rows(R"(SELECT name || proxies FROM proxy_groups WHERE id = 3)"),
              (Rows{R"(A["A"])"}));
}

// The two failures differ: a name already in use ends the task with false, whereas a row the store
// rejects makes the task throw. In the second case C is shown first and taken out again.
TEST_F(ProxyGroupsCheckedTest, ARefusedNameWritesNothingAndAFailedRowRestoresTheList) {
    EXPECT_FALSE(runTask(groups()->putChecked(makeGroup(4, "B", profile))));
    EXPECT_EQ(namesOf(seen->now()), (QStringList{"A", "B"}));

    rejectWrites("proxy_groups");
    auto put = groups()->putChecked(makeGroup(4, "C", profile));
    EXPECT_EQ(namesOf(seen->now()), (QStringList{"A", "B", "C"}));
    try {
        runTask(std::move(put));
        ADD_FAILURE() << "the rejected row did not fail the put";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("rejected")) << e.what();
    }
    // No waiting here: by the time the failed task has thrown, the list must already be back to
    // what it was.
    EXPECT_EQ(namesOf(seen->now()), (QStringList{"A", "B"}));
    EXPECT_EQ(rows(R"(SELECT id || name FROM proxy_groups WHERE profile_id = 7 ORDER BY id)"),
              (Rows{"1A", "2B"}));
}

TEST_F(ProxyGroupsCheckedTest, DeleteTakesOnlyTheGroupWithTheId) {
    // Two groups of one name, as a merging restore can leave them.
    putGroup(makeGroup(4, "A", profile, QList<QString>{"y"}, "a2"));
    ASSERT_TRUE(seen->waitFor([](const QList<ProxyGroup>& l) { return l.size() == 3; }));
    // Deletion goes by id, not by name. Group 1 leaves while group 4, also named "A", stays behind
    // B because its key "a2" sorts after "a1".
    auto del = groups()->delChecked(1);
    EXPECT_EQ(namesOf(seen->now()), (QStringList{"B", "A"}));
    runTask(std::move(del));
    EXPECT_EQ(rows(R"(SELECT id || name FROM proxy_groups ORDER BY id)"), (Rows{"2B", "3A", "4A"}));
}

// The new profile is put without an order. In memory it goes to the front, and the table's query
// then places it last, after the profiles with the orders 0 and 1.
TEST_F(ListsTest, APutProfileShowsFirstThenAtItsQueryPlace) {
    putProfile(makeProfile(1, "one", 0));
    putProfile(makeProfile(2, "two", 1));
    Seen seen(*container, profilesProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l.size() == 2; }));
    seen.told.clear();
    // The label is taken: it is stored made unique.
    container->read(profilesProvider.notifier())->put(makeProfile(3, "one"));
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{3, 1, 2}));
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l.last().id == 3; }));
    // Exactly two notifications: one for the list changed in memory and one for the table's
    // delivery with the new place.
    EXPECT_EQ(seen.told.size(), 2);
    EXPECT_EQ(seen.now().last().label, "one(1)");
    drain();
    EXPECT_EQ(rows(R"(SELECT label FROM profiles WHERE id = 3)"), (Rows{"one(1)"}));
}

// Both changes concern profile 1. The put comes after putChecked was called but before its task is
// awaited, so the checked change is no longer the latest: its task ends with false and the other
// url stays.
TEST_F(ListsTest, PutCheckedLosesToAnotherChangeOfTheSameProfile) {
    putProfile(makeProfile(1, "one", 0));
    Seen seen(*container, profilesProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l.size() == 1; }));
    auto profiles = container->read(profilesProvider.notifier());
    Profile checked = makeProfile(1, "one", 0);
    checked.url = QStringLiteral("https://checked.example");
    Profile other = checked;
    other.url = QStringLiteral("https://other.example");

    auto task = profiles->putChecked(checked);
    profiles->put(other);
    EXPECT_FALSE(runTask(std::move(task)));
    EXPECT_EQ(seen.now().first().url, other.url);

    // Alone it is taken.
    EXPECT_TRUE(runTask(profiles->putChecked(checked)));
    EXPECT_EQ(seen.now().first().url, checked.url);
    drain();
    EXPECT_EQ(rows(R"(SELECT url FROM profiles)"), (Rows{"https://checked.example"}));
}

// The stored orders equal the list positions 0 to 3. Swapping the middle two changes the places of
// profiles 3 and 2 only, so profiles 1 and 4 must not be written.
TEST_F(ListsTest, ReorderWritesOnlyTheProfilesThatMoved) {
    for (qint64 i = 0; i < 4; ++i)
        putProfile(makeProfile(i + 1, QString::number(i), i));
    Seen seen(*container, profilesProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l.size() == 4; }));
    logWrites("profiles");
    const QList<Profile> list = seen.now();
    auto profiles = container->read(profilesProvider.notifier());
    profiles->reorder({list[0], list[2], list[1], list[3]});
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{1, 3, 2, 4}));
    // A change written before the table's delivery keeps the new place.
    profiles->updateProfile(3, [](Profile p) {
        p.label = QStringLiteral("moved");
        return p;
    });
    drain();
    // The reorder writes 3 and then 2, and the label change writes 3 once more. That last write
    // must carry the new order 1: with the old value 2, profile 3 would fall back level with
    // profile 2.
    EXPECT_EQ(written(), (std::vector<qint64>{3, 2, 3}));
    EXPECT_EQ(rows(R"(SELECT id || ':' || "order" FROM profiles ORDER BY id)"),
              (Rows{"1:0", "2:2", "3:1", "4:3"}));

    // Already in place: nothing written.
    profiles->reorder(seen.now());
    drain();
    EXPECT_EQ(written(), (std::vector<qint64>{3, 2, 3}));
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{1, 3, 2, 4}));
}

TEST_F(ListsTest, SetAndReorderAndUpdateProfileWriteWhatTheListShows) {
    for (qint64 i = 0; i < 3; ++i)
        putProfile(makeProfile(i + 1, QString::number(i), i));
    Seen seen(*container, profilesProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l.size() == 3; }));
    auto profiles = container->read(profilesProvider.notifier());
    const QList<Profile> list = seen.now();
    // The list passed in replaces the whole set: profile 2 is left out, so its row is deleted, and
    // the others are numbered by position, 3 getting order 0 and 1 getting order 1.
    profiles->setAndReorder({list[2], list[0]});
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{3, 1}));
    profiles->updateProfile(1, [](Profile p) {
        p.label = QStringLiteral("renamed");
        return p;
    });
    // No profile has this id, so nothing changes and no row is created, as the two rows read below
    // show.
    profiles->updateProfile(42, [](const Profile& p) { return p; });
    EXPECT_EQ(seen.now()[1].label, "renamed");
    drain();
    EXPECT_EQ(rows(R"(SELECT id || ':' || "order" || ':' || label FROM profiles ORDER BY id)"),
              (Rows{"1:1:renamed", "3:0:2"}));
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l[0].order == 0; }));
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{3, 1}));
}

// A put with a known id replaces the script where it stands, while a new id goes to the end; hence
// {1, 2} although script 1 was put last. isExits compares labels with regard to case.
TEST_F(ListsTest, ScriptsReplaceInPlaceAndDeleteOnlyWhatTheyHave) {
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(1, "Main"))));
    Seen seen(*container, scriptsProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Script>& l) { return l.size() == 1; }));
    auto scripts = container->read(scriptsProvider.notifier());
    scripts->put(makeScript(2, "Other"));
    scripts->put(makeScript(1, "Renamed"));
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{1, 2}));
    EXPECT_TRUE(scripts->isExits("Renamed"));
    EXPECT_FALSE(scripts->isExits("renamed"));
    const QList<Script> before = seen.now();
    // An unknown id leaves the list's storage as it was, so nothing is rebuilt.
    scripts->del(99);
    EXPECT_TRUE(seen.now().isSharedWith(before));
    scripts->del(2);
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{1}));
    drain();
    EXPECT_EQ(rows("SELECT id || label FROM scripts"), Rows{"1Renamed"});
}

// Each profile gets three links, one added, one custom and one disabled rule, plus one group. For
// profile 2 the linked rules are 20, 21 and 100. Taking the links of profile 2 beforehand makes it
// possible to show that they survive unchanged.
TEST_F(ListsTest, DeletingAProfileTakesItsLinksAndGroupsAlong) {
    runTask(db->rulesDao.putGlobalRule(makeRule(100, "global.com", "a0")));
    for (qint64 id : {1, 2}) {
        putProfile(makeProfile(id, QString::number(id), id));
        runTask(db->rulesDao.putProfileAddedRule(id, makeRule(id * 10, "added.com", "a0")));
        runTask(db->rulesDao.putProfileCustomRule(id, makeRule(id * 10 + 1, "custom.com", "a0")));
        runTask(db->rulesDao.putDisabledLink(id, 100));
        putGroup(makeGroup(id * 10, "G", id, QList<QString>{"DIRECT"}, "a0"));
    }
    Seen seen(*container, profilesProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l.size() == 2; }));
    const Rows linksOfTwo = rows(R"(SELECT rule_id || scene FROM profile_rule_mapping
                                    WHERE profile_id = 2 ORDER BY rule_id)");
    ASSERT_EQ(linksOfTwo.size(), 3u);

    container->read(profilesProvider.notifier())->del(1);
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{2}));
    drain();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM profile_rule_mapping WHERE profile_id = 1"), Rows{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM proxy_groups WHERE profile_id = 1"), Rows{"0"});
    EXPECT_EQ(rows(R"(SELECT rule_id || scene FROM profile_rule_mapping
                      WHERE profile_id = 2 ORDER BY rule_id)"),
              linksOfTwo);
    EXPECT_EQ(rows("SELECT id FROM proxy_groups"), Rows{"20"});
    // The global rule's own link has no profile and must outlive the profile that had disabled it.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM profile_rule_mapping WHERE profile_id IS NULL"),
              Rows{"1"});
}

// ---- deliveries older than a write ----

TEST_F(ListsTest, AProfileListDeliveredBeforeALaterWriteNeitherHidesNorLosesIt) {
    putProfile(makeProfile(1, "one", 0));
    Seen seen(*container, profilesProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l.size() == 1; }));
    auto profiles = container->read(profilesProvider.notifier());
    const auto hasB = [](const QList<Profile>& l) {
        return std::any_of(l.begin(), l.end(), [](const Profile& p) { return p.id == 3; });
    };
    // The delivery in the window holds profiles 1 and 2 but not 3, which is written after its
    // query. The list has to keep showing 3, and later writes have to build on it.
    deliveryBetween([&] { profiles->put(makeProfile(2, "a")); },
                    [&] {
                        profiles->put(makeProfile(3, "b"));
                        seen.told.clear();
                    },
                    [&] {
                        EXPECT_TRUE(hasB(seen.now()));
                        // Writes that start from the list as it is now.
                        profiles->updateProfile(3, [](const Profile& p) {
                            Profile changed = p;
                            changed.url = QStringLiteral("https://changed.example");
                            return changed;
                        });
                        // The label "b" must still count as taken by profile 3, which is why
                        // profile 4 ends up stored as "b(1)".
                        profiles->put(makeProfile(4, "b"));
                    });
    ASSERT_TRUE(seen.waitFor([](const QList<Profile>& l) { return l.size() == 4; }));
    settle();
    for (const QList<Profile>& told : seen.told)
        EXPECT_TRUE(hasB(told)) << "a list without the second profile was shown";
    drain();
    EXPECT_EQ(rows(R"(SELECT id || ' ' || label || ' ' || url FROM profiles ORDER BY id)"),
              (Rows{"1 one https://example.com/1", "2 a https://example.com/2",
                    "3 b https://changed.example", "4 b(1) https://example.com/4"}));
}

// ---- when a list tells ----

template <class N>
void expectNotificationRule(const N& notifier) {
    using V = typename N::State;
    using L = typename V::Data;
    // Default-made elements are enough, since only equality matters, and they let one function
    // serve lists of rules, groups, scripts and plain ids.
    L list;
    list.append(typename L::value_type{});
    // Built from iterators, so it is equal to list without sharing its storage. The rule must
    // therefore compare contents and not just recognise the same object.
    const L equalCopy(list.begin(), list.end());
    L other = list;
    other.append(typename L::value_type{});
    const auto error = std::make_exception_ptr(std::runtime_error("query failed"));
    struct Case {
        const char* name;
        V previous, next;
        bool tells;
    };
    // What counts is the list a state carries, not whether it is loading, data or an error. A
    // failure that keeps its list stays silent, while going from no list to an empty one is told,
    // because listeners then learn that the table is empty.
    const QList<Case> cases = {
        {"the same list again", V::data(list), V::data(list), false},
        {"an equal list re-delivered", V::data(list), V::data(equalCopy), false},
        {"loading, then equal data", V::loading().withPrevious(V::data(list)), V::data(equalCopy),
         false},
        {"loading, then a failure without a list", V::loading(), V::error(error), false},
        {"a failure keeping the list", V::data(list), V::error(error).withPrevious(V::data(list)),
         false},
        {"the first delivery, empty", V::loading(), V::data(L()), true},
        {"a different list", V::data(list), V::data(other), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notifier.updateShouldNotify(c.previous, c.next), c.tells);
    }
}

// The notifiers are made directly, without a container or a store, because the decision depends
// only on the two states passed in.
TEST(DatabaseListRuleTest, EachListTellsOnlyWhenItsCarriedListChanges) {
    expectNotificationRule(Scripts());
    expectNotificationRule(GlobalRules());
    expectNotificationRule(ProfileAddedRules(1));
    expectNotificationRule(ProfileCustomRules(1));
    expectNotificationRule(ProfileDisabledRuleIds(1));
    expectNotificationRule(ProxyGroups(1));

    // The state of Profiles is a plain list with no loading or error form, so it is checked apart
    // from the others, with an equal copy, an emptied list and a changed label.
    const Profiles profiles;
    const QList<Profile> list{makeProfile(1, "a")};
    EXPECT_FALSE(profiles.updateShouldNotify(list, QList<Profile>(list.begin(), list.end())));
    EXPECT_TRUE(profiles.updateShouldNotify(list, {}));
    EXPECT_TRUE(profiles.updateShouldNotify(list, {makeProfile(1, "b")}));
}

TEST_F(ListsTest, ATableDeliveryTellsOnlyWhatChanged) {
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(1, "s"))));
    Told scripts(*container, scriptsProvider);
    Told emptyRules(*container, globalRulesProvider);
    Seen seen(*container, scriptsProvider);
    // Both lists are told once at the start, the rules list with an empty list, because its first
    // delivery ends the loading state.
    ASSERT_TRUE(waitUntil([&] { return scripts.count() == 1 && emptyRules.count() == 1; }));
    // The same row written again: the table is delivered again, unchanged.
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(1, "s"))));
    settle();
    EXPECT_EQ(scripts.count(), 1);
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(2, "t"))));
    ASSERT_TRUE(waitUntil([&] { return scripts.count() == 2; }));
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{1, 2}));
}

// ---- rollback ----

TEST_F(ListsTest, ARejectedWriteShowsTheNewListThenTheOld) {
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(1, "s"))));
    Seen seen(*container, scriptsProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Script>& l) { return l.size() == 1; }));
    // Dropped so that the two entries expected below can only come from the rejected write: the
    // list with script 2 and then the list without it.
    seen.told.clear();
    rejectWrites("scripts");
    // Capturing starts before the put, since put hands no task to the caller and the log is where
    // the failure shows up.
    LogCapture log;
    container->read(scriptsProvider.notifier())->put(makeScript(2, "t"));
    ASSERT_TRUE(seen.waitFor([](const QList<Script>& l) { return l.size() == 1; }));
    settle();
    ASSERT_EQ(seen.told.size(), 2);
    EXPECT_EQ(idsOf(seen.told[0]), (std::vector<qint64>{1, 2}));
    EXPECT_EQ(idsOf(seen.told[1]), (std::vector<qint64>{1}));
    // Not told to the caller, but not lost either.
    EXPECT_TRUE(log.at(LogLevel::warning).join("\n").contains("rejected"));
}

TEST_F(ListsTest, TwoRejectedWritesInARowEndAtTheTable) {
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(1, "s"))));
    putProfile(makeProfile(1, "one", 0));
    Seen scripts(*container, scriptsProvider);
    Seen profiles(*container, profilesProvider);
    ASSERT_TRUE(scripts.waitFor([](const QList<Script>& l) { return l.size() == 1; }));
    ASSERT_TRUE(profiles.waitFor([](const QList<Profile>& l) { return l.size() == 1; }));
    rejectWrites("scripts");
    rejectWrites("profiles");
    // Each rollback puts back the list taken before its own write: the second one's holds the
    // first write's script, which the table never had.
    auto s = container->read(scriptsProvider.notifier());
    s->put(makeScript(2, "t"));
    s->put(makeScript(3, "u"));
    auto p = container->read(profilesProvider.notifier());
    p->put(makeProfile(2, "two"));
    p->put(makeProfile(3, "three"));
    EXPECT_EQ(scripts.now().size(), 3);
    EXPECT_EQ(profiles.now().size(), 3);
    ASSERT_TRUE(scripts.waitFor([](const QList<Script>& l) { return l.size() == 1; }));
    ASSERT_TRUE(profiles.waitFor([](const QList<Profile>& l) { return l.size() == 1; }));
    // A size of one can already be reached by the first rollback, before the second puts back a
    // list with the first write's entry. Settling lets both run, so the last checks see the state
    // the lists come to rest in.
    settle();
    EXPECT_EQ(idsOf(scripts.now()), (std::vector<qint64>{1}));
    EXPECT_EQ(idsOf(profiles.now()), (std::vector<qint64>{1}));
}

// ---- checked writes ----

using CheckedWritesTest = ListsTest;

TEST_F(CheckedWritesTest, AScriptPutAndDeleteShowAtOnceAndEndWithTheirRow) {
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(1, "s"))));
    Seen seen(*container, scriptsProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Script>& l) { return l.size() == 1; }));
    auto scripts = container->read(scriptsProvider.notifier());

    // The list shows the new script before the task is awaited; awaiting it only adds the
    // certainty that the row is stored.
    auto put = scripts->putChecked(makeScript(2, "t"));
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{1, 2}));
    runTask(std::move(put));
    // Read without draining: the awaited task ends after the row is written.
    EXPECT_EQ(rows("SELECT label FROM scripts ORDER BY id"), (Rows{"s", "t"}));

    auto del = scripts->delChecked(1);
    EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{2}));
    runTask(std::move(del));
    EXPECT_EQ(rows("SELECT label FROM scripts ORDER BY id"), (Rows{"t"}));
}

TEST_F(CheckedWritesTest, AFailedWriteRestoresTheListAndFails) {
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(1, "s"))));
    Seen seen(*container, scriptsProvider);
    ASSERT_TRUE(seen.waitFor([](const QList<Script>& l) { return l.size() == 1; }));
    auto scripts = container->read(scriptsProvider.notifier());
    rejectWrites("scripts");
    // rejectWrites covers inserts and updates only, so the failing delete needs a trigger of its
    // own.
    runTask(
        db->customStatement("CREATE TEMP TRIGGER reject_scripts_DELETE BEFORE DELETE ON "
                            "\"scripts\" BEGIN SELECT RAISE(ABORT, 'rejected'); END"));
    seen.told.clear();

    struct Case {
        const char* what;
        // Kept as a function so that each write starts inside the loop. Tasks made while the table
        // is built would both change the list before the first check.
        std::function<QCoro::Task<>()> write;
        // The ids shown between the call and the failure. Deleting the only script shows an empty
        // list for that time.
        std::vector<qint64> shownFirst;
    };
    const Case cases[] = {
        {"put", [&] { return scripts->putChecked(makeScript(2, "t")); }, {1, 2}},
        {"del", [&] { return scripts->delChecked(1); }, {}},
    };
    for (const Case& c : cases) {
        seen.told.clear();
        auto task = c.write();
        EXPECT_EQ(idsOf(seen.now()), c.shownFirst) << c.what;
        try {
            // The failure must reach the caller as an exception carrying the store's message. If
            // the task ends normally, the test is marked as failed and still goes on to check the
            // list.
            runTask(std::move(task));
            ADD_FAILURE() << c.what << " did not fail";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("rejected")) << e.what();
        }
        // Restored at once, then read again from the table, which holds the first script.
        EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{1})) << c.what;
        ASSERT_TRUE(seen.waitFor([](const QList<Script>& l) { return l.size() == 1; }));
        settle();
        EXPECT_EQ(idsOf(seen.now()), (std::vector<qint64>{1})) << c.what;
        EXPECT_EQ(rows("SELECT label FROM scripts"), (Rows{"s"})) << c.what;
    }
}

// ---- the rest of the lists ----

TEST_F(ListsTest, DisabledIdsScriptsAndCountsFollowTheirTables) {
    runTask(db->rulesDao.putGlobalRule(makeRule(1, "a", "a0")));
    runTask(db->rulesDao.putGlobalRule(makeRule(2, "b", "a1")));
    Seen disabled(*container, profileDisabledRuleIdsProvider(5));
    Seen count(*container, customRulesCountProvider(5));
    Seen groups(*container, proxyGroupsCountProvider(5));
    ASSERT_TRUE(waitUntil([&] { return disabled.value().hasValue() && count.value().hasValue(); }));
    auto notifier = container->read(profileDisabledRuleIdsProvider(5).notifier());
    // New ids go to the front and a repeated one is ignored: 1 gives {1}, then 2 gives {2, 1}, and
    // 2 again changes nothing. After 1 is deleted a single disabled link remains in the table.
    notifier->put(1);
    notifier->put(2);
    notifier->put(2);
    EXPECT_EQ(disabled.now(), (QList<qint64>{2, 1}));
    notifier->del(1);
    EXPECT_EQ(disabled.now(), (QList<qint64>{2}));
    drain();
    EXPECT_EQ(rows("SELECT rule_id FROM profile_rule_mapping WHERE scene = 'disabled'"), Rows{"2"});

    // Disabled links share the mapping table with custom rules but must not be counted as such, so
    // the count is still 0 here.
    EXPECT_EQ(count.value().value(), 0);
    container->read(profileCustomRulesProvider(5).notifier())->put(makeRule(3, "c"));
    putGroup(makeGroup(1, "G", 5));
    // One row goes in through a list and the other straight into its table; both counts have to
    // follow.
    ASSERT_TRUE(
        waitUntil([&] { return count.value().valueOr(0) == 1 && groups.value().valueOr(0) == 1; }));

    // A script by id waits for the list; an unknown id gives none.
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(9, "nine"))));
    EXPECT_EQ(runTask(container->read(scriptProvider(9).future())), makeScript(9, "nine"));
    EXPECT_EQ(runTask(container->read(scriptProvider(8).future())), std::nullopt);
    // Having no id at all is a valid request and gives no script, like an unknown id.
    EXPECT_EQ(runTask(container->read(scriptProvider(std::nullopt).future())), std::nullopt);
}

}  // namespace
}  // namespace ostrune::test
