// Listening: previous and next values, the first call, ordering, batches and failures.
#include <gtest/gtest.h>

#include "rx/rx.h"
#include "rx_test_support.h"

using namespace ostrune;

namespace {

using Pair = std::pair<std::optional<int>, int>;

TEST(Listen, GivesPreviousAndNextWithOrWithoutAFirstCall) {
    // The writes below are 2, 2 and 3. The second 2 equals the current state and is not announced,
    // so onChange gives (1,2) and (2,3). With immediately there is one call more, at subscription,
    // where no previous value exists.
    struct Case {
        rx::Fire fire;
        QList<Pair> expected;
    };
    const std::vector<Case> cases = {
        {rx::Fire::onChange, {{1, 2}, {2, 3}}},
        {rx::Fire::immediately, {{std::nullopt, 1}, {1, 2}, {2, 3}}},
    };
    for (const auto& c : cases) {
        // Providers and container are made anew for each case, so the state starts at 1 both
        // times.
        auto a = test::holderProvider<int>("a", 1);
        rx::Container container;
        QList<Pair> seen;
        auto sub = container.listen(
            a,
            [&](const std::optional<int>& prev, int next) {
                seen.append({prev, next});
            },
            c.fire);
        auto n = container.read(a.notifier());
        n->set(2);
        n->set(2);
        n->set(3);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(Listen, ListenersRunInDependencyOrderThenSubscriptionOrder) {
    auto a = test::holderProvider<int>("a", 1);
    rx::Provider<int> d1("d1", [&](rx::Ref& ref) { return ref.watch(a) + 1; });
    // d2 depends on a directly and also through d1, so a single change of a reaches it by two
    // paths. Its listeners must still run once each, and only after those of d1.
    rx::Provider<int> d2("d2", [&](rx::Ref& ref) { return ref.watch(d1) + ref.watch(a); });
    rx::Container container;
    QStringList order;
    // Subscribed against the dependency order on purpose.
    auto s1 = container.listen(d2, [&](int) { order << "d2 first"; });
    auto s2 = container.listen(d1, [&](int) { order << "d1"; });
    auto s3 = container.listen(a, [&](int) { order << "a"; });
    auto s4 = container.listen(d2, [&](int) { order << "d2 second"; });
    // With a at 5, d1 becomes 6 and d2 becomes 11. The order of the calls follows the
    // dependencies, and the order of subscribing only decides between the two listeners of d2.
    container.read(a.notifier())->set(5);
    EXPECT_EQ(order, (QStringList{"a", "d1", "d2 first", "d2 second"}));
}

TEST(Listen, BatchAnnouncesOnceWithTheStateBeforeIt) {
    auto a = test::holderProvider<int>("a", 1);
    auto b = test::holderProvider<int>("b", 1);
    int sumBuilds = 0;
    rx::Provider<int> sum("sum", [&](rx::Ref& ref) {
        ++sumBuilds;
        return ref.watch(a) + ref.watch(b);
    });
    rx::Container container;
    QList<Pair> aSeen;
    QList<Pair> sumSeen;
    auto s1 = container.listen(a, [&](const std::optional<int>& p, int n) {
        aSeen.append({p, n});
    });
    auto s2 = container.listen(sum, [&](const std::optional<int>& p, int n) {
        sumSeen.append({p, n});
    });
    auto na = container.read(a.notifier());
    auto nb = container.read(b.notifier());
    // Listening to sum has already built it once. Resetting the count leaves only the builds
    // caused by the batch.
    sumBuilds = 0;

    // The values are compared from before the batch to after it: a goes from 1 to 3 and sum from 1
    // + 1 = 2 to 3 + 4 = 7. The passing state a = 2 is never announced, and sum is rebuilt once
    // for the three writes.
    container.batch([&] {
        na->set(2);
        na->set(3);
        nb->set(4);
    });
    EXPECT_EQ(aSeen, (QList<Pair>{{1, 3}}));
    EXPECT_EQ(sumSeen, (QList<Pair>{{2, 7}}));
    EXPECT_EQ(sumBuilds, 1);

    // Changed and changed back inside one batch: nobody is told.
    container.batch([&] {
        // The batch starts with a at 3 and ends with a at 3, so the comparison finds no change,
        // neither for a nor for sum, which depends on it.
        na->set(9);
        na->set(3);
    });
    EXPECT_EQ(aSeen.size(), 1);
    EXPECT_EQ(sumSeen.size(), 1);
}

TEST(Listen, AChangeMadeByAListenerIsSettledBeforeItsListenersRun) {
    auto a = test::holderProvider<int>("a", 0);
    auto b = test::holderProvider<int>("b", 0);
    rx::Provider<int> twiceB("twiceB", [&](rx::Ref& ref) { return ref.watch(b) * 2; });
    rx::Container container;
    QStringList log;
    auto nb = container.read(b.notifier());
    auto s1 = container.listen(a, [&](int v) {
        log << "a1";
        nb->set(v);  // runs its own listeners after the other listeners of a
    });
    auto s2 = container.listen(a, [&](int) { log << "a2"; });
    auto s3 = container.listen(b, [&](int v) {
        // The listener of b reads a value derived from b. It must already see 6 and not the old 0,
        // even though the listener of twiceB has not been called yet.
        log << QStringLiteral("b=%1 twiceB=%2").arg(v).arg(container.read(twiceB));
    });
    auto s4 = container.listen(twiceB, [&](int v) { log << QStringLiteral("twiceB=%1").arg(v); });
    // Setting a to 3 calls a1, which writes b, and then a2, because the listeners of a finish
    // first. Only then is b told, with twiceB up to date, and twiceB last.
    container.read(a.notifier())->set(3);
    EXPECT_EQ(log, (QStringList{"a1", "a2", "b=3 twiceB=6", "twiceB=6"}));
}

TEST(Listen, AThrowingListenerDoesNotStopTheOthersAndReachesTheWriter) {
    auto a = test::holderProvider<int>("a", 0);
    rx::Container container;
    int second = 0;
    // The throwing listener subscribes first, so the count of the second one proves that the round
    // went on after the exception.
    auto s1 = container.listen(a, [](int) { throw std::runtime_error("listener broke"); });
    auto s2 = container.listen(a, [&](int) { ++second; });
    auto n = container.read(a.notifier());
    // The exception comes out of the set call that caused the round, and with its own type. The
    // write is not rolled back: the state is 1 afterwards.
    EXPECT_THROW(n->set(1), std::runtime_error);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(n->state(), 1);
}

TEST(Listen, ListenersThatNeverSettleFailLoudly) {
    auto a = test::holderProvider<int>("a", 0);
    rx::Container container;
    auto n = container.read(a.notifier());
    // Every announcement writes a value one higher, so there is always another change to tell. The
    // container has to break off with an error instead of looping forever.
    auto sub = container.listen(a, [&](int v) { n->set(v + 1); });
    EXPECT_THROW(n->set(1), rx::Error);
}

TEST(Listen, SelectionListenersSeeOnlyTheirPart) {
    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };
    auto size = test::holderProvider<Size>("viewSize", {});
    rx::Container container;
    QList<std::pair<std::optional<double>, double>> widths;
    // The listener is tied to the selected width, and changes are judged on that part alone. Going
    // from 800 by 600 to 800 by 700 alters the record but not the width, so it causes no call.
    auto sub = container.listen(
        size.select([](const Size& s) { return s.width; }),
        [&](const std::optional<double>& p, double n) {
            widths.append({p, n});
        },
        rx::Fire::immediately);
    auto n = container.read(size.notifier());
    n->set({800, 600});
    n->set({800, 700});
    n->set({820, 700});
    EXPECT_EQ(widths, (QList<std::pair<std::optional<double>, double>>{
                          {std::nullopt, 0}, {0, 800}, {800, 820}}));
    // Reading the subscription gives the selected part as well, not the whole record.
    EXPECT_EQ(sub.read(), 820);
}

TEST(Listen, AListenStartedByABuildEndsWithThatBuild) {
    auto source = test::holderProvider<int>("source", 0);
    auto trigger = test::holderProvider<int>("trigger", 0);
    QStringList log;
    rx::Provider<int> watcher("watcher", [&](rx::Ref& ref) {
        const int build = ref.watch(trigger);
        // Listening, unlike watching, does not make source a dependency: a change of it calls the
        // callback but does not rebuild watcher. The callback keeps its build's number by value,
        // so the log shows which build it belongs to.
        ref.listen(source, [&log, build](int v) {
            log << QStringLiteral("build %1 saw %2").arg(build).arg(v);
        });
        return build;
    });
    rx::Container container;
    auto sub = container.listen(watcher, [](int) {});
    container.read(source.notifier())->set(1);
    // The rebuild ends build 0 together with its listener and starts a new one. If the old
    // listener stayed, the next write would also log "build 0 saw 2".
    container.read(trigger.notifier())->set(1);
    container.read(source.notifier())->set(2);
    EXPECT_EQ(log, (QStringList{"build 0 saw 1", "build 1 saw 2"}));
}

TEST(Listen, ALoneListenerKeepsTheStateItIsToldWhileItReplacesIt) {
    // The listener replaces what it is told about by an equal state, which is not announced,
    // then reads what it was given; the sanitizer catches a state freed under it.
    enum class Told { notifier, derived };
    for (const Told told : {Told::notifier, Told::derived}) {
        SCOPED_TRACE(static_cast<int>(told));
        auto input = test::holderProvider<QString>("input", QStringLiteral("a"));
        rx::Provider<QString> upper("upper",
                                    [&](rx::Ref& ref) { return ref.watch(input).toUpper(); });
        rx::Container container;
        const auto n = container.read(input.notifier());
        QStringList seen;
        // next is taken by reference and used again after the nested write, so the state it refers
        // to must live until the callback returns.
        const auto tell = [&](const QString& next) {
            // seen is filled only at the end of the callback, so it is empty in the first call. A
            // second call would skip the nested write and add a second entry, which the final
            // check would catch.
            if (seen.isEmpty()) {
                // "b" again for the notifier; "B" builds the same upper case again.
                n->set(told == Told::notifier ? QStringLiteral("b") : QStringLiteral("B"));
                EXPECT_EQ(container.read(upper), QStringLiteral("B"));
            }
            seen << next;
        };
        rx::Subscription<QString> sub =
            told == Told::notifier ? container.listen(input, tell) : container.listen(upper, tell);
        // For the notifier, input becomes "b" and the callback writes "b" again. For the derived
        // value, upper becomes "B", then the callback sets input to "B" and upper is rebuilt to an
        // equal "B". Either way there is one entry.
        n->set(QStringLiteral("b"));
        EXPECT_EQ(seen,
                  QStringList{told == Told::notifier ? QStringLiteral("b") : QStringLiteral("B")});
    }
}

TEST(Listen, AListenerMayEndItsOwnSubscriptionOrTheContainerWhileTold) {
    // The callback goes on using what it captured after the end; the sanitizer catches a
    // listener freed under it.
    enum class End { subscription, containerUnderABuildsListen };
    for (const End end : {End::subscription, End::containerUnderABuildsListen}) {
        SCOPED_TRACE(static_cast<int>(end));
        auto a = test::holderProvider<int>("a", 0);
        // Held by pointer so that a callback can destroy the container in the middle of its own
        // notification.
        auto container = std::make_unique<rx::Container>();
        rx::Subscription<int> sub;
        QStringList seen;
        // tag is captured by value and so lives inside the callback itself. It is read after the
        // close or reset, which works only if the running callback is kept until it returns.
        const auto told = [&, tag = QStringLiteral("told ")](int v) {
            if (end == End::subscription)
                sub.close();
            else
                container.reset();
            seen << tag + QString::number(v);
        };
        // Listened to from a build, the listener is held by that build and by the source
        // alone; the source is made during the build, so it is disposed first.
        rx::Provider<int> owner("owner", [&](rx::Ref& ref) {
            ref.listen(a, told);
            return 0;
        });
        if (end == End::subscription)
            sub = container->listen(a, told);
        else
            sub = container->listen(owner, [](int) {});
        // The notifier handle is held separately from the container, so it can still be called
        // after the container is gone. It then has to throw instead of writing.
        const auto n = container->read(a.notifier());
        n->set(1);
        EXPECT_FALSE(sub.isActive());
        // With only the subscription ended, the container still accepts the write and simply has
        // nobody to tell. In both cases seen keeps its single entry.
        if (container)
            n->set(2);
        else
            EXPECT_THROW(n->set(2), rx::Error);
        EXPECT_EQ(seen, QStringList{QStringLiteral("told 1")});
    }
}

TEST(Listen, AScopeClosedByAListenerLeavesTheChangesQueuedAfterItToBeTold) {
    // One change of a reaches three derived values, told in turn; the second one's listener
    // closes the scope it lives in. The one queued after it is still told, in that flush and in
    // the next.
    auto a = test::holderProvider<int>("a", 1);
    auto b = test::holderProvider<int>("b", 0);
    rx::Provider<int> first("first", [&](rx::Ref& ref) { return ref.watch(a) + 1; });
    // Declaring b as a dependency makes the scope that overrides b build its own element of this
    // provider, while first and last are built in root. Closing the scope therefore takes away
    // this one only.
    rx::Provider<int> inScope("inScope", [&](rx::Ref& ref) { return ref.watch(a) + ref.watch(b); },
                              {rx::autoDispose, {&b}});
    rx::Provider<int> last("last", [&](rx::Ref& ref) { return ref.watch(a) * 2; });
    rx::Container root;
    auto scope = std::make_unique<rx::Container>(root, std::vector{b.overrideWithState(10)});
    QStringList told;
    auto s1 = root.listen(first, [&](int v) { told << QStringLiteral("first %1").arg(v); });
    auto s2 = scope->listen(inScope, [&](int v) {
        told << QStringLiteral("inScope %1").arg(v);
        // This destroys the container whose listener is running, while root is still going through
        // the same round of changes.
        scope.reset();
    });
    auto s3 = root.listen(last, [&](int v) { told << QStringLiteral("last %1").arg(v); });
    const auto n = root.read(a.notifier());
    // With a at 2 the values are 2 + 1 = 3, 2 + 10 = 12 using the overridden b, and 2 * 2 = 4. The
    // 4 is told after the scope has gone.
    n->set(2);
    EXPECT_EQ(told, (QStringList{"first 3", "inScope 12", "last 4"}));
    EXPECT_FALSE(s2.isActive());
    // The next change gives 3 + 1 = 4 and 3 * 2 = 6. The closed scope adds nothing and leaves
    // nothing behind that would disturb the round.
    n->set(3);
    EXPECT_EQ(told, (QStringList{"first 3", "inScope 12", "last 4", "first 4", "last 6"}));
}

TEST(Listen, AClosedSubscriptionIsSilentAndCannotBeRead) {
    auto a = test::holderProvider<int>("a", 0);
    rx::Container container;
    int calls = 0;
    auto sub = container.listen(a, [&](int) { ++calls; });
    auto n = container.read(a.notifier());
    n->set(1);
    EXPECT_EQ(sub.read(), 1);
    // Closing ends the subscription at once, so the write of 2 that follows is not counted. The
    // provider is kept alive and still has a state, but this subscription no longer gives access
    // to it.
    sub.close();
    n->set(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sub.isActive());
    EXPECT_THROW(sub.read(), rx::Error);
}

}  // namespace
