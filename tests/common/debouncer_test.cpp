/*
 * Checks which debounced actions run, and at what virtual time. Each recorded action notes its
 * label and the clock's reading, and nothing is due until a test advances the clock. A new call
 * under the same key replaces the pending one, while other keys, and a throttler using the same
 * key, go their own way.
 */
#include "common/debouncer.h"

#include <gtest/gtest.h>

#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::VirtualScheduler;

namespace {

struct DebouncerTest : ::testing::Test {
    VirtualScheduler clock;
    // Declared after clock, so it is destroyed first, while the scheduler still exists.
    Debouncer debouncer;
    QList<std::pair<QString, qint64>> runs;

    std::function<void()> record(const QString& label) {
        return [this, label] { runs.append({label, clock.elapsedMs()}); };
    }
};

TEST_F(DebouncerTest, OnlyLastCallOfBurstRunsAfterItsDuration) {
    debouncer.call(FunctionTag::savePreferences, record("1"));
    clock.advance(100ms);
    debouncer.call(FunctionTag::savePreferences, record("2"));
    clock.advance(100ms);
    debouncer.call(FunctionTag::savePreferences, record("3"));
    clock.advance(2s);
    ASSERT_EQ(runs.size(), 1);
    // The wait starts again with each call: the third comes at 200 ms and the default delay is 600
    // ms, which gives 800.
    EXPECT_EQ(runs[0], std::make_pair(QString("3"), qint64(800)));
}

TEST_F(DebouncerTest, DifferentKeysBothRun) {
    debouncer.call(FunctionTag::applyProfile, record("a"));
    clock.advance(100ms);
    debouncer.call(QStringLiteral("AddProxiesViewState_handleRealAdd_targets"), record("b"), 350ms);
    clock.advance(1s);
    // b was called later but is due first, at 100 + 350 = 450, against 0 + 600 for a.
    EXPECT_EQ(runs, (QList<std::pair<QString, qint64>>{{"b", 450}, {"a", 600}}));
}

TEST_F(DebouncerTest, CancelDropsPendingAction) {
    debouncer.call(FunctionTag::handleWill, record("x"), 300ms);
    EXPECT_TRUE(debouncer.isPending(FunctionTag::handleWill));
    debouncer.cancel(FunctionTag::handleWill);
    clock.advance(1s);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_FALSE(debouncer.isPending(FunctionTag::handleWill));
}

TEST_F(DebouncerTest, ActionMayDebounceItsOwnKeyAgain) {
    int count = 0;
    // Needs the written-out type, since a lambda held by auto could not name itself. Runs one and
    // two arm the key again and the third does not, so nothing is left pending.
    std::function<void()> again = [&] {
        if (++count < 3)
            debouncer.call(FunctionTag::updateGroups, again);
    };
    debouncer.call(FunctionTag::updateGroups, again);
    clock.advance(10s);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(DebouncerTest, SameKeyInThrottlerDoesNotInteract) {
    Throttler throttler;
    throttler.call(FunctionTag::logs, record("throttled"), 300ms);
    debouncer.call(FunctionTag::logs, record("debounced"), 300ms);
    clock.advance(300ms);
    EXPECT_EQ(runs.size(), 2);
}

}  // namespace
