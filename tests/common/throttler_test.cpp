/*
 * Drives the throttler on a virtual clock and notes when each recorded action ran and under which
 * label. A call returns false when its action is accepted and true when the key is busy and the
 * action is dropped. Delayed actions run inside clock.advance.
 */
#include "common/throttler.h"

#include <gtest/gtest.h>

#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::VirtualScheduler;

namespace {

struct ThrottlerTest : ::testing::Test {
    // Declared before the throttler so that it is destroyed after it.
    VirtualScheduler clock;
    Throttler throttler;
    QList<qint64> runs;  // virtual ms at which an action ran
    QStringList labels;

    std::function<void()> record(const QString& label) {
        return [this, label] {
            runs.append(clock.elapsedMs());
            labels.append(label);
        };
    }
};

TEST_F(ThrottlerTest, BurstRunsFirstActionOnceAtEndOfWindow) {
    EXPECT_FALSE(throttler.call(FunctionTag::logs, record("first"), 300ms));
    clock.advance(100ms);
    EXPECT_TRUE(throttler.call(FunctionTag::logs, record("second"), 300ms));
    clock.advance(1000ms);
    // The second call neither replaces the action nor restarts the window: it runs at 300, not at
    // 400.
    EXPECT_EQ(runs, QList<qint64>({300}));
    EXPECT_EQ(labels, QStringList({"first"}));
    EXPECT_FALSE(throttler.isBusy(FunctionTag::logs));
}

TEST_F(ThrottlerTest, FireRunsAtOnceAndBlocksTheWindow) {
    EXPECT_FALSE(throttler.call(FunctionTag::requests, record("a"), 300ms, true));
    EXPECT_EQ(runs, QList<qint64>({0}));
    clock.advance(100ms);
    EXPECT_TRUE(throttler.call(FunctionTag::requests, record("b"), 300ms, true));
    clock.advance(250ms);
    EXPECT_FALSE(throttler.call(FunctionTag::requests, record("c"), 300ms, true));
    // "a" ran inside the call and did not run again when its window ended at 300; "c" found the
    // key free at 350.
    EXPECT_EQ(runs, QList<qint64>({0, 350}));
    EXPECT_EQ(labels, QStringList({"a", "c"}));
}

TEST_F(ThrottlerTest, CancelDropsPendingActionAndFreesKey) {
    throttler.call(FunctionTag::renderPause, record("dropped"), 5s);
    clock.advance(1s);
    throttler.cancel(FunctionTag::renderPause);
    EXPECT_FALSE(throttler.call(FunctionTag::renderPause, record("next"), 5s));
    // Reaches 11 s, past both 5 s and 6 s, so a cancelled action that was still pending would show
    // up.
    clock.advance(10s);
    EXPECT_EQ(labels, QStringList({"next"}));
}

TEST_F(ThrottlerTest, KeysAreIndependentAndTagsDifferFromTexts) {
    EXPECT_FALSE(throttler.call(FunctionTag::logs, record("tag")));
    EXPECT_FALSE(throttler.call(QStringLiteral("logs"), record("text")));
    // Built at run time, so the keys have to match by content.
    EXPECT_TRUE(throttler.call(QString("lo") + "gs", record("same text")));
    clock.advance(600ms);
    EXPECT_EQ(labels, QStringList({"tag", "text"}));
}

TEST_F(ThrottlerTest, KeyStaysBusyWhileActionRunsAndIsFreedWhenItThrows) {
    bool busyInside = false;
    throttler.call(FunctionTag::logs, [&] {
        busyInside =
            throttler.isBusy(FunctionTag::logs) || throttler.call(FunctionTag::logs, [] {}) == true;
        throw std::runtime_error("boom");
    });
    // The exception must not leave advance, or the test would fail here.
    clock.advance(600ms);
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(throttler.isBusy(FunctionTag::logs));
    EXPECT_FALSE(throttler.call(FunctionTag::logs, [] {}));
}

}  // namespace
