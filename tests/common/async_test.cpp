/*
 * Drives the coroutine helpers with a virtual clock and checks what they return and at which
 * moment. runTask carries a task to its result by moving that clock, so delays of minutes cost no
 * real waiting. Timers can still be pending when it returns, and some tests move the clock on to
 * see the late effects. The cancel token needs no clock, since its listeners run inside cancel
 * itself.
 */
#include "common/async.h"

#include <gtest/gtest.h>

#include "run_task.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::runTask;
using test::VirtualScheduler;

namespace {

QCoro::Task<int> valueAfter(Duration delay, int value) {
    co_await sleepFor(delay);
    co_return value;
}

// The throw comes after a suspension, so the error travels inside the task and surfaces where the
// task is awaited, not where failAfter is called.
QCoro::Task<int> failAfter(Duration delay) {
    co_await sleepFor(delay);
    throw std::runtime_error("failed");
}

struct AsyncTest : ::testing::Test {
    VirtualScheduler clock;
};

TEST_F(AsyncTest, WithTimeoutGivesEarlyResultAndStillRunsOnLast) {
    qint64 onLastAt = -1;
    qint64 resultAt = -1;
    // A coroutine lambda reads its captures from the closure object and not from its own frame, so
    // the closure has to live until the task has ended.
    auto body = [&]() -> QCoro::Task<int> {
        int v = co_await withTimeout(
            valueAfter(1s, 7), [&] { onLastAt = clock.elapsedMs(); }, [] { return -1; }, 10s);
        resultAt = clock.elapsedMs();
        co_return v;
    };
    EXPECT_EQ(runTask(body(), &clock), 7);
    EXPECT_EQ(resultAt, 1000);
    // runTask came back at 1 s with the value, but the onLast callback is still waiting. Its time
    // is the limit plus 300 ms, 10000 + 300 = 10300, even though the result was early.
    while (clock.advanceToNext()) {
    }
    EXPECT_EQ(onLastAt, 10300);
}

TEST_F(AsyncTest, WithTimeoutGivesFallbackAndIgnoresLateValue) {
    qint64 resultAt = -1;
    auto body = [&]() -> QCoro::Task<int> {
        int v = co_await withTimeout(
            valueAfter(20s, 7), [] {}, [] { return -1; }, 6s);
        resultAt = clock.elapsedMs();
        co_return v;
    };
    EXPECT_EQ(runTask(body(), &clock), -1);
    EXPECT_EQ(resultAt, 6000);
    // The clock stands at 6 s, so this step reaches 36 s and passes the value due at 20 s.
    clock.advance(30s);  // the late value arrives and is dropped without harm
}

TEST_F(AsyncTest, WithTimeoutDefaultsTo180Seconds) {
    qint64 onLastAt = -1;
    auto body = [&]() -> QCoro::Task<int> {
        co_return co_await withTimeout(
            valueAfter(1000s, 1), [&] { onLastAt = clock.elapsedMs(); }, [] { return 0; });
    };
    EXPECT_EQ(runTask(body(), &clock), 0);
    EXPECT_EQ(clock.elapsedMs(), 180000);
    // Without this step the clock would still be at 180000 and the callback due at 180300 would
    // not have run.
    clock.advance(1000s);  // lets the slow task end
    EXPECT_EQ(onLastAt, 180300);
}

// The error at 1 s comes before the 5 s limit, so it must reach the caller and not be replaced by
// the fallback 0.
TEST_F(AsyncTest, WithTimeoutPassesErrorsThrough) {
    auto body = [&]() -> QCoro::Task<int> {
        co_return co_await withTimeout(
            failAfter(1s), [] {}, [] { return 0; }, 5s);
    };
    EXPECT_THROW(runTask(body(), &clock), std::runtime_error);
}

TEST_F(AsyncTest, RetryRunsThreeTimes200msApartAndGivesLastResult) {
    QList<qint64> attempts;
    auto task = [&]() -> QCoro::Task<QList<int>> {
        attempts.append(clock.elapsedMs());
        co_return QList<int>{};
    };
    // The predicate says whether to try again, so an empty list is refused each time. Once the
    // three default attempts are used up, the last result is returned instead of an error.
    auto result = runTask(retry(task, [](const QList<int>& l) { return l.isEmpty(); }), &clock);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(attempts, QList<qint64>({0, 200, 400}));
}

TEST_F(AsyncTest, RetryStopsOnAcceptableResult) {
    int calls = 0;
    auto task = [&]() -> QCoro::Task<int> { co_return ++calls; };
    // The first call gives 1, which the predicate refuses, and the second gives 2, which ends the
    // loop with one attempt unused.
    EXPECT_EQ(runTask(retry(task, [](int v) { return v < 2; }), &clock), 2);
    EXPECT_EQ(calls, 2);
}

// With zero attempts there is no last result to hand back, so retry has to throw. The try block is
// there because the message is checked as well as the type.
TEST_F(AsyncTest, RetryWithNoAttemptsFailsWithoutRunning) {
    int calls = 0;
    auto task = [&]() -> QCoro::Task<int> { co_return ++calls; };
    try {
        runTask(retry(
                    task, [](int) { return true; }, 200ms, 0),
                &clock);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "retry error");
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(AsyncTest, CompleterCompletesOnceAndSafeCompleterIsIdempotent) {
    Completer<QString> c;
    safeCompleter(c);
    EXPECT_TRUE(c.isCompleted());
    // A plain second complete is an error, whereas safeCompleter may be called again; the waiter
    // then sees the default value from its first call.
    EXPECT_THROW(c.complete("late"), std::logic_error);
    safeCompleter(c);
    EXPECT_EQ(runTask(c.future(), &clock), QString());
}

TEST_F(AsyncTest, CompleterResumesEveryWaiter) {
    Completer<int> c;
    int sum = 0;
    auto waiter = [&]() -> QCoro::Task<> {
        int v = co_await c.future();
        sum += v;
    };
    // QCoro tasks start at once, so both calls run up to their co_await and are suspended before
    // the value exists. The sum of 0 below confirms it.
    auto a = waiter();
    auto b = waiter();
    EXPECT_EQ(sum, 0);
    c.complete(5);
    // Both waiters have resumed by the time complete returns, without the clock moving: 5 + 5 =
    // 10.
    EXPECT_EQ(sum, 10);
}

// Uses a string because moving it out for the first waiter would leave the second with an empty
// one, which an int could not reveal.
TEST_F(AsyncTest, EveryWaiterGetsTheWholeValue) {
    Completer<QString> c;
    QStringList got;
    auto waiter = [&]() -> QCoro::Task<> {
        QString v = co_await c.future();
        got << v;
    };
    auto a = waiter();
    auto b = waiter();
    c.complete(QStringLiteral("hello"));
    EXPECT_EQ(runTask(c.future(), &clock), "hello") << "a waiter after completion";
    EXPECT_EQ(got, QStringList({"hello", "hello"}));
}

TEST_F(AsyncTest, SingleFlightSharesOneRun) {
    SingleFlight<int> flight;
    int runs = 0;
    auto op = [&]() -> QCoro::Task<int> {
        ++runs;
        co_await sleepFor(1s);
        co_return runs * 10;
    };
    auto both = [&]() -> QCoro::Task<int> {
        // Both runs are requested before either is awaited, so the second call finds the first
        // still in its 1 s sleep and joins it. Each then yields 1 * 10, which makes 20 together.
        auto first = flight.run(op);
        auto second = flight.run(op);
        int a = co_await std::move(first);
        int b = co_await std::move(second);
        co_return a + b;
    };
    EXPECT_EQ(runTask(both(), &clock), 20);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(flight.isRunning());
    // This is 20 by another route: the new run raises runs to 2 and returns 2 * 10.
    EXPECT_EQ(runTask(flight.run(op), &clock), 20) << "a later call starts a new run";
}

TEST_F(AsyncTest, SingleFlightSharesErrors) {
    SingleFlight<void> flight;
    auto op = [&]() -> QCoro::Task<> {
        co_await sleepFor(1s);
        throw std::runtime_error("down");
    };
    auto both = [&]() -> QCoro::Task<int> {
        auto first = flight.run(op);
        auto second = flight.run(op);
        int errors = 0;
        try {
            co_await std::move(first);
        } catch (const std::runtime_error&) {
            ++errors;
        }
        // The second task is awaited in its own try block, because the shared error has to be
        // thrown to each caller separately.
        try {
            co_await std::move(second);
        } catch (const std::runtime_error&) {
            ++errors;
        }
        co_return errors;
    };
    EXPECT_EQ(runTask(both(), &clock), 2);
    EXPECT_FALSE(flight.isRunning());
}

TEST_F(AsyncTest, SerialChainRunsInOrderWhateverTheOutcome) {
    SerialChain chain;
    QStringList log;
    auto step = [&](QString name, Duration d, bool fail) {
        // name is read again after the sleep and lives in the closure, so the chain must keep the
        // callable alive until the step has ended.
        return [&log, name, d, fail]() -> QCoro::Task<> {
            log << name + " start";
            co_await sleepFor(d);
            log << name + " end";
            if (fail)
                throw std::runtime_error("step failed");
        };
    };
    auto all = [&]() -> QCoro::Task<> {
        auto a = chain.run(step("a", 3s, true));
        auto b = chain.run(step("b", 1s, false));
        try {
            co_await std::move(a);
        } catch (const std::runtime_error&) {
            log << "a failed";
        }
        co_await std::move(b);
    };
    runTask(all(), &clock);
    // "b start" comes before "a failed" because the chain moves on to b before the caller awaiting
    // a is resumed. The failure of a at 3 s does not stop b, which ends at 4 s.
    EXPECT_EQ(log, QStringList({"a start", "a end", "b start", "a failed", "b end"}));
    EXPECT_TRUE(chain.isIdle());
}

TEST(CancelTokenTest, CancellingRunsEachListenerOnceInOrder) {
    CancelToken token;
    const CancelToken copy = token;
    QStringList log;
    token.onCancel([&] { log << "a"; });
    // Declared before its listener exists, because listener b captures it by reference. It is read
    // only when cancel runs, and by then it holds the real id.
    CancelToken::ListenerId c = 0;
    // A listener may remove one that has not run yet.
    token.onCancel([&] {
        log << "b";
        token.removeListener(c);
    });
    c = token.onCancel([&] { log << "c"; });
    const auto d = token.onCancel([&] { log << "d"; });
    token.onCancel([&] { log << "e"; });
    token.removeListener(d);

    EXPECT_FALSE(copy.isCancelled());
    token.cancel();
    // The second cancel must do nothing, or the log below would hold the letters twice. The copy
    // made earlier sees the change because copies share one state.
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_EQ(log, QStringList({"a", "b", "e"}));

    // Too late to wait: it runs at once.
    token.onCancel([&] { log << "late"; });
    EXPECT_EQ(log.last(), "late");
}

}  // namespace
