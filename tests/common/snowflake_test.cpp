/*
 * Checks the process-wide id generator on a clock that is moved by hand, so that the expected
 * millisecond and sequence of an id can be worked out exactly. The fixture picks a base time and
 * installs the clock as the global scheduler before the test body runs. The tests then cover the
 * bit layout, a full sequence, a clock that steps back, concurrent draws and ids that are passed
 * in.
 */
#include "common/snowflake.h"

#include <gtest/gtest.h>

#include <QSet>
#include <atomic>
#include <thread>
#include <vector>

#include "common/scheduler.h"

using namespace ostrune;

namespace {

// A wall clock that only the test moves, also backwards; safe to read from any thread.
class SteppedClock final : public Scheduler {
public:
    // At most one may live at a time: the destructor leaves no scheduler installed, whatever was
    // set before.
    explicit SteppedClock(qint64 ms) : _ms(ms) { setScheduler(this); }
    ~SteppedClock() override { setScheduler(nullptr); }
    void set(qint64 ms) { _ms = ms; }
    qint64 ms() const { return _ms; }

    TimerId schedule(Duration, std::function<void()>) override { return 0; }
    void cancel(TimerId) override {}
    bool isPending(TimerId) const override { return false; }
    qint64 monotonicMs() const override { return _ms; }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(_ms); }

private:
    std::atomic<qint64> _ms;
};

qint64 sequenceOf(qint64 id) {
    return id & Snowflake::sequenceMask;
}

// The generator is process-wide; every test starts its clock past anything issued before.
qint64 freshBase() {
    static qint64 next = 3471292800000;  // 2080-01-01; ids overflow in 2093
    // A day is far more than a test moves its clock, so the ids of one test stay below the base of
    // the next.
    next += 86400000;
    return next;
}

struct SnowflakeTest : ::testing::Test {
    // Must stay above clock, which is initialized from it.
    qint64 base = freshBase();
    SteppedClock clock{base};
};

TEST_F(SnowflakeTest, IdLayout) {
    QList<qint64> ids;
    for (int i = 0; i < 6; ++i)
        ids.append(snowflake().id());
    const qint64 millis = (base - Snowflake::epoch) << 22;
    // 4096 is a 1 in the ten-bit field above the twelve sequence bits; 4101 = 4096 + 5 is the
    // sixth id, with sequence 5.
    EXPECT_EQ(ids[0], millis + 4096);
    EXPECT_EQ(ids[5], millis + 4101);
    EXPECT_EQ(Snowflake::timestampOf(ids[0]), base);
    EXPECT_EQ((ids[0] >> 12) & 1023, 1);

    clock.set(base + 1);
    const qint64 next = snowflake().id();
    EXPECT_EQ(Snowflake::timestampOf(next), base + 1);
    EXPECT_EQ(sequenceOf(next), 0);
    // 1000 ms after the epoch, the first id is 1000 * 2^22 + 4096.
    EXPECT_EQ((qint64(1000) << Snowflake::timestampShift) | 4096, 4194308096);
}

TEST_F(SnowflakeTest, MillisecondRunsOutOfSequence) {
    QList<qint64> ids;
    // One more than the 4096 sequence values of a millisecond: the last id has to borrow base + 1
    // while the clock still stands at base.
    for (int i = 0; i < 4097; ++i)
        ids.append(snowflake().id());
    EXPECT_EQ(Snowflake::timestampOf(ids[4095]), base);
    EXPECT_EQ(sequenceOf(ids[4095]), 4095);
    EXPECT_EQ(Snowflake::timestampOf(ids[4096]), base + 1);
    EXPECT_EQ(sequenceOf(ids[4096]), 0);
    for (qsizetype i = 1; i < ids.size(); ++i)
        ASSERT_LT(ids[i - 1], ids[i]);

    // The clock has not reached that millisecond yet: keep counting in it.
    const qint64 more = snowflake().id();
    EXPECT_EQ(Snowflake::timestampOf(more), base + 1);
    EXPECT_EQ(sequenceOf(more), 1);

    clock.set(base + 5);
    const qint64 later = snowflake().id();
    EXPECT_EQ(Snowflake::timestampOf(later), base + 5);
    EXPECT_EQ(sequenceOf(later), 0);
}

TEST_F(SnowflakeTest, ClockSteppingBackNeitherFailsNorRepeats) {
    qint64 previous = snowflake().id();
    qint64 at = base;
    for (qint64 back : {5, 3600000}) {
        clock.set(at - back);
        // 5000 ids do not fit into one millisecond, so the generator also has to move on to
        // another one while the clock lags behind.
        for (int i = 0; i < 5000; ++i) {
            const qint64 id = snowflake().id();
            ASSERT_GT(id, previous) << "back " << back;
            previous = id;
        }
        // Once the clock is past the last id's millisecond, ids follow it again.
        at = Snowflake::timestampOf(previous) + 1;
        clock.set(at);
        previous = snowflake().id();
        EXPECT_EQ(Snowflake::timestampOf(previous), at);
        EXPECT_EQ(sequenceOf(previous), 0);
    }
}

TEST_F(SnowflakeTest, ThreadsNeverDrawTheSameId) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 20000;
    std::vector<std::vector<qint64>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it; each thread fills its own vector, so
        // no lock is needed.
        threads.emplace_back([&, t] {
            drawn[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i) {
                // Thread 0 alone moves the clock, 20 ms in all, so no step is lost between reading
                // and setting it. That leaves room for 21 * 4096 = 86016 ids, fewer than the
                // 160000 drawn: the generator must run ahead of the clock.
                if (i % 1000 == 0 && t == 0)
                    clock.set(clock.ms() + 1);
                drawn[t].push_back(snowflake().id());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    QSet<qint64> all;
    for (const auto& ids : drawn) {
        for (qsizetype i = 1; i < static_cast<qsizetype>(ids.size()); ++i) {
            ASSERT_LT(ids[i - 1], ids[i]);
        }
        for (qint64 id : ids)
            all.insert(id);
    }
    EXPECT_EQ(all.size(), kThreads * kPerThread);
}

TEST_F(SnowflakeTest, BuildIdKeepsAGivenId) {
    EXPECT_EQ(Snowflake::buildId(42), 42);
    const qint64 before = snowflake().id();
    const qint64 built = Snowflake::buildId(std::nullopt);
    EXPECT_GT(built, before);
}

}  // namespace
