// Derived values: what they watch, when they recompute, when they announce, and misuse.
#include <gtest/gtest.h>

#include "rx/rx.h"
#include "rx_test_support.h"

using namespace ostrune;

namespace {

// Equality covers both fields, so a change of name alone is a change of the whole state. The
// selection tests rely on that to tell watching the record from watching its port.
struct Settings {
    int port = 7890;
    QString name = QStringLiteral("a");
    bool operator==(const Settings&) const = default;
};

TEST(Derived, DiamondRecomputesOnceInDependencyOrderWithoutGlitches) {
    auto a = test::holderProvider<int>("a", 1);
    QList<QString> builds;
    QList<std::pair<int, int>> seenByD;
    // Each build logs when it is done.
    rx::Provider<int> b("b", [&](rx::Ref& ref) {
        const int v = ref.watch(a) + 1;
        builds << "b";
        return v;
    });
    rx::Provider<int> c("c", [&](rx::Ref& ref) {
        const int v = ref.watch(a) * 10;
        builds << "c";
        return v;
    });
    // d reads c before b, e watches a and d: every build sees one consistent moment.
    rx::Provider<int> d("d", [&](rx::Ref& ref) {
        const int cv = ref.watch(c);
        const int bv = ref.watch(b);
        builds << "d";
        seenByD.append({bv, cv});
        return bv + cv;
    });
    QList<std::pair<int, int>> seenByE;
    rx::Provider<int> e("e", [&](rx::Ref& ref) {
        const int dv = ref.watch(d);
        const int av = ref.watch(a);
        builds << "e";
        seenByE.append({av, dv});
        return av + dv;
    });
    rx::Container container;
    auto sub = container.listen(e, [](int) {});
    // Listening has already built the whole graph once. Clearing the logs leaves just the builds
    // caused by the set below, so the counts can be exact.
    builds.clear();
    seenByD.clear();
    seenByE.clear();

    container.read(a.notifier())->set(2);

    EXPECT_EQ(builds.count("b"), 1);
    EXPECT_EQ(builds.count("c"), 1);
    EXPECT_EQ(builds.count("d"), 1);
    EXPECT_EQ(builds.count("e"), 1);
    // Only the order along the edges is checked. Nothing links b and c, so which of the two runs
    // first is left open.
    EXPECT_LT(builds.indexOf("c"), builds.indexOf("d"));
    EXPECT_LT(builds.indexOf("b"), builds.indexOf("d"));
    EXPECT_LT(builds.indexOf("d"), builds.indexOf("e"));
    // With a at 2, b is 3 and c is 20. A pair such as {2, 20} would mean d had run with a stale b.
    EXPECT_EQ(seenByD, (QList<std::pair<int, int>>{{3, 20}}));
    // The value of d is 3 + 20 = 23, and e adds a for 25. A separate early build of e would show
    // up as {2, 12}, the new a beside the old d.
    EXPECT_EQ(seenByE, (QList<std::pair<int, int>>{{2, 23}}));
    EXPECT_EQ(sub.read(), 25);
}

TEST(Derived, UnchangedResultAnnouncesNothingAndStopsPropagation) {
    auto a = test::holderProvider<int>("a", 1);
    int parityBuilds = 0;
    int labelBuilds = 0;
    rx::Provider<bool> odd("odd", [&](rx::Ref& ref) {
        ++parityBuilds;
        return ref.watch(a) % 2 == 1;
    });
    rx::Provider<QString> label("label", [&](rx::Ref& ref) {
        ++labelBuilds;
        return ref.watch(odd) ? QStringLiteral("odd") : QStringLiteral("even");
    });
    rx::Container container;
    QList<bool> oddSeen;
    auto s1 = container.listen(odd, [&](bool v) { oddSeen << v; });
    auto s2 = container.listen(label, [](const QString&) {});
    auto n = container.read(a.notifier());

    n->set(3);  // input changed, result did not
    // One build came from listening and one from the new input. Both 1 and 3 are odd, so label has
    // no reason to run again.
    EXPECT_EQ(parityBuilds, 2);
    EXPECT_EQ(labelBuilds, 1);
    EXPECT_TRUE(oddSeen.isEmpty());

    // Now the parity flips to false, which is announced and carries on to label for its second
    // build.
    n->set(4);
    EXPECT_EQ(oddSeen, QList<bool>{false});
    EXPECT_EQ(labelBuilds, 2);
    EXPECT_EQ(s2.read(), QStringLiteral("even"));
}

TEST(Derived, WatchingASelectionRebuildsOnlyWhenThatPartChanges) {
    auto settings = test::holderProvider<Settings>("settings", {});
    int builds = 0;
    rx::Provider<int> port("port", [&](rx::Ref& ref) {
        ++builds;
        // The dependency is on the selected port, not on the record, so what triggers a rebuild is
        // a change of the selector's result.
        return ref.watch(settings.select([](const Settings& s) { return s.port; }));
    });
    rx::Container container;
    auto sub = container.listen(port, [](int) {});
    auto n = container.read(settings.notifier());

    // The record differs and the notifier's state changes, but the selected port is still 7890, so
    // the count stays at the one build from listening.
    n->update([](Settings s) {
        s.name = "b";
        return s;
    });
    EXPECT_EQ(builds, 1);
    n->update([](Settings s) {
        s.port = 1;
        return s;
    });
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(sub.read(), 1);
}

TEST(Derived, DependenciesFollowTheLastBuild) {
    auto useX = test::holderProvider<bool>("useX", true);
    auto x = test::holderProvider<int>("x", 1);
    auto y = test::holderProvider<int>("y", 2);
    int builds = 0;
    rx::Provider<int> pick("pick", [&](rx::Ref& ref) {
        ++builds;
        // The conditional watches just one of x and y in a given build, so the set of dependencies
        // can change from build to build.
        return ref.watch(useX) ? ref.watch(x) : ref.watch(y);
    });
    rx::Container container;
    auto sub = container.listen(pick, [](int) {});
    container.read(y.notifier())->set(20);  // not watched yet
    EXPECT_EQ(builds, 1);
    // The second build goes through the other branch and picks up y at 20, the value stored while
    // nobody watched it.
    container.read(useX.notifier())->set(false);
    EXPECT_EQ(sub.read(), 20);
    // The second build never watched x, so its edge from the first build must be gone; a leftover
    // one would push builds to 3.
    container.read(x.notifier())->set(10);  // no longer watched
    EXPECT_EQ(builds, 2);
    container.read(y.notifier())->set(30);
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(sub.read(), 30);
}

TEST(Derived, EachBuildFollowsExactlyWhatItWatched) {
    // A build watches the sources its plan names, in that order: kept, dropped, added,
    // reordered further than a neighbour, and one watched twice.
    constexpr int kSources = 8;
    // The build lambda holds this vector by reference and indexes into it, so it must be filled
    // first and outlive the container's use of it.
    std::vector<rx::NotifierProvider<test::Holder<int>>> sources;
    for (int i = 0; i < kSources; ++i)
        sources.push_back(test::holderProvider<int>(QStringLiteral("s%1").arg(i), 0));
    auto plan = test::holderProvider<QList<int>>("plan", {0, 1, 2});
    int builds = 0;
    rx::Provider<int> sum("sum", [&](rx::Ref& ref) {
        ++builds;
        int total = 0;
        for (int i : ref.watch(plan))
            total += ref.watch(sources[i]);
        return total;
    });
    rx::Container container;
    auto sub = container.listen(sum, [](int) {});
    const QList<QList<int>> plans = {
        {0, 2},                    // one in the middle dropped
        {3, 0, 1, 2, 4},           // added in front, at the end, and back again
        {7, 6, 5, 4, 3, 2, 1, 0},  // every one, reversed
        {0, 1, 2, 3, 4, 5, 6, 7},  // and back
        {5, 5, 1},                 // one twice
        {},
        {6},
    };
    // The value only goes up, so every set is a real change. Repeating a number would be ignored
    // as equal and look like a missing edge.
    int value = 1;
    for (const QList<int>& order : plans) {
        SCOPED_TRACE(testing::PrintToString(order));
        container.read(plan.notifier())->set(order);
        for (int i = 0; i < kSources; ++i) {
            // Counting from here leaves out the rebuild caused by the new plan itself and measures
            // this one source.
            const int before = builds;
            container.read(sources[i].notifier())->set(++value);
            // For {5, 5, 1} a change of source 5 still causes one rebuild, not two; for the empty
            // plan no source causes any.
            EXPECT_EQ(builds - before, order.contains(i) ? 1 : 0) << "source " << i;
        }
        // A source named twice is added twice. In the round for {5, 5, 1} source 5 ends at 39 and
        // source 1 at 35, so the sum is 39 + 39 + 35 = 113.
        int expected = 0;
        for (int i : order)
            expected += container.read(sources[i]);
        EXPECT_EQ(sub.read(), expected);
    }
}

TEST(Derived, ASourceWatchedAnotherWayAtTheSamePlaceFollowsTheLatestWay) {
    // The same source at the same place, watched whole in one build and through a part of it
    // in the next: the edge of the build before must not stay behind.
    auto wholeMode = test::holderProvider<bool>("wholeMode", true);
    auto settings = test::holderProvider<Settings>("settings", {});
    int builds = 0;
    rx::Provider<int> port("port", [&](rx::Ref& ref) {
        ++builds;
        // Watching the mode first puts settings at the second place in both branches, which is
        // what lets one kind of edge replace the other there.
        if (ref.watch(wholeMode))
            return ref.watch(settings).port;
        return ref.watch(settings.select([](const Settings& s) { return s.port; }));
    });
    rx::Container container;
    auto sub = container.listen(port, [](int) {});
    auto mode = container.read(wholeMode.notifier());
    auto n = container.read(settings.notifier());
    const auto rename = [&](const char* name) {
        n->update([name](Settings s) {
            s.name = QString::fromLatin1(name);
            return s;
        });
    };
    rename("b");
    EXPECT_EQ(builds, 2);  // watched whole: any change rebuilds
    mode->set(false);
    EXPECT_EQ(builds, 3);
    rename("c");
    EXPECT_EQ(builds, 3);  // only the port is watched now
    // The port is the selected part, so this change does get through, for the fourth build.
    n->update([](Settings s) {
        s.port = 1;
        return s;
    });
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(sub.read(), 1);
    // Switching back costs the fifth build and the rename the sixth, which shows that the whole
    // record is watched again.
    mode->set(true);
    rename("d");
    EXPECT_EQ(builds, 6);
}

TEST(Derived, AnEqualResultIsNotToldAndTheValuesAfterItAreTold) {
    // A small plain value: an equal result gives its storage back, and later builds write into
    // it while the value told last stays as it was.
    struct Tens {
        int tens = 0;
        bool operator==(const Tens&) const = default;
    };
    auto input = test::holderProvider<int>("input", 10);
    // Integer division makes neighbouring inputs equal: 11 and 12 both give 1, 20 and 21 give 2,
    // 30 and 35 give 3.
    rx::Provider<Tens> tens("tens", [&](rx::Ref& ref) { return Tens{ref.watch(input) / 10}; });
    rx::Container container;
    QList<std::pair<int, int>> told;
    auto sub = container.listen(tens, [&](const std::optional<Tens>& prev, const Tens& next) {
        // The -1 stands for a missing previous value. None is expected, because the value built
        // when listening began already serves as the first previous one.
        told.append({prev ? prev->tens : -1, next.tens});
    });
    auto n = container.read(input.notifier());
    for (int v : {11, 12, 20, 21, 30, 35, 40})
        n->set(v);
    // Seven inputs lead to three announcements. Each previous value must match the one told before
    // it, even though equal results were built in between.
    EXPECT_EQ(told, (QList<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}}));
    EXPECT_EQ(sub.read().tens, 4);
}

TEST(Derived, AWatchedSelectionTakesTheCapturesOfTheLatestBuild) {
    auto settings = test::holderProvider<Settings>("settings", {});
    auto limit = test::holderProvider<int>("limit", 100);
    rx::Provider<bool> above("above", [&](rx::Ref& ref) {
        const int l = ref.watch(limit);
        // The selector captures l by value, so each build makes a selector with a different limit.
        // The one from the latest build has to decide whether settings changed enough.
        return ref.watch(settings.select([l](const Settings& s) { return s.port > l; }));
    });
    rx::Container container;
    QList<bool> seen;
    auto sub = container.listen(
        above, [&](bool v) { seen << v; }, rx::Fire::immediately);
    // The results run 7890 > 100, then 7890 > 8000, then 9000 > 8000: true, false, true. A
    // selector left over with limit 100 would find true for both ports and miss the last step.
    container.read(limit.notifier())->set(8000);
    container.read(settings.notifier())->set(Settings{9000, "a"});  // above the new limit only
    EXPECT_EQ(seen, (QList<bool>{true, false, true}));
}

TEST(Derived, ARebuildSeesAPartChangedWithoutAnnouncement) {
    // This notifier announces port changes only: a new name is stored quietly.
    struct PortsOnly : rx::Notifier<Settings> {
        Settings build() override { return {}; }
        // This decides only whether watchers are told. The new state is stored either way, so a
        // reader can find a name nobody announced.
        bool updateShouldNotify(const Settings& previous, const Settings& next) const override {
            return previous.port != next.port;
        }
    };
    rx::NotifierProvider<PortsOnly> settings("settings");
    auto trigger = test::holderProvider<int>("trigger", 0);
    rx::Provider<QString> label("label", [&](rx::Ref& ref) {
        ref.watch(trigger);
        return ref.watch(settings.select([](const Settings& s) { return s.name; }));
    });
    rx::Container container;
    auto sub = container.listen(label, [](const QString&) {});
    // The port is still 7890, so the name "b" goes in silently and label keeps its earlier result.
    container.read(settings.notifier())->set(Settings{7890, "b"});
    EXPECT_EQ(sub.read(), "a");  // not announced: nothing rebuilt
    // The trigger forces a build for an unrelated reason. The selection must then be taken from
    // the stored state afresh; reusing the part selected before would give "a".
    container.read(trigger.notifier())->set(1);
    EXPECT_EQ(sub.read(), "b");
}

TEST(Derived, ACycleFailsLoudlyWithItsPath) {
    // The two providers refer to each other, so one has to be declared before it exists. The
    // lambda dereferences b only when it runs, and nothing is read until after the emplace.
    std::optional<rx::Provider<int>> b;
    rx::Provider<int> a("aProvider", [&](rx::Ref& ref) { return ref.watch(*b) + 1; });
    b.emplace("bProvider", [&](rx::Ref& ref) { return ref.watch(a) + 1; });
    rx::Container container;
    try {
        container.read(a);
        FAIL() << "no error";
    } catch (const rx::Error& e) {
        EXPECT_STREQ(e.what(), "dependency cycle: aProvider -> bProvider -> aProvider");
    }
    // The failure is kept: a second read throws too, rather than returning a value or recursing
    // without end.
    EXPECT_THROW(container.read(a), rx::Error);  // stays failed
}

TEST(Derived, AFailedBuildIsRethrownToReadersAndRecovers) {
    auto input = test::holderProvider<int>("input", 1);
    rx::Provider<int> root("root", [&](rx::Ref& ref) {
        // The watch comes before the throw, so even a failed build depends on input and is run
        // again when input changes.
        const int v = ref.watch(input);
        if (v < 0)
            throw std::runtime_error("negative");
        return v * 2;
    });
    rx::Provider<int> plusOne("plusOne", [&](rx::Ref& ref) { return ref.watch(root) + 1; });
    rx::Container container;
    QStringList events;
    auto sub = container.listen(
        plusOne, [&](int v) { events << QString::number(v); }, rx::Fire::onChange,
        [&](std::exception_ptr e) {
            try {
                // An exception_ptr cannot be inspected directly; rethrowing it is the way to get
                // at the message.
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                events << ex.what();
            }
        });
    auto n = container.read(input.notifier());
    // The root fails, and the failure passes through plusOne's watch to the error callback and to
    // readers with its original type.
    n->set(-1);
    EXPECT_THROW(container.read(plusOne), std::runtime_error);
    // A good input clears the failure: 2 * 2 + 1 = 5. The starting value 3 is absent from events,
    // since onChange does not report it.
    n->set(2);
    EXPECT_EQ(container.read(plusOne), 5);
    EXPECT_EQ(events, (QStringList{"negative", "5"}));
}

TEST(Derived, ToldValuesKeepTheirContentsAcrossRebuilds) {
    // A small plain value, so rebuilds may write into the storage of a value told before.
    struct Point {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };
    using Told = std::pair<std::optional<Point>, Point>;
    auto input = test::holderProvider<int>("input", 1);
    rx::Provider<Point> point("point", [&](rx::Ref& ref) {
        const int v = ref.watch(input);
        if (v < 0)
            throw std::runtime_error("negative");
        return Point{v, v * 2};
    });
    rx::Container container;
    QList<Told> told;
    QList<Told> second;
    int failures = 0;
    auto sub = container.listen(
        point,
        [&](const std::optional<Point>& prev, const Point& next) {
            // Both values are copied out at the moment of the call, so told records what the
            // listener saw even if the storage is written to later.
            told.append({prev, next});
        },
        rx::Fire::onChange, [&](std::exception_ptr) { ++failures; });
    auto n = container.read(input.notifier());
    // Told before the point: 11 becomes 12, so the point is built twice before it is told.
    auto bump = container.listen(input, [&](int v) {
        if (v == 11)
            n->set(12);
    });
    n->set(2);
    n->set(3);
    {
        // A second listener for a while: the list of listeners is copied while they are told.
        auto other =
            container.listen(point, [&](const std::optional<Point>& prev, const Point& next) {
                second.append({prev, next});
            });
        n->set(4);
        n->set(5);
    }
    // The failed build is reported to the error callback alone. The next point, {6, 12}, is then
    // told with no previous value, not with {5, 10}.
    n->set(-1);
    n->set(6);
    // The input already holds 6, so this set adds no entry.
    n->set(6);
    n->set(7);
    // Inside the batch 8 is replaced before listeners are told, so a single entry goes from the
    // point for 7 straight to the one for 9.
    container.batch([&] {
        n->set(8);
        n->set(9);
    });
    n->set(10);
    n->set(11);
    EXPECT_EQ(told, (QList<Told>{{Point{1, 2}, Point{2, 4}},
                                 {Point{2, 4}, Point{3, 6}},
                                 {Point{3, 6}, Point{4, 8}},
                                 {Point{4, 8}, Point{5, 10}},
                                 {std::nullopt, Point{6, 12}},
                                 {Point{6, 12}, Point{7, 14}},
                                 {Point{7, 14}, Point{9, 18}},
                                 {Point{9, 18}, Point{10, 20}},
                                 {Point{10, 20}, Point{12, 24}}}));
    // The second listener was there for 4 and 5 only. Its first previous value is the point that
    // was current when it joined, not an empty one.
    EXPECT_EQ(second, (QList<Told>{{Point{3, 6}, Point{4, 8}}, {Point{4, 8}, Point{5, 10}}}));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(container.read(point), (Point{12, 24}));
}

TEST(Derived, AFailingSelectionStillWatchesItsSource) {
    auto items = test::holderProvider<QList<int>>("items", {});
    rx::Provider<int> first("first", [&](rx::Ref& ref) {
        // With an empty list the selector itself throws, before there is any selected part to
        // compare with later.
        return ref.watch(items.select([](const QList<int>& l) {
            if (l.isEmpty())
                throw std::runtime_error("empty");
            return l.first();
        }));
    });
    rx::Container container;
    auto sub = container.listen(first, [](int) {});
    // Listening did not raise the failure; reading does. The edge to items must exist regardless,
    // or the set below could not bring first back to life.
    EXPECT_THROW(container.read(first), std::runtime_error);
    container.read(items.notifier())->set({4, 5});
    EXPECT_EQ(container.read(first), 4);
}

TEST(Derived, ChangingStateWhileBuildingFails) {
    auto counter = test::holderProvider<int>("counterProvider", 0);
    rx::Provider<int> impure("impureProvider", [&](rx::Ref& ref) {
        // Reading does not make counter a dependency; it is the set during a running build that is
        // refused.
        ref.read(counter.notifier())->set(1);
        return 0;
    });
    rx::Container container;
    try {
        container.read(impure);
        FAIL() << "no error";
    } catch (const rx::Error& e) {
        EXPECT_STREQ(e.what(), "counterProvider changed while impureProvider builds");
    }
    // The refused set must leave no trace: the counter still has its starting value.
    EXPECT_EQ(container.read(counter), 0);
}

TEST(Derived, ReadsInsideABatchSeeTheNewInputs) {
    auto a = test::holderProvider<int>("a", 1);
    auto b = test::holderProvider<int>("b", 1);
    rx::Provider<int> sum("sum", [&](rx::Ref& ref) { return ref.watch(a) + ref.watch(b); });
    rx::Container container;
    QList<int> seen;
    auto sub = container.listen(sum, [&](int v) { seen << v; });
    int inside = 0;
    container.batch([&] {
        container.read(a.notifier())->set(10);
        // Reading in mid-batch recomputes at once with the inputs so far, 10 + 1 = 11, without
        // telling the listener.
        inside = container.read(sum);
        container.read(b.notifier())->set(20);
    });
    EXPECT_EQ(inside, 11);
    // The listener hears only the final 10 + 20 = 30; the 11 computed for the reader inside is not
    // announced.
    EXPECT_EQ(seen, QList<int>{30});
}

}  // namespace
