// The runtime state: start values with and without the start-up record, the operations of the
// lists, flags and tables, the busy flag in virtual time, and the view-size values.
#include "providers/runtime.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <functional>
#include <limits>

#include "providers/derived.h"
#include "providers/settings.h"
#include "providers_test_support.h"
#include "virtual_scheduler.h"

using namespace ostrune;

namespace {

// NaN compares false against every number, so a width of NaN shows which class is left when no
// upper bound matches.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Only the id is filled in, so the id found at index 0 tells which entries a bounded list has
// dropped.
TrackerInfo request(int n) {
    TrackerInfo info;
    info.id = QString::number(n);
    return info;
}

// The count is what tells two entries of the same name apart in the replacement test; the type is
// the same for every entry.
ExternalProvider provider(const QString& name, qint64 count) {
    ExternalProvider p;
    p.name = name;
    p.type = QStringLiteral("Proxy");
    p.count = count;
    return p;
}

// Every row is read from two containers, one built from the start-up record and one without
// overrides, so the table sets the seeded value beside the state each notifier takes on its own.
TEST(RuntimeSeedTest, StartUpRecordAgainstOwnFirstStates) {
    AppState startUp = AppState::startUp(14, Brightness::light);
    startUp.loading = true;  // seeds nothing
    const auto overrides = buildAppStateOverrides(startUp);
    QStringList order;
    for (const rx::Override& o : overrides)
        order << o.entry().key.id->name;
    // The names are compared in full and in order, so an override that is added, removed or moved
    // in buildAppStateOverrides has to be changed here as well.
    EXPECT_EQ(order, QStringList({"initProvider",
                                  "backBlockProvider",
                                  "currentPageLabelProvider",
                                  "packagesProvider",
                                  "sortNumProvider",
                                  "viewSizeProvider",
                                  "sideWidthProvider",
                                  "delayDataSourceProvider",
                                  "groupsProvider",
                                  "checkIpNumProvider",
                                  "systemBrightnessProvider",
                                  "runTimeProvider",
                                  "providersProvider",
                                  "localIpProvider",
                                  "requestsProvider",
                                  "versionProvider",
                                  "logsProvider",
                                  "trafficsProvider",
                                  "totalTrafficProvider",
                                  "realTunEnableProvider",
                                  "systemUiOverlayStyleStateProvider",
                                  "coreStatusProvider"}));

    rx::Container seeded(overrides);
    rx::Container bare;
    // The values are read as text so that numbers, enums and an optional fit into one table; what
    // names the row in a failure message.
    struct Row {
        const char* what;
        std::function<QString(rx::Container&)> read;
        QString withSeed;
        QString withoutSeed;
    };
    const auto number = [](qint64 n) { return QString::number(n); };
    // The rows capture number by reference, so it has to stay declared before the table and live
    // as long as it.
    const std::vector<Row> rows = {
        {"request capacity",
         [&](rx::Container& c) { return number(c.read(requestsProvider).maxLength()); }, "1000",
         "0"},
        {"log capacity", [&](rx::Container& c) { return number(c.read(logsProvider).maxLength()); },
         "1000", "0"},
        {"traffic capacity",
         [&](rx::Container& c) { return number(c.read(trafficsProvider).maxLength()); }, "30", "0"},
        {"core status", [](rx::Container& c) { return enumName(c.read(coreStatusProvider)); },
         "connecting", "disconnected"},
        {"brightness", [](rx::Container& c) { return enumName(c.read(systemBrightnessProvider)); },
         "light", "dark"},
        {"version", [&](rx::Container& c) { return number(c.read(versionProvider)); }, "14", "0"},
        {"page", [](rx::Container& c) { return enumName(c.read(currentPageLabelProvider)); },
         "home", "home"},
        {"run time",
         [](rx::Container& c) {
             // This tests whether a run time is present, not its size: a run time of 0 would also
             // read as "set".
             return c.read(runTimeProvider) ? QStringLiteral("set") : QStringLiteral("none");
         },
         "none", "none"},
        {"busy flag",
         [](rx::Container& c) {
             // startUp.loading is true above, yet "off" is expected in the seeded container too,
             // because the field of the record does not reach the flags keyed by LoadingTag.
             return c.read(loadingProvider(LoadingTag::profiles)) ? QStringLiteral("on")
                                                                  : QStringLiteral("off");
         },
         "off", "off"},
    };
    for (const Row& row : rows) {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(row.read(seeded), row.withSeed) << row.what;
        EXPECT_EQ(row.read(bare), row.withoutSeed) << row.what;
    }
}

// The bounded lists, the provider list, the latency table and the counters.
TEST(RuntimeOperationsTest, BoundedListsDropTheOldestAtTheirCapacity) {
    // The seed is needed here: without it the request list has capacity 0, as the start value
    // table shows.
    rx::Container container(buildAppStateOverrides(AppState::startUp(14, Brightness::dark)));
    auto requests = container.read(requestsProvider.notifier());
    // Ids 0 to 1000 are 1001 entries for 1000 places, so exactly one is dropped. It is the oldest,
    // id 0, which leaves id 1 at index 0.
    for (int i = 0; i < 1001; ++i)
        requests->addRequest(request(i));
    // ASSERT ends the test on a wrong size, before the next line indexes into the list.
    ASSERT_EQ(container.read(requestsProvider).size(), 1000);
    EXPECT_EQ(container.read(requestsProvider)[0].id, "1");

    // After a profile switch the list is replaced by one of capacity 500.
    requests->set(FixedList<TrackerInfo>(500));
    // The ids start again at 0, and 501 entries for 500 places again push out id 0 alone. This
    // shows that addRequest goes by the capacity of the list now in the state and not by the 1000
    // from start-up.
    for (int i = 0; i < 501; ++i)
        requests->addRequest(request(i));
    ASSERT_EQ(container.read(requestsProvider).size(), 500);
    EXPECT_EQ(container.read(requestsProvider)[0].id, "1");
}

TEST(RuntimeOperationsTest, ClearingTrafficKeepsTheCapacityAndAnnounces) {
    rx::Container container(buildAppStateOverrides(AppState::startUp(14, Brightness::dark)));
    auto traffics = container.read(trafficsProvider.notifier());
    // The up values run from 0 to 39 and only 30 fit, so 0 to 9 are dropped and the oldest one
    // left is 10.
    for (int i = 0; i < 40; ++i)
        traffics->addTraffic(Traffic{double(i), 0});
    EXPECT_EQ(container.read(trafficsProvider).size(), 30);
    EXPECT_EQ(container.read(trafficsProvider)[0].up, 10);
    // The listener is attached after the 40 additions, so its count covers the two clears alone.
    test::Told told(container, trafficsProvider);
    traffics->clear();
    EXPECT_TRUE(container.read(trafficsProvider).isEmpty());
    // The capacity has to be carried over into the emptied list. A list with capacity 0, like that
    // of an unseeded container, would not hold the 30 entries expected here.
    EXPECT_EQ(container.read(trafficsProvider).maxLength(), 30);
    traffics->clear();  // an empty list is cleared into a new one too
    EXPECT_EQ(told.count(), 2);
}

TEST(RuntimeOperationsTest, SetProviderReplacesOnlyTheFirstEntryOfThatName) {
    AppState startUp = AppState::startUp(14, Brightness::dark);
    // Two entries share the name "sub" and differ only in their counts, 1 and 3, so the result
    // shows which of them was replaced.
    startUp.providers = {provider("sub", 1), provider("rules", 2), provider("sub", 3)};
    rx::Container container(buildAppStateOverrides(startUp));
    auto providers = container.read(providersProvider.notifier());
    test::Told told(container, providersProvider);
    // QList shares its storage until one side is written to. Holding this copy lets isSharedWith
    // tell an untouched state from one that was rebuilt with equal content.
    const QList<ExternalProvider> before = container.read(providersProvider);

    // Neither call may change the state: an absent provider is ignored, and an unknown name is not
    // appended as a new entry. No listener is told in either case.
    providers->setProvider(std::nullopt);
    providers->setProvider(provider("unknown", 9));
    EXPECT_TRUE(container.read(providersProvider).isSharedWith(before));
    EXPECT_EQ(told.count(), 0);

    // The counts go from 1, 2, 3 to 10, 2, 3: the search stops at the first "sub", and position
    // and length of the list stay the same.
    providers->setProvider(provider("sub", 10));
    const QList<ExternalProvider> after = container.read(providersProvider);
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0].count, 10);
    EXPECT_EQ(after[1].count, 2);
    EXPECT_EQ(after[2].count, 3);
    EXPECT_EQ(before[0].count, 1);  // the previous state is left as it was
    EXPECT_EQ(told.count(), 1);
}

TEST(RuntimeOperationsTest, SetDelayIsSilentForTheRecordedValueAndCopiesWhatItTouches) {
    AppState startUp = AppState::startUp(14, Brightness::dark);
    // Two addresses are seeded so that a change under one of them can be checked for leaving the
    // table of the other alone.
    startUp.delayMap = {{"https://a.test", {{"node-a", 120}}},
                        {"https://b.test", {{"node-b", 80}}}};
    rx::Container container(buildAppStateOverrides(startUp));
    auto delays = container.read(delayDataSourceProvider.notifier());
    test::Told told(container, delayDataSourceProvider);

    // The value equals the recorded 120, so nothing is written and no listener is told.
    delays->setDelay(Delay{"node-a", "https://a.test", 120});
    delays->setDelay(Delay{"node-x", "https://a.test", std::nullopt});  // no entry reads as none
    // Here even the address is unknown. Comparing must not leave an empty table behind for it, as
    // that would be a change of the state.
    delays->setDelay(Delay{"node-x", "https://new.test", std::nullopt});
    EXPECT_EQ(told.count(), 0);

    const DelayMap before = container.read(delayDataSourceProvider);
    // Both calls count as changes: -1 replaces the recorded 120, and 0 is a value of its own,
    // different from having no entry, so it creates the table for the new address.
    delays->setDelay(Delay{"node-a", "https://a.test", -1});
    delays->setDelay(Delay{"node-c", "https://c.test", 0});
    EXPECT_EQ(told.count(), 2);
    const DelayMap after = container.read(delayDataSourceProvider);
    // Both maps are const, so looking up a key cannot insert one and spoil the comparison.
    EXPECT_EQ(after["https://a.test"]["node-a"], -1);
    EXPECT_EQ(after["https://c.test"]["node-c"], 0);
    EXPECT_EQ(before["https://a.test"]["node-a"], 120);  // not changed in place
    // Only the table of the touched address may be copied. The one for b.test still shares its
    // storage with the earlier state, so a delay update does not duplicate the tables of other
    // addresses.
    EXPECT_TRUE(after["https://b.test"].isSharedWith(before["https://b.test"]));
}

TEST(RuntimeOperationsTest, CountersFlagsAndPage) {
    // Nothing is seeded, so the counters begin at 0. One call on the first and two on the second
    // show that they count independently.
    rx::Container container;
    container.read(sortNumProvider.notifier())->add();
    container.read(checkIpNumProvider.notifier())->add();
    container.read(checkIpNumProvider.notifier())->add();
    EXPECT_EQ(container.read(sortNumProvider), 1);
    EXPECT_EQ(container.read(checkIpNumProvider), 2);

    auto block = container.read(backBlockProvider.notifier());
    block->backBlock();
    EXPECT_TRUE(container.read(backBlockProvider));
    block->unBackBlock();
    EXPECT_FALSE(container.read(backBlockProvider));

    container.read(currentPageLabelProvider.notifier())->toProfiles();
    EXPECT_EQ(container.read(currentPageLabelProvider), PageLabel::profiles);
}

// Keys: equal keys reach one notifier; busy flags outlive their watchers, the others do not.
TEST(RuntimeFamiliesTest, KeysLifetimesAndNames) {
    // Each kind of flag is set under one key and read under another as well, which shows that the
    // key is part of the identity and that a change does not spread to its neighbours.
    rx::Container container;
    container.read(loadingProvider(LoadingTag::proxies).notifier())->set(true);
    EXPECT_TRUE(container.read(loadingProvider(LoadingTag::proxies)));
    EXPECT_FALSE(container.read(loadingProvider(LoadingTag::profiles)));

    {
        // These three objects are the watchers. They keep their providers alive up to the closing
        // brace, after which nothing listens to them any more.
        test::Told watchProfile(container, isUpdatingProvider("profile_7"));
        test::Told watchProvider(container, isUpdatingProvider("provider_7"));
        test::Told watchQuery(container, queryProvider(QueryTag::proxies));
        container.read(isUpdatingProvider("profile_7").notifier())->set(true);
        container.read(queryProvider(QueryTag::proxies).notifier())->set("hk");
        EXPECT_TRUE(container.read(isUpdatingProvider("profile_7")));
        EXPECT_FALSE(container.read(isUpdatingProvider("provider_7")));
        EXPECT_EQ(container.read(queryProvider(QueryTag::proxies)), "hk");
    }
    // Unwatched providers are dropped at the end of the event-loop turn, so the turn has to end
    // before the reads below can tell kept state from lost state.
    test::endOfTurn();
    EXPECT_TRUE(container.read(loadingProvider(LoadingTag::proxies)));
    // The notifier that held true is gone. This read builds a new one, which starts at false, just
    // as the query below starts again as an empty string.
    EXPECT_FALSE(container.read(isUpdatingProvider("profile_7")));
    EXPECT_EQ(container.read(queryProvider(QueryTag::proxies)), "");

    // A member's text form names its key; here through the error of a change inside a build.
    rx::Provider<int> culprit("culpritProvider", [](rx::Ref& ref) {
        // start() changes another provider while culprit is still building, which the container
        // answers with an error, so the return below is not reached.
        ref.read(loadingProvider(LoadingTag::backup_restore).notifier())->start();
        return 0;
    });
    try {
        container.read(culprit);
        FAIL() << "a change inside a build must fail";
    } catch (const rx::Error& e) {
        // Only the beginning of the message is compared; whatever follows it may change freely.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            "loadingProvider(backup_restore) changed while culpritProvider builds"))
            << e.what();
    }
}

// The busy flag in virtual time, on at 0 unless the case says otherwise.
struct LoadingCase {
    // Put into the trace of each failure, since all cases share the same expectation line.
    const char* name;
    // (ms, 's'tart / 'x' stop / 'w'all clock stepped back an hour)
    std::vector<std::pair<qint64, char>> steps;
    // (ms, flag expected then)
    std::vector<std::pair<qint64, bool>> expected;
};

// A stop within the first second is held back until 1000 ms after the start: start at 0 and stop
// at 300 gives on at 999 and off at 1000. A later stop, such as the one at 1500, acts at once. A
// new start voids a switch-off that is still waiting, so with starts at 0 and 800 the flag is
// still on at 5000.
TEST(LoadingTest, OnForAtLeastASecondAfterTheLastStart) {
    // The case with two stops makes sure that neither of them leaves a switch-off behind that
    // fires after the start at 600. In the last case the time of day jumps back at 100 ms, yet the
    // flag still goes off at 1000, so the second is not measured by the wall clock.
    const std::vector<LoadingCase> cases = {
        {"stop at 300", {{0, 's'}, {300, 'x'}}, {{300, true}, {999, true}, {1000, false}}},
        {"a start at 800 keeps it on",
         {{0, 's'}, {300, 'x'}, {800, 's'}},
         {{1000, true}, {5000, true}}},
        {"two stops, then a start",
         {{0, 's'}, {200, 'x'}, {400, 'x'}, {600, 's'}},
         {{1000, true}, {5000, true}}},
        {"stop at 1500", {{0, 's'}, {1500, 'x'}}, {{1500, false}}},
        {"wall clock stepped back an hour",
         {{0, 's'}, {100, 'w'}, {300, 'x'}},
         {{999, true}, {1000, false}}},
    };
    for (const LoadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own clock and container, so it begins at 0 ms with the flag off. The
        // clock is declared first and therefore destroyed last, after the container whose timers
        // depend on it.
        test::VirtualScheduler clock;
        rx::Container container;
        auto flag = container.read(loadingProvider(LoadingTag::proxies).notifier());
        std::vector<std::pair<qint64, std::function<void()>>> timeline;
        for (const auto& [at, op] : c.steps) {
            // op is copied by an init-capture because a C++17 lambda cannot capture a structured
            // binding by name. The references to flag and clock stay valid, as both outlive the
            // timeline.
            timeline.push_back({at, [&, op = op] {
                                    if (op == 's')
                                        flag->start();
                                    else if (op == 'x')
                                        flag->stop();
                                    else
                                        clock.stepWallClock(std::chrono::hours(-1));
                                }});
        }
        for (const auto& [at, on] : c.expected) {
            timeline.push_back(
                {at, [&, at = at, on = on] {
                     EXPECT_EQ(container.read(loadingProvider(LoadingTag::proxies)), on)
                         << "at " << at << " ms";
                 }});
        }
        // The steps were pushed before the expectations, and a stable sort keeps that order for
        // equal times. At 1500 the stop therefore runs before the check that expects the flag to
        // be off.
        std::stable_sort(timeline.begin(), timeline.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [at, run] : timeline) {
            // The clock moves by a difference, not to a point in time: from 300 to 999 it advances
            // by 699 ms. The sorting above keeps this difference from turning negative.
            clock.advance(std::chrono::milliseconds(at - clock.elapsedMs()));
            run();
        }
    }
}

TEST(LoadingTest, StopWithoutAStartTurnsItOffAtOnce) {
    test::VirtualScheduler clock;
    rx::Container container;
    auto flag = container.read(loadingProvider(LoadingTag::profiles).notifier());
    // set() turns the flag on without going through start(), so there is no start from which a
    // minimum time could run.
    flag->set(true);  // as the battery check sets its own flag
    flag->stop();
    EXPECT_FALSE(container.read(loadingProvider(LoadingTag::profiles)));
    // With nothing pending, the flag went off directly and no delayed switch-off was left behind.
    EXPECT_EQ(clock.pendingCount(), 0);
}

// The layout values derived from the view size and the run time.
TEST(ViewSizeTest, LayoutClassAtItsBoundaries) {
    struct Case {
        double width;
        ViewMode mode;
    };
    // The upper bounds belong to the smaller class: 600 is still mobile and 840 still laptop,
    // while half a pixel more gives the next one. NaN lies within neither bound and ends up as
    // desktop.
    const std::vector<Case> cases = {{0, ViewMode::mobile},      {600, ViewMode::mobile},
                                     {600.5, ViewMode::laptop},  {840, ViewMode::laptop},
                                     {840.5, ViewMode::desktop}, {nan, ViewMode::desktop}};
    rx::Container container;
    auto size = container.read(viewSizeProvider.notifier());
    for (const Case& c : cases) {
        // The height stays at 700 throughout, so the width alone decides the result.
        size->set(QSizeF(c.width, 700));
        EXPECT_EQ(container.read(viewModeProvider), c.mode) << c.width;
        EXPECT_EQ(container.read(isMobileViewProvider), c.mode == ViewMode::mobile) << c.width;
    }
}

TEST(ViewSizeTest, OverlayOffsetAndContentWidth) {
    struct Case {
        qint64 version;
        double width;
        double offset;
    };
    // The offset is 84 only where version 11 meets the narrow width of 600. With version 10, or
    // with a width of 1000, it is 56.
    const std::vector<Case> cases = {{10, 600, 56}, {10, 1000, 56}, {11, 600, 84}, {11, 1000, 56}};
    for (const Case& c : cases) {
        // The version comes in through the start-up record, so every case needs a container of its
        // own.
        rx::Container container(buildAppStateOverrides(AppState::startUp(c.version, {})));
        container.read(viewSizeProvider.notifier())->set(QSizeF(c.width, 700));
        EXPECT_EQ(container.read(overlayTopOffsetProvider), c.offset)
            << "macOS " << c.version << ", width " << c.width;
    }

    // The content width is the view width less the side width: 1000 - 200 = 800. Changing only the
    // side width to 180 must be enough to give 820.
    rx::Container container;
    container.read(viewSizeProvider.notifier())->set(QSizeF(1000, 700));
    container.read(sideWidthProvider.notifier())->set(200);
    EXPECT_EQ(container.read(contentWidthProvider), 800);
    container.read(sideWidthProvider.notifier())->set(180);
    EXPECT_EQ(container.read(contentWidthProvider), 820);
}

TEST(DerivedRunStateTest, IsStartIgnoresTicksAndSuspendMatchesExactly) {
    rx::Container container;
    auto runTime = container.read(runTimeProvider.notifier());
    std::vector<bool> seen;
    // The listener is not fired on attaching, so the initial false is not recorded and the list
    // begins with the first change.
    auto sub = container.listen(isStartProvider, [&](bool on) { seen.push_back(on); });
    // A run time of 0 already counts as started, because what matters is that a value is present.
    runTime->set(0);
    // The run time changes five times here while isStart stays true, so the listener hears
    // nothing. That spares those who watch isStart a rebuild on every tick.
    for (qint64 ms = 1000; ms <= 5000; ms += 1000)
        runTime->set(ms);
    runTime->set(std::nullopt);
    EXPECT_EQ(seen, std::vector<bool>({true, false}));

    container.read(excludeSSIDsProvider.notifier())->set({QStringLiteral("Home")});
    auto ssid = container.read(currentSSIDProvider.notifier());
    EXPECT_FALSE(container.read(suspendProvider));
    ssid->set(QStringLiteral("Home"));
    EXPECT_TRUE(container.read(suspendProvider));
    // The comparison is case-sensitive: "home" does not match the excluded "Home", so the
    // suspension ends.
    ssid->set(QStringLiteral("home"));
    EXPECT_FALSE(container.read(suspendProvider));
}

}  // namespace
