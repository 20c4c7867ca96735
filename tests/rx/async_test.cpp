// Futures, streams and stream notifiers: loading, data, errors, reloads and awaiting.
#include <gtest/gtest.h>

#include "common/async.h"
#include "run_task.h"
#include "rx/rx.h"
#include "rx_test_support.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::endOfTurn;
using test::runTask;
using test::VirtualScheduler;

namespace {

// Gives the kind followed by the data carried along, with "-" for none. "loading 2" is thus a
// reload that still shows the earlier 2, and "error negative 4" a failure after the data 4.
template <typename T>
QString describe(const rx::AsyncValue<T>& v) {
    const QString data = v.hasValue() ? QString::number(v.value()) : QStringLiteral("-");
    switch (v.kind()) {
        case rx::AsyncValue<T>::Kind::loading:
            return QStringLiteral("loading ") + data;
        case rx::AsyncValue<T>::Kind::data:
            return QStringLiteral("data ") + data;
        case rx::AsyncValue<T>::Kind::error:
            return QStringLiteral("error %1 ").arg(v.errorText()) + data;
    }
    // Reached only for a kind outside the three cases, all of which return.
    return {};
}

struct AsyncTest : ::testing::Test {
    // The builders use the clock and the members below through this. They have to run to their end
    // in the destructor's body, while these members still exist.
    ~AsyncTest() override {
        clock.advance(1h);  // let every builder still sleeping finish
        endOfTurn();
    }

    VirtualScheduler clock;
    rx::NotifierProvider<test::Holder<int>> input = test::holderProvider<int>("input", 1);
    // input * 2 after input * 100 ms; fails for a negative input.
    rx::FutureProvider<int> doubled{
        "doubled", [this](rx::Ref& ref) -> QCoro::Task<int> {
            // The input is watched and read before the first wait. A change during the sleep
            // therefore starts a new run and does not alter the value this run calculates with.
            const int v = ref.watch(input);
            // Counts the runs that were started, including those whose result is dropped later.
            ++builds;
            // The absolute value gives a failing input a waiting time as well: -1 fails after 100
            // ms.
            co_await sleepFor(std::chrono::milliseconds(100 * std::abs(v)));
            if (v < 0)
                throw std::runtime_error("negative");
            co_return v * 2;
        }};
    int builds = 0;
};

TEST_F(AsyncTest, AFutureLoadsThenKeepsItsDataWhileReloadingAndFailing) {
    rx::Container container;
    QStringList states;
    auto sub = container.listen(
        doubled, [&](const rx::AsyncValue<int>& v) { states << describe(v); },
        rx::Fire::immediately);
    clock.advance(100ms);
    auto n = container.read(input.notifier());
    n->set(2);
    // The reload has begun but no virtual time has passed, so the earlier data 2 is still
    // available next to the loading state.
    EXPECT_TRUE(sub.read().isReloading());
    clock.advance(200ms);
    n->set(-1);
    clock.advance(100ms);
    // Both reloading and failing keep the last data: 4 remains visible while the input -1 is
    // processed and also after its error.
    EXPECT_EQ(states, (QStringList{"loading -", "data 2", "loading 2", "data 4", "loading 4",
                                   "error negative 4"}));
}

TEST_F(AsyncTest, TheResultOfAnOlderRunIsDropped) {
    rx::Container container;
    QStringList states;
    auto sub =
        container.listen(doubled, [&](const rx::AsyncValue<int>& v) { states << describe(v); });
    auto n = container.read(input.notifier());
    n->set(5);  // takes 500 ms
    clock.advance(10ms);
    n->set(1);  // takes 100 ms, finishes first
    // This is long enough for every run to end. The run for 5 would deliver 10 at 500 ms, but by
    // then it has been replaced; only the newest run, for 1, may announce its 2.
    clock.advance(1s);
    EXPECT_EQ(states, (QStringList{"data 2"}));
    // One run for the initial 1, one for 5 and one for the second 1.
    EXPECT_EQ(builds, 3);
}

TEST_F(AsyncTest, AwaitingGivesTheDataOfTheNewestRun) {
    rx::Container container;
    auto first = container.read(doubled.future());
    // The await was begun for input 1 but follows the provider to its newest run. It gives 3 * 2 =
    // 6 after 300 ms, not 2 after 100 ms.
    container.read(input.notifier())->set(3);  // rebuilt while awaited
    EXPECT_EQ(runTask(std::move(first), &clock), 6);
    EXPECT_EQ(clock.elapsedMs(), 300);
    // Settled: at once, without waiting.
    EXPECT_EQ(runTask(container.read(doubled.future()), &clock), 6);
    EXPECT_EQ(clock.elapsedMs(), 300);

    container.read(input.notifier())->set(-2);
    // If the newest run fails, awaiting throws the exception of its builder.
    EXPECT_THROW(runTask(container.read(doubled.future()), &clock), std::runtime_error);
}

TEST_F(AsyncTest, AnAwaitedFutureHoldsItsProviderAlive) {
    rx::Container container;
    // Nobody listens to the provider here, so the unfinished await is the only thing that holds it
    // over the end of the turn.
    auto task = container.read(doubled.future());
    endOfTurn();
    EXPECT_TRUE(container.exists(doubled));
    EXPECT_EQ(runTask(std::move(task), &clock), 2);
    endOfTurn();
    // With the await finished that hold is gone, and the next end of a turn removes the provider.
    EXPECT_FALSE(container.exists(doubled));
}

TEST_F(AsyncTest, DisposalWhileAwaitedFailsTheAwaitAndStaleRefsThrow) {
    bool refFailed = false;
    rx::FutureProvider<int> late("late", [&](rx::Ref& ref) -> QCoro::Task<int> {
        co_await sleepFor(100ms);
        try {
            co_return ref.read(input);
        } catch (const rx::Error&) {
            refFailed = true;
            throw;
        }
    });
    auto container = std::make_unique<rx::Container>();
    auto task = container->read(late.future());
    // The container goes while the builder is still asleep. The waiting task fails with the error
    // for disposal, whereas the builder itself goes on and meets a ref that no longer serves.
    container.reset();
    try {
        runTask(std::move(task), &clock);
        FAIL() << "no error";
    } catch (const rx::Error& e) {
        EXPECT_STREQ(e.what(), "late was disposed while awaited");
    }
    // Makes sure the builder wakes and reaches ref.read. It has to happen before the test ends,
    // since the builder writes to the local refFailed.
    clock.advance(100ms);
    EXPECT_TRUE(refFailed);
}

TEST_F(AsyncTest, WatchingAFutureRebuildsOnceWhenItReloads) {
    int plusOneBuilds = 0;
    rx::FutureProvider<int> plusOne("plusOne", [&](rx::Ref& ref) -> QCoro::Task<int> {
        ++plusOneBuilds;
        // The future is watched before the wait, so that the dependency is known from the start of
        // the run. co_await binds tighter than +, so 1 is added to the awaited result.
        auto base = ref.watch(doubled.future());
        co_return co_await std::move(base) + 1;
    });
    rx::Container container;
    QStringList states;
    auto sub =
        container.listen(plusOne, [&](const rx::AsyncValue<int>& v) { states << describe(v); });
    clock.advance(100ms);
    container.read(input.notifier())->set(4);
    clock.advance(400ms);
    // One build at the start and one when doubled begins to reload. The arrival of its data only
    // resumes the waiting run: 4 * 2 + 1 = 9.
    EXPECT_EQ(plusOneBuilds, 2);
    EXPECT_EQ(states, (QStringList{"data 3", "loading 3", "data 9"}));
}

TEST_F(AsyncTest, FutureFamiliesAndOverrides) {
    rx::FutureProviderFamily<qint64, QString> configProvider(
        "configProvider", [](rx::Ref&, const qint64& id) -> QCoro::Task<QString> {
            co_await sleepFor(10ms);
            co_return QStringLiteral("config %1").arg(id);
        });
    // The override applies to the key 2 alone; the key 1 still runs the builder.
    rx::Container container({configProvider(2).overrideWithValue("fake")});
    EXPECT_EQ(runTask(container.read(configProvider(1).future()), &clock), "config 1");
    EXPECT_EQ(container.read(configProvider(2)).value(), "fake");  // settled at once
}

TEST(Stream, DeliversEventsKeepsDataOnErrorsAndCancelsWhenRebuiltOrDisposed) {
    rx::StreamController<int> db;
    auto filter = test::holderProvider<int>("filter", 0);
    int starts = 0;
    rx::StreamProvider<int> rows("rows", [&](rx::Ref& ref) {
        // The value is not used; watching the filter is what makes a change to it open the stream
        // anew.
        ref.watch(filter);
        ++starts;
        return db.stream();
    });
    rx::Container container;
    QStringList states;
    auto sub = container.listen(
        rows, [&](const rx::AsyncValue<int>& v) { states << describe(v); }, rx::Fire::immediately);
    EXPECT_EQ(db.listenerCount(), 1);
    db.add(1);
    // An error does not end the subscription: the data 1 stays visible beside it, and the next
    // event is delivered as usual.
    db.addError(std::make_exception_ptr(std::runtime_error("query failed")));
    db.add(2);
    container.read(filter.notifier())->set(1);
    EXPECT_EQ(db.listenerCount(), 1);  // the old listen was cancelled
    EXPECT_EQ(starts, 2);
    db.add(3);
    sub.close();
    endOfTurn();
    // Once the last listener is closed and the turn has ended, the provider is disposed of and
    // takes its subscription with it.
    EXPECT_EQ(db.listenerCount(), 0);
    EXPECT_EQ(states, (QStringList{"loading -", "data 1", "error query failed 1", "data 2",
                                   "loading 2", "data 3"}));
}

TEST(Stream, AValueAtHandIsDataAtOnceAndAwaitable) {
    rx::StreamProvider<int> ready("ready", [](rx::Ref&) { return rx::Stream<int>::of({7}); });
    rx::Container container;
    // The stream has its value ready when it is listened to, so the very first read skips the
    // loading state.
    EXPECT_EQ(describe(container.read(ready)), "data 7");
    EXPECT_EQ(runTask(container.read(ready.future())), 7);
}

// A database-backed list: changed in memory first, confirmed by the watched query later.
class Scripts : public rx::StreamNotifier<QList<QString>> {
public:
    // The controller is taken by value, and events added through the test's own copy still arrive
    // here, so the copies share one stream.
    explicit Scripts(rx::StreamController<QList<QString>> db) : _db(std::move(db)) {}
    rx::Stream<QList<QString>> build() override { return _db.stream(); }
    // Only the lists carried count; none on both sides is equal.
    bool updateShouldNotify(const State& previous, const State& next) const override {
        // The pointer is null as long as there is no data. Going from loading to an error without
        // data is therefore silent, while the first list is announced.
        const auto* a = previous.valueOrNull();
        const auto* b = next.valueOrNull();
        if (!a || !b)
            return (a == nullptr) != (b == nullptr);
        return *a != *b;
    }
    void put(const QString& script) {
        // Before the first delivery there is no list yet, so the new script starts from an empty
        // one.
        auto list = state().valueOr({});
        list.append(script);
        setData(list);
    }

private:
    rx::StreamController<QList<QString>> _db;
};

TEST(Stream, AStreamNotifierIsSetInMemoryAndConfirmedByItsStream) {
    rx::StreamController<QList<QString>> db;
    rx::StreamNotifierProvider<Scripts> scriptsProvider(
        "scriptsProvider", [db] { return std::make_shared<Scripts>(db); });
    rx::Container container;
    QList<QList<QString>> seen;
    auto sub = container.listen(scriptsProvider, [&](const rx::AsyncValue<QList<QString>>& v) {
        // The marker would make an announcement without any list visible in the result.
        seen << v.valueOr({QStringLiteral("<none>")});
    });
    db.add({"a"});
    container.read(scriptsProvider.notifier())->put("b");
    db.add({"a", "b"});  // the query confirms: nothing new
    db.addError(std::make_exception_ptr(std::runtime_error("locked")));
    // Four things happen, but only two are announced: the first delivery and the put. The
    // confirmation brings an equal list, and the error leaves the list as it was.
    EXPECT_EQ(seen, (QList<QList<QString>>{{"a"}, {"a", "b"}}));
    // The silent error is still part of the state, so a reader sees it and an await throws it.
    EXPECT_TRUE(container.read(scriptsProvider).hasError());
    EXPECT_THROW(runTask(container.read(scriptsProvider.future())), std::runtime_error);
}

// A plain list that follows a stream, as the profile list does: each delivery builds it again,
// and only a list with other contents is announced.
class Profiles : public rx::Notifier<QList<QString>> {
public:
    explicit Profiles(rx::StreamProvider<QList<QString>> stream) : _stream(std::move(stream)) {}
    // While the stream has delivered nothing, the list is empty. Each delivery builds the list
    // again and so replaces whatever was set in memory since the one before.
    QList<QString> build() override { return ref().watch(_stream).valueOr({}); }
    bool updateShouldNotify(const QList<QString>& previous,
                            const QList<QString>& next) const override {
        return previous != next;
    }

private:
    rx::StreamProvider<QList<QString>> _stream;
};

TEST(Stream, ANotifierBuiltFromAStreamFollowsItsDeliveries) {
    rx::StreamController<QList<QString>> db;
    rx::StreamProvider<QList<QString>> profilesStreamProvider(
        "profilesStreamProvider", [db](rx::Ref&) { return db.stream(); });
    rx::NotifierProvider<Profiles> profilesProvider(
        "profilesProvider", [=] { return std::make_shared<Profiles>(profilesStreamProvider); },
        {rx::keepAlive});
    rx::Container container;
    QList<QList<QString>> seen;
    auto sub = container.listen(
        profilesProvider, [&](const QList<QString>& v) { seen << v; }, rx::Fire::immediately);
    db.add({"a"});
    // The change shows at once, without waiting for the stream. The delivery below then brings an
    // equal list and causes no second announcement.
    container.read(profilesProvider.notifier())->set({"a", "b"});  // in memory first
    db.add({"a", "b"});                                            // the table confirms it
    db.add({"b"});
    endOfTurn();
    EXPECT_TRUE(container.exists(profilesStreamProvider));  // kept by the list that watches it
    // The empty list at the front comes from firing on attaching, before any delivery. After it
    // come the first delivery, the change in memory and the removal of "a".
    EXPECT_EQ(seen, (QList<QList<QString>>{{}, {"a"}, {"a", "b"}, {"b"}}));
}

}  // namespace
