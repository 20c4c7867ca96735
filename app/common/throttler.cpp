/*
 * Drops repeated calls under a key while its window is open. A key is busy exactly while _timers
 * holds it: call enters it, and the timer's firing or cancel removes it.
 */
#include "common/throttler.h"

namespace ostrune {

Throttler& throttler() {
    static Throttler instance;
    return instance;
}

bool Throttler::call(const TimerKey& key, std::function<void()> action, Duration duration,
                     bool fire) {
    if (isBusy(key))
        return true;
    Scheduler::TimerId id = 0;
    if (fire) {
        // Runs before the key is entered, so an action that throws leaves the key free.
        action();
        id = scheduler().schedule(duration, [this, key] { _timers.erase(key); });
    } else {
        id = scheduler().schedule(duration, [this, key, action = std::move(action)] {
            // The key stays busy while the action runs and is freed even if it throws.
            struct Free {
                Throttler* t;
                TimerKey k;
                ~Free() { t->_timers.erase(k); }
            } free{this, key};
            action();
        });
    }
    _timers[key] = id;
    return false;
}

void Throttler::cancel(const TimerKey& key) {
    auto it = _timers.find(key);
    if (it == _timers.end())
        return;
    // Without fire this discards the waiting action; with fire it only ends the window early.
    scheduler().cancel(it->second);
    _timers.erase(it);
}

bool Throttler::isBusy(const TimerKey& key) const {
    return _timers.contains(key);
}

}  // namespace ostrune
