// Lifetimes: when providers are disposed, onDispose, invalidate, and use after disposal.
#include <gtest/gtest.h>

#include <thread>

#include "common/scheduler.h"
#include "rx/rx.h"
#include "rx_test_support.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::endOfTurn;

namespace {

TEST(Lifecycle, AutoDisposedAtTheEndOfTheTurnNothingWatchesThem) {
    using Kept = std::optional<rx::Subscription<int>>;
    using Act =
        std::function<Kept(rx::Container&, const rx::Provider<int>&, const rx::Provider<int>&)>;
    // What act returns is what stays in use over the end of the turn: a subscription keeps its
    // provider watched, nullopt leaves nothing. The two flags say which providers must still exist
    // afterwards.
    struct Case {
        const char* name;
        Act act;
        bool sourceAlive;
        bool derivedAlive;
    };
    const std::vector<Case> cases = {
        {"read once",
         [](auto& c, auto& source, auto&) -> Kept {
             // A read leaves no watcher behind, so source lives only until the turn ends. Here
             // derived is never built at all.
             c.read(source);
             return std::nullopt;
         },
         false, false},
        {"listened",
         [](auto& c, auto&, auto& derived) -> Kept { return c.listen(derived, [](int) {}); }, true,
         true},
        {"listened, then closed",
         [](auto& c, auto&, auto& derived) -> Kept {
             // The first end of turn passes with the subscription open, so both providers survive
             // it. Closing only leaves them unwatched, and the check before the next end of turn
             // still finds source.
             auto sub = c.listen(derived, [](int) {});
             endOfTurn();
             sub.close();
             return std::nullopt;
         },
         false, false},
        {"closed and listened again in the same turn",
         [](auto& c, auto&, auto& derived) -> Kept {
             // For a moment nothing watches derived, but the second listen comes before the turn
             // ends and picks up the existing element. That is why source is built once and not
             // twice.
             c.listen(derived, [](int) {}).close();
             return c.listen(derived, [](int) {});
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is declared outside the container's block because the container's destructor can
        // still run the onDispose callback, which writes to it.
        QStringList log;
        rx::Provider<int> source("source", [&](rx::Ref& ref) {
            log << "build source";
            ref.onDispose([&] { log << "dispose source"; });
            return 1;
        });
        rx::Provider<int> derived("derived", [&](rx::Ref& ref) { return ref.watch(source) + 1; });
        {
            rx::Container container;
            // Declared after the container, kept is destroyed before it, so the subscription ends
            // first and the container then disposes whatever remains.
            Kept kept = c.act(container, source, derived);
            EXPECT_TRUE(container.exists(source));  // nothing goes before the turn ends
            endOfTurn();
            EXPECT_EQ(container.exists(source), c.sourceAlive);
            EXPECT_EQ(container.exists(derived), c.derivedAlive);
            EXPECT_EQ(log.count("build source"), 1);  // never rebuilt on the way
        }
        EXPECT_EQ(log.count("dispose source"), 1);  // the container disposes what is left
    }
}

TEST(Lifecycle, ASourceWatchedAgainKeepsItsStateAndOneNoLongerWatchedGoes) {
    auto kept = test::holderProvider<int>("kept", 1, rx::autoDispose);
    auto dropped = test::holderProvider<int>("dropped", 1, rx::autoDispose);
    auto useDropped = test::holderProvider<bool>("useDropped", true);
    rx::Provider<int> derived("derived", [&](rx::Ref& ref) {
        const int k = ref.watch(kept);
        // While the flag is true the value is k plus dropped, and both are watched. Once it is
        // false the build never reaches dropped, so that provider loses its only watcher.
        return ref.watch(useDropped) ? k + ref.watch(dropped) : k;
    });
    rx::Container container;
    auto sub = container.listen(derived, [](int) {});
    // This rebuilds derived, which ends its watch on kept and starts a new one. The gap must not
    // count as being unwatched, or the 5 would be lost.
    container.read(kept.notifier())->set(5);
    container.read(useDropped.notifier())->set(false);
    endOfTurn();
    EXPECT_TRUE(container.exists(kept));
    EXPECT_FALSE(container.exists(dropped));
    // The write has to reach derived through the renewed watch: with the flag false the value is k
    // alone, so 6.
    container.read(kept.notifier())->set(6);
    EXPECT_EQ(sub.read(), 6);
}

TEST(Lifecycle, KeptAliveProvidersStayAndAutoDisposeNotifiersStartOver) {
    auto kept = test::holderProvider<int>("kept", 1, rx::keepAlive);
    auto temp = test::holderProvider<int>("temp", 1, rx::autoDispose);
    rx::Container container;
    // Reading the notifier builds the provider, so the state can be set although nothing listens.
    // Both now hold 5 and differ only in their disposal setting.
    container.read(kept.notifier())->set(5);
    container.read(temp.notifier())->set(5);
    endOfTurn();
    EXPECT_TRUE(container.exists(kept));
    EXPECT_FALSE(container.exists(temp));
    EXPECT_EQ(container.read(kept), 5);
    // The element was disposed, so this read makes a new one from the first state 1. The 5 written
    // before went away with the old element.
    EXPECT_EQ(container.read(temp), 1);
}

TEST(Lifecycle, OnDisposeRunsWhenABuildEndsInOrder) {
    auto input = test::holderProvider<int>("input", 1);
    QStringList log;
    rx::Provider<int> derived("derived", [&](rx::Ref& ref) {
        const int v = ref.watch(input);
        // v is captured by value, so each callback reports the value of the build that registered
        // it, even though input has moved on by the time it runs.
        ref.onDispose([&log, v] { log << QStringLiteral("first %1").arg(v); });
        ref.onDispose([&log, v] { log << QStringLiteral("second %1").arg(v); });
        return v;
    });
    rx::Container container;
    auto sub = container.listen(derived, [](int) {});
    // The rebuild ends the build that saw 1, and its callbacks run within this call, in the order
    // they were registered. No end of turn is needed for that, unlike the disposal after close
    // below.
    container.read(input.notifier())->set(2);
    EXPECT_EQ(log, (QStringList{"first 1", "second 1"}));
    sub.close();
    endOfTurn();
    EXPECT_EQ(log, (QStringList{"first 1", "second 1", "first 2", "second 2"}));
}

TEST(Lifecycle, InvalidateRebuildsAtOnceAndIgnoresAbsentProviders) {
    int builds = 0;
    rx::Provider<int> counter("counter", [&](rx::Ref&) { return ++builds; });
    rx::Container container;
    container.invalidate(counter);  // not built: nothing happens
    EXPECT_EQ(builds, 0);
    QList<int> seen;
    // Listening builds the provider and gives 1, which is not announced because the default is to
    // tell changes only. The invalidate below rebuilds to 2 within the call, so 2 is the single
    // value seen.
    auto sub = container.listen(counter, [&](int v) { seen << v; });
    container.invalidate(counter);
    EXPECT_EQ(seen, QList<int>{2});
}

TEST(Lifecycle, WatchingANotifierObjectKeepsItAliveWithoutRebuilds) {
    auto temp = test::holderProvider<int>("temp", 1, rx::autoDispose);
    int builds = 0;
    rx::Provider<int> action("action", [&](rx::Ref& ref) {
        ++builds;
        // The dependency is on the notifier object and not on its state. Setting the state to 2
        // leaves the object the same, so action is not rebuilt, yet temp counts as watched and
        // outlives the turn.
        ref.watch(temp.notifier());
        return 0;
    });
    rx::Container container;
    auto sub = container.listen(action, [](int) {});
    container.read(temp.notifier())->set(2);
    endOfTurn();
    EXPECT_TRUE(container.exists(temp));
    // A temp that had been disposed and built again would read 1 here.
    EXPECT_EQ(container.read(temp), 2);
    EXPECT_EQ(builds, 1);
}

TEST(Lifecycle, AProviderCanRebuildItselfFromATimer) {
    // The clock is declared before the container and so is destroyed after it, which leaves it in
    // place while the container's disposals cancel their timers.
    test::VirtualScheduler clock;
    int builds = 0;
    rx::Provider<int> ticking("ticking", [&](rx::Ref& ref) {
        ++builds;
        // The ref is captured by copy because the timer fires after the build has returned. Each
        // build sets one timer for the next rebuild and cancels it when it ends.
        const auto id = scheduler().schedule(1s, [ref] { ref.invalidateSelf(); });
        ref.onDispose([id] { scheduler().cancel(id); });
        return builds;
    });
    rx::Container container;
    QList<int> seen;
    auto sub = container.listen(ticking, [&](int v) { seen << v; });
    // The first build happened on listen and gave 1. Timers at one, two and three seconds then
    // give 2, 3 and 4, each rebuild setting the timer for the following one.
    clock.advance(3s);
    EXPECT_EQ(seen, (QList<int>{2, 3, 4}));
    // Disposal after the close cancels the timer left by the fourth build, so five more seconds
    // add no build and nothing stays pending.
    sub.close();
    endOfTurn();
    clock.advance(5s);
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(Lifecycle, UsingADisposedNotifierOrAStaleRefFailsLoudly) {
    auto temp = test::holderProvider<int>("temp", 1, rx::autoDispose);
    auto input = test::holderProvider<int>("input", 1);
    std::optional<rx::Ref> kept;
    rx::Provider<int> derived("derived", [&](rx::Ref& ref) {
        // This copies the ref out of the build, which is how it can be used later than intended.
        // Every rebuild overwrites kept, so the test takes its own copy of the first ref before
        // changing input.
        kept = ref;
        return ref.watch(input);
    });
    rx::Container container;
    // The handle keeps the notifier object in memory but does not count as watching it, so temp is
    // disposed at the end of the turn while the handle can still be called.
    auto notifier = container.read(temp.notifier());
    auto sub = container.listen(derived, [](int) {});
    auto firstRef = *kept;
    endOfTurn();
    EXPECT_FALSE(notifier->mounted());
    EXPECT_THROW(notifier->set(2), rx::Error);
    EXPECT_THROW(notifier->state(), rx::Error);

    // Unlike temp, derived has a subscription, so the end of the turn did not touch it and its ref
    // is still valid.
    EXPECT_TRUE(firstRef.mounted());
    container.read(input.notifier())->set(2);  // rebuilds derived: the old ref is over
    EXPECT_FALSE(firstRef.mounted());
    try {
        firstRef.read(input);
        FAIL() << "no error";
    } catch (const rx::Error& e) {
        EXPECT_STREQ(e.what(), "derived: ref used after the provider was rebuilt or disposed");
    }
}

TEST(Lifecycle, DestroyingTheContainerDisposesEverythingAndEndsSubscriptions) {
    QStringList log;
    rx::Provider<int> kept("kept",
                           [&](rx::Ref& ref) {
                               ref.onDispose([&] { log << "kept"; });
                               return 1;
                           },
                           {rx::keepAlive});
    // Declared outside the block so that it outlives the container and can be asked about its
    // state afterwards.
    rx::Subscription<int> sub;
    {
        rx::Container container;
        // With a kept-alive provider and an open subscription nothing but the container's own end
        // can dispose it, so the log entry must come from the destructor.
        sub = container.listen(kept, [](int) {});
    }
    EXPECT_EQ(log, QStringList{"kept"});
    EXPECT_FALSE(sub.isActive());
    EXPECT_THROW(sub.read(), rx::Error);
}

TEST(Lifecycle, UseFromAnotherThreadFailsLoudly) {
    auto a = test::holderProvider<int>("a", 1);
    rx::Container container;
    auto n = container.read(a.notifier());
    // The worker only records what happened and the checks run after join, so the flags are never
    // accessed by both threads at once. Each call has its own try because an exception leaving the
    // thread function would end the process.
    bool readFailed = false;
    bool setFailed = false;
    std::thread worker([&] {
        try {
            container.read(a);
        } catch (const rx::Error&) {
            readFailed = true;
        }
        try {
            n->set(2);
        } catch (const rx::Error&) {
            setFailed = true;
        }
    });
    worker.join();
    EXPECT_TRUE(readFailed);
    EXPECT_TRUE(setFailed);
    // The refused write must fail before it touches the state, so the value is still 1.
    EXPECT_EQ(container.read(a), 1);
}

}  // namespace
