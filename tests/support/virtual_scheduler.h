#pragma once

#include <map>
#include <utility>

#include "common/scheduler.h"

namespace ostrune::test {

// Virtual time: timers fire only when a test advances the clock, in due order (ties in the
// order they were armed). Installs itself as the process scheduler while it lives.
class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0)));
    ~VirtualScheduler() override;

    TimerId schedule(Duration delay, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    bool isPending(TimerId id) const override;
    qint64 monotonicMs() const override { return _nowMs; }
    QDateTime now() const override { return _start.addMSecs(_nowMs); }

    // Moves time forward by delta, firing every timer that falls due on the way.
    void advance(Duration delta);
    // Fires the next pending timer, moving time to it; false when none is pending.
    bool advanceToNext();
    qsizetype pendingCount() const { return static_cast<qsizetype>(_queue.size()); }
    // Virtual ms at which the last pending timer falls due, or -1 when none is pending.
    qint64 latestDueMs() const { return _queue.empty() ? -1 : _queue.rbegin()->first.first; }
    qint64 elapsedMs() const { return _nowMs; }
    // Moves only the wall clock (a user or the network setting the time); the monotonic clock
    // and the timers stay.
    void stepWallClock(Duration delta) { _start = _start.addMSecs(delta.count()); }

private:
    struct Entry {
        TimerId id;
        std::function<void()> fn;
    };
    QDateTime _start;
    qint64 _nowMs = 0;
    TimerId _nextId = 1;
    // (due, id) -> entry; ids grow, so ties fire in arming order.
    std::map<std::pair<qint64, TimerId>, std::function<void()>> _queue;
    std::map<TimerId, qint64> _due;
};

}  // namespace ostrune::test
