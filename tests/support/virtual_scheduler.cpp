/*
 * Keeps virtual time as a millisecond count that moves only when a test advances it. A pending
 * timer sits in two maps, one ordered by due time and id for firing, one keyed by id for
 * cancelling, and both must change together.
 */
#include "virtual_scheduler.h"

namespace ostrune::test {

VirtualScheduler::VirtualScheduler(QDateTime start) : _start(std::move(start)) {
    setScheduler(this);
}

VirtualScheduler::~VirtualScheduler() {
    setScheduler(nullptr);
}

Scheduler::TimerId VirtualScheduler::schedule(Duration delay, std::function<void()> fn) {
    const TimerId id = _nextId++;
    // A negative delay counts as zero, so no timer falls due before the present.
    const qint64 due = _nowMs + std::max<qint64>(0, delay.count());
    _queue.emplace(std::make_pair(due, id), std::move(fn));
    _due.emplace(id, due);
    return id;
}

void VirtualScheduler::cancel(TimerId id) {
    auto it = _due.find(id);
    if (it == _due.end())
        return;
    _queue.erase({it->second, id});
    _due.erase(it);
}

bool VirtualScheduler::isPending(TimerId id) const {
    return _due.contains(id);
}

void VirtualScheduler::advance(Duration delta) {
    const qint64 target = _nowMs + delta.count();
    while (!_queue.empty() && _queue.begin()->first.first <= target) {
        advanceToNext();
    }
    _nowMs = target;
}

bool VirtualScheduler::advanceToNext() {
    if (_queue.empty())
        return false;
    // The timer leaves both maps before its callback runs, so the callback may arm or cancel
    // others.
    auto node = _queue.extract(_queue.begin());
    _nowMs = std::max(_nowMs, node.key().first);
    _due.erase(node.key().second);
    dispatch(node.mapped());
    return true;
}

}  // namespace ostrune::test
