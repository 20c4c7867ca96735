// The real scheduler on the real clock: the order actions run in, cancelling, an action that
// schedules or cancels others, and one that throws. Only orders and counts are checked, never
// how long anything took.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include "common/scheduler.h"
#include "wait_until.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

struct RealSchedulerTest : ::testing::Test {
    RealScheduler scheduler;
    QStringList ran;

    std::function<void()> record(const QString& label) {
        return [this, label] { ran << label; };
    }
};

TEST_F(RealSchedulerTest, ActionsRunByDeadlineAndEqualDeadlinesInTheOrderScheduled) {
    struct Case {
        const char* label;
        Duration delay;
    };
    const Case cases[] = {{"a", 40ms}, {"b", 5ms}, {"c", 5ms}, {"d", 0ms}, {"e", -3ms}};
    for (const Case& c : cases)
        scheduler.schedule(c.delay, record(QString::fromLatin1(c.label)));
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 5; }));
    // A negative delay counts as none.
    EXPECT_EQ(ran, (QStringList{"d", "e", "b", "c", "a"}));
}

TEST_F(RealSchedulerTest, CancelledActionsNeverRunAndIdsAreNeverReused) {
    QList<Scheduler::TimerId> ids;
    for (int i = 0; i < 10000; ++i)
        ids << scheduler.schedule(Duration(i % 7), record(QStringLiteral("cancelled")));
    for (int i = 1; i < ids.size(); ++i)
        ASSERT_GT(ids[i], ids[i - 1]);
    const Scheduler::TimerId kept = scheduler.schedule(10ms, record(QStringLiteral("kept")));
    EXPECT_TRUE(scheduler.isPending(ids.first()));
    for (const Scheduler::TimerId id : ids)
        scheduler.cancel(id);
    // Unknown and already cancelled ids are ignored.
    scheduler.cancel(ids.first());
    scheduler.cancel(kept + 1000);
    EXPECT_FALSE(scheduler.isPending(ids.first()));
    EXPECT_TRUE(scheduler.isPending(kept));
    ASSERT_TRUE(test::waitUntil([&] { return !ran.isEmpty(); }));
    EXPECT_EQ(ran, QStringList{"kept"});
    EXPECT_FALSE(scheduler.isPending(kept));
    EXPECT_GT(scheduler.schedule(0ms, [] {}), kept);
}

TEST_F(RealSchedulerTest, ActionsThatScheduleOrCancelOthers) {
    Scheduler::TimerId doomed = 0;
    // "first" cancels the later "doomed" and schedules "again" at once; "second" was due
    // before "again" existed and runs first.
    scheduler.schedule(0ms, [&] {
        ran << QStringLiteral("first");
        scheduler.cancel(doomed);
        scheduler.schedule(0ms, record(QStringLiteral("again")));
    });
    scheduler.schedule(0ms, record(QStringLiteral("second")));
    doomed = scheduler.schedule(20ms, record(QStringLiteral("doomed")));
    scheduler.schedule(30ms, record(QStringLiteral("last")));
    ASSERT_TRUE(test::waitUntil([&] { return ran.contains(QStringLiteral("last")); }));
    EXPECT_EQ(ran, (QStringList{"first", "second", "again", "last"}));
}

TEST_F(RealSchedulerTest, AnActionThatSpinsAnEventLoopLetsTheOthersRun) {
    QEventLoop loop;
    // Both pending before either runs: the first waits in a loop of its own for the second.
    scheduler.schedule(0ms, [&] {
        ran << QStringLiteral("outer");
        // Only a way out should the inner action never come; no time is checked.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        ran << QStringLiteral("outer done");
    });
    scheduler.schedule(1ms, [&] {
        ran << QStringLiteral("inner");
        loop.quit();
    });
    ASSERT_TRUE(test::waitUntil([&] { return ran.size() == 3; }, 20s));
    EXPECT_EQ(ran, (QStringList{"outer", "inner", "outer done"}));
}

TEST_F(RealSchedulerTest, AnActionThatThrowsIsReportedAndTheOthersStillRun) {
    QStringList reported;
    setUnhandledErrorReporter([&](const QString& text) { reported << text; });
    scheduler.schedule(0ms, [] { throw std::runtime_error("broken action"); });
    scheduler.schedule(0ms, record(QStringLiteral("after")));
    const bool done = test::waitUntil([&] { return !ran.isEmpty(); });
    setUnhandledErrorReporter({});
    ASSERT_TRUE(done);
    EXPECT_EQ(ran, QStringList{"after"});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().contains(QStringLiteral("broken action")));
}

}  // namespace
