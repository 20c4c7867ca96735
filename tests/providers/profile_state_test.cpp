// Derived state of profiles: the current profile and its selections, the parameters of a hot
// update, and the inputs of an apply read from a real database file.
#include "providers/profile_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "../database/store_fixture.h"
#include "providers/database_lists.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "providers_test_support.h"
#include "wait_until.h"

namespace ostrune::test {
namespace {

// Qt containers share their data when copied, so detach() is what gives the copy its own storage.
// The result equals m but lives at another address, which a comparison by identity would take for
// a change and a comparison by value would not.
template <class M>
M separateCopy(const M& m) {
    M copy = m;
    copy.detach();
    return copy;
}

// The overwrite type is custom because the provider answers standard when there is no current
// profile; with standard here, a lookup that missed the profile would look the same as one that
// found it.
Profile selecting(qint64 id, const QString& proxy) {
    Profile p = makeProfile(id, QStringLiteral("p%1").arg(id));
    p.selectedMap = {{"G", proxy}};
    p.unfoldSet = {"G"};
    p.overwriteType = OverwriteType::custom;
    return p;
}

// Each row sends two profile lists through the stream and counts what the second one announces to
// four listeners. The current id stays 1 throughout, so a row can only lose its current profile by
// leaving it out of the lists.
TEST(CurrentProfileTest, FollowsTheCurrentProfileAndOnlyIt) {
    const Profile one = selecting(1, "a");
    const Profile two = selecting(2, "b");
    // The new label makes the profile unequal to the old one, while the map and set are rebuilt
    // with the same contents. Providers derived from them stay silent only if they compare
    // contents.
    auto relabelled = [](Profile p) {
        p.label += QStringLiteral("!");
        p.selectedMap = separateCopy(p.selectedMap);
        p.unfoldSet = separateCopy(p.unfoldSet);
        return p;
    };
    // Only the selected map differs from one, G going from "a" to "c", so the unfold set and the
    // overwrite type must not announce anything.
    Profile oneReselected = one;
    oneReselected.selectedMap = {{"G", "c"}};

    struct Counts {
        int current, selected, unfold, type;
        bool operator==(const Counts&) const = default;
    };
    struct Case {
        const char* name;
        QList<Profile> first, second;
        std::optional<Profile> current;
        // Announcements caused by the second list alone, in the order current, selected, unfold,
        // type.
        Counts told;
    };
    const QList<Case> cases = {
        {"no profiles", {}, {}, std::nullopt, {0, 0, 0, 0}},
        {"the id is missing from the list", {two}, {relabelled(two)}, std::nullopt, {0, 0, 0, 0}},
        {"another profile changed", {one, two}, {one, relabelled(two)}, one, {0, 0, 0, 0}},
        {"the current profile re-read with an equal map",
         {one},
         {relabelled(one)},
         relabelled(one),
         {1, 0, 0, 0}},
        {"its map changed", {one}, {oneReselected}, oneReselected, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rx::StreamController<QList<Profile>> table;
        // The stream lambda holds its own copy of the controller, so the adds below arrive only
        // because copies feed the same stream. Replacing the stream keeps the database out of this
        // test.
        rx::Container container({
            profilesStreamProvider.overrideWith([table](rx::Ref&) { return table.stream(); }),
            currentProfileIdProvider.overrideWithState(1),
        });
        Told current(container, currentProfileProvider);
        Told selected(container, selectedMapProvider);
        Told unfold(container, unfoldSetProvider);
        Told type(container, overwriteTypeProvider(1));
        table.add(c.first);
        // The first list may itself announce a change from no profile to one, so its counts are
        // taken as the baseline and subtracted below. They are read straight after add(), without
        // running the event loop, so delivery has to be synchronous.
        const Counts before{current.count(), selected.count(), unfold.count(), type.count()};
        table.add(c.second);
        const Counts after{current.count() - before.current, selected.count() - before.selected,
                           unfold.count() - before.unfold, type.count() - before.type};
        // When the map changes from "a" to "c", the profile and the map each announce once, giving
        // {1, 1, 0, 0}.
        EXPECT_EQ(after, c.told);

        // Values are checked besides counts because silence must not mean staleness: in the
        // re-read row the current profile has to carry the label "p1!" although its selections
        // announced nothing.
        EXPECT_EQ(container.read(currentProfileProvider), c.current);
        EXPECT_EQ(container.read(profileProvider(1)), c.current);
        EXPECT_EQ(container.read(selectedMapProvider),
                  (c.current ? c.current->selectedMap : QMap<QString, QString>()));
        EXPECT_EQ(container.read(unfoldSetProvider),
                  c.current ? c.current->unfoldSet : QSet<QString>());
        EXPECT_EQ(container.read(overwriteTypeProvider(1)),
                  c.current ? OverwriteType::custom : OverwriteType::standard);
        // A null id is a valid key and gives the same defaults as an unknown one, even while the
        // list holds profiles.
        EXPECT_EQ(container.read(overwriteTypeProvider(std::nullopt)), OverwriteType::standard);
        EXPECT_EQ(container.read(profileProvider(std::nullopt)), std::nullopt);
    }
}

// Half of the rows change a field that must not announce, the other half one that must announce
// exactly once.
TEST(UpdateParamsTest, OnlyTheTenFieldsACoreTakesAnnounce) {
    struct Case {
        const char* name;
        std::function<void(PatchClashConfig&)> change;
        int told;
    };
    const QList<Case> cases = {
        {"DNS part", [](PatchClashConfig& c) { c.dns.enable = !c.dns.enable; }, 0},
        {"hosts", [](PatchClashConfig& c) { c.hosts.insert("a.lan", "10.0.0.1"); }, 0},
        {"another port", [](PatchClashConfig& c) { c.socksPort = 1080; }, 0},
        {"mixed port", [](PatchClashConfig& c) { c.mixedPort = 7891; }, 1},
        {"TUN", [](PatchClashConfig& c) { c.tun.enable = !c.tun.enable; }, 1},
        {"mode", [](PatchClashConfig& c) { c.mode = Mode::global; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new container for each row starts from the initial configuration, so no earlier change
        // can hide or add an announcement.
        rx::Container container;
        Told told(container, updateParamsProvider);
        // Starting from the configuration the container already holds leaves the field under test
        // as the only difference.
        PatchClashConfig changed = container.read(patchClashConfigProvider);
        c.change(changed);
        container.read(patchClashConfigProvider.notifier())->set(changed);
        EXPECT_EQ(told.count(), c.told);
        // The value must match in the silent rows too. The route mode is read from the network
        // settings because the patch configuration does not supply it.
        EXPECT_EQ(container.read(updateParamsProvider),
                  updateParamsOf(changed, container.read(networkSettingProvider).routeMode));
    }
}

// ---- set-up state ----

struct SetupStateTest : StoreTest {
    Dns dns;
    std::unique_ptr<rx::Container> container;

    // open() has to run first, since the override passes the raw database pointer to the
    // container, which does not own the store.
    SetupStateTest() {
        open();
        // Flipping the default makes this value unequal to Dns(), so finding it in a state proves
        // that the override was used.
        dns.enable = !Dns().enable;
        PatchClashConfig overrides;
        overrides.dns = dns;
        container = std::make_unique<rx::Container>(std::vector<rx::Override>{
            databaseProvider.overrideWithValue(db.get()),
            patchClashConfigProvider.overrideWithState(overrides),
            overrideDnsProvider.overrideWithState(true),
        });
    }
    // The container goes first and its deferred disposals run here, while the base fixture still
    // exists. Leaving them to a later turn would let them run after the store is gone.
    ~SetupStateTest() override {
        container.reset();
        endOfTurn();
    }

    // An apply: awaits the state and lets the provider go.
    SetupState apply(std::optional<qint64> profileId) {
        // The provider's disposal waits for the event loop. Without endOfTurn(), a second apply
        // for the same id could be answered from the state still held instead of from the
        // database.
        SetupState state = runTask(container->read(setupStateProvider(profileId).future()));
        endOfTurn();
        return state;
    }
    void putProfile(const Profile& profile) {
        runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
    }
    Profile profileOf(qint64 id, OverwriteType type, std::optional<qint64> scriptId = {}) {
        Profile p = makeProfile(id, QString::number(id), id);
        p.overwriteType = type;
        p.scriptId = scriptId;
        p.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1700000000);
        return p;
    }
};

TEST_F(SetupStateTest, NoProfileReadsNothing) {
    // Every read of a closed store fails, so completing proves that none was made.
    runTask(db->close());
    const SetupState state = apply(std::nullopt);
    // Only the two DNS values differ from a default state, and both come from overridden settings,
    // not from the store.
    SetupState expected;
    expected.overrideDns = true;
    expected.dns = dns;
    EXPECT_EQ(state, expected);
}

TEST_F(SetupStateTest, EachKindReadsItsOwnRows) {
    // Both global rules are stored for all profiles; the link added per profile below disables
    // rule 2, so a standard profile sees only rule 1 of them.
    runTask(db->rulesDao.putGlobalRule(makeRule(1, "global.com", "a0")));
    runTask(db->rulesDao.putGlobalRule(makeRule(2, "disabled.com", "a1")));
    // Script 9 is the only row, so the profile pointing at 99 must complete with no script instead
    // of failing.
    runTask(db->scripts.put(ScriptsCompanionExt::toCompanion(makeScript(9, "nine"))));
    struct Case {
        const char* name;
        Profile profile;
        std::vector<qint64> added, custom;
        QStringList groups;
        std::optional<Script> script;
    };
    const QList<Case> cases = {
        {"standard: global first, then its own, disabled left out",
         profileOf(10, OverwriteType::standard),
         {1, 100},
         {},
         {},
         {}},
        {"script", profileOf(20, OverwriteType::script, 9), {}, {}, {}, makeScript(9, "nine")},
        {"script whose row is gone", profileOf(30, OverwriteType::script, 99), {}, {}, {}, {}},
        {"script without one", profileOf(40, OverwriteType::script), {}, {}, {}, {}},
        {"custom", profileOf(50, OverwriteType::custom), {}, {501}, {"G"}, {}},
    };
    for (const Case& c : cases) {
        // Rule ids derive from the profile id: profile 10 gets 100 as its added rule and 101 as
        // its custom one, profile 50 gets 500 and 501. A rule read for the wrong kind or profile
        // therefore shows up by its id.
        const qint64 id = c.profile.id;
        putProfile(c.profile);
        // Every profile has rows of every kind; only its own kind's are read.
        runTask(db->rulesDao.putDisabledLink(id, 2));
        runTask(db->rulesDao.putProfileAddedRule(id, makeRule(id * 10, "added.com", "a0")));
        runTask(db->rulesDao.putProfileCustomRule(id, makeRule(id * 10 + 1, "custom.com", "a0")));
        runTask(db->proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(
            makeGroup(id, "G", id, QList<QString>{"DIRECT"}))));
    }
    // The listener keeps the list provider alive while rows arrive from the store, and the applies
    // start only once all five profiles are listed.
    Told profiles(*container, profilesProvider);
    ASSERT_TRUE(waitUntil([&] { return container->read(profilesProvider).size() == 5; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetupState state = apply(c.profile.id);
        EXPECT_EQ(state.profileId, c.profile.id);
        // The state holds milliseconds: the 1700000000 seconds set in profileOf() times 1000.
        EXPECT_EQ(state.profileLastUpdateDate, 1700000000000);
        EXPECT_EQ(state.overwriteType, c.profile.overwriteType);
        EXPECT_EQ(ids(state.addedRules), c.added);
        EXPECT_EQ(ids(state.rules), c.custom);
        QStringList groups;
        for (const ProxyGroup& g : state.proxyGroups)
            groups << g.name;
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(state.script, c.script);
        EXPECT_TRUE(state.overrideDns);
        EXPECT_EQ(state.dns, dns);
    }
}

TEST_F(SetupStateTest, EachApplyReadsAfreshAndAFailedReadFailsIt) {
    putProfile(profileOf(1, OverwriteType::custom));
    runTask(db->rulesDao.putProfileCustomRule(1, makeRule(11, "one.com", "a0")));
    Told profiles(*container, profilesProvider);
    ASSERT_TRUE(waitUntil([&] { return container->read(profilesProvider).size() == 1; }));
    EXPECT_EQ(ids(apply(1).rules), (std::vector<qint64>{11}));
    // Only a rule is added and the profile row is untouched, so 12 can appear in the next apply
    // only if the rules are read again.
    runTask(db->rulesDao.putProfileCustomRule(1, makeRule(12, "two.com", "a1")));
    EXPECT_EQ(ids(apply(1).rules), (std::vector<qint64>{11, 12}));

    // The failed read has to travel through the provider's future and out of runTask() as an
    // exception, not turn into an empty state or the previous one.
    runTask(db->close());
    EXPECT_THROW(apply(1), DatabaseError);
}

}  // namespace
}  // namespace ostrune::test
