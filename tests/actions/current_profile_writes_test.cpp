// What the proxies action stores in the current profile, and the set-up's generation following
// the current profile's selections, on a real database file.
#include <gtest/gtest.h>

#include "../database/store_fixture.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "actions_test_support.h"
#include "print.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "wait_until.h"

namespace ostrune::test {
namespace {

// Profile 1 is stored with group "Proxy" and "node-a" selected, but it is not made current: a test
// that needs a current profile sets the id itself.
struct CurrentProfileWritesTest : StoreTest {
    std::unique_ptr<ActionsHarness> harness;

    CurrentProfileWritesTest() {
        open();
        Profile profile = makeProfile(1, QStringLiteral("one"));
        profile.currentGroupName = QStringLiteral("Proxy");
        profile.selectedMap = {{"Proxy", "node-a"}};
        runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
        // The container gets a bare pointer to the fixture's database, so the harness must be gone
        // before the database is.
        harness = std::make_unique<ActionsHarness>(
            std::vector<rx::Override>{databaseProvider.overrideWithValue(db.get())});
        // Keeps the list alive and loaded, as the screens do.
        watch = container().listen(profilesProvider, [](const QList<Profile>&) {});
        // The list is read from the database asynchronously. Without this wait stored() could be
        // asked for a row that is not there yet and give a default Profile.
        EXPECT_TRUE(waitUntil([&] { return container().read(profilesProvider).size() == 1; }));
    }
    ~CurrentProfileWritesTest() override {
        // The subscription ends first, then the container it listens to, then the events both left
        // behind are handled while the database is still open.
        watch.close();
        harness.reset();
        endOfTurnHere();
    }
    static void endOfTurnHere() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    rx::Container& container() { return *harness->container; }
    std::shared_ptr<ProxiesAction> action() {
        return container().read(proxiesActionProvider.notifier());
    }
    Profile stored() { return container().read(profilesProvider).value(0); }
    // The count itself is thrown away. Waiting for it gives the writes that the notifiers started,
    // and that return nothing to wait for, time to reach the file.
    void drain() { runTask(db->profiles.count().getSingle()); }

    rx::Subscription<QList<Profile>> watch;
};

TEST_F(CurrentProfileWritesTest, TheCurrentGroupAndUnfoldedGroupsGoToTheCurrentProfileOnly) {
    // Without a current profile nothing is written.
    const QList<Profile> before = container().read(profilesProvider);
    action()->updateCurrentGroupName(QStringLiteral("GLOBAL"));
    action()->updateCurrentUnfoldSet({QStringLiteral("Proxy")});
    // Stricter than comparing contents: the two lists must still share one buffer, so even a write
    // of equal values would be noticed.
    EXPECT_TRUE(container().read(profilesProvider).isSharedWith(before));

    container().read(currentProfileIdProvider.notifier())->set(1);
    // The profile already has "Proxy" as its group, so with a current profile too, an unchanged
    // name must not touch the list.
    action()->updateCurrentGroupName(QStringLiteral("Proxy"));
    EXPECT_TRUE(container().read(profilesProvider).isSharedWith(before));
    action()->updateCurrentGroupName(QStringLiteral("GLOBAL"));
    action()->updateCurrentUnfoldSet({QStringLiteral("Auto"), QStringLiteral("Proxy")});
    EXPECT_EQ(stored().currentGroupName, QStringLiteral("GLOBAL"));
    EXPECT_EQ(stored().unfoldSet, QSet<QString>({"Auto", "Proxy"}));
    drain();
    const QList<Profile> rows = get(db->profilesDao.query());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].currentGroupName, QStringLiteral("GLOBAL"));
}

TEST_F(CurrentProfileWritesTest, OnlyAChangedSelectionRaisesTheSetupGeneration) {
    container().read(currentProfileIdProvider.notifier())->set(1);
    const auto setup = container().read(setupActionProvider.notifier());
    const auto profiles = container().read(profilesProvider.notifier());
    // Read after the current profile is set, so that whatever this choice does to the generation
    // is not counted below.
    const qint64 start = setup->generation();
    Profile equal = stored();
    equal.label = QStringLiteral("renamed");
    // A separately built map with the same entry: selections have to be compared by value, and the
    // new label alone must not count.
    equal.selectedMap = QMap<QString, QString>{{"Proxy", "node-a"}};
    profiles->put(equal);
    EXPECT_EQ(setup->generation(), start);
    Profile other = stored();
    other.selectedMap[QStringLiteral("Proxy")] = QStringLiteral("node-b");
    profiles->put(other);
    EXPECT_EQ(setup->generation(), start + 1);
    drain();
}

}  // namespace
}  // namespace ostrune::test
