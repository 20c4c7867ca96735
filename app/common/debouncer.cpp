/*
 * Delays actions per key through the shared scheduler: the map holds the id of each key's waiting
 * timer, and an entry lives only until that timer fires or is cancelled.
 */
#include "common/debouncer.h"

namespace ostrune {

Debouncer& debouncer() {
    static Debouncer instance;
    return instance;
}

void Debouncer::call(const TimerKey& key, std::function<void()> action,
                     std::optional<Duration> duration) {
    // Drops the timer already waiting under this key, so a repeated call replaces the action and
    // restarts the full wait.
    cancel(key);
    const auto id = scheduler().schedule(duration.value_or(kDefaultTimerDuration),
                                         [this, key, action = std::move(action)] {
                                             // Freed first, so the action may debounce its own key
                                             // again.
                                             _timers.erase(key);
                                             action();
                                         });
    _timers[key] = id;
}

void Debouncer::cancel(const TimerKey& key) {
    auto it = _timers.find(key);
    if (it == _timers.end())
        return;
    scheduler().cancel(it->second);
    _timers.erase(it);
}

bool Debouncer::isPending(const TimerKey& key) const {
    return _timers.contains(key);
}

}  // namespace ostrune
