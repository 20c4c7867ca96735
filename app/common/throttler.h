#pragma once

#include <functional>
#include <map>

#include "common/scheduler.h"
#include "common/timer_key.h"

namespace ostrune {

inline constexpr Duration kDefaultTimerDuration = std::chrono::milliseconds(600);

// Of a burst under one key, the first call's action runs once: at the start of the window
// with fire, at its end without.
class Throttler {
public:
    // True when the call was dropped because the key is busy.
    bool call(const TimerKey& key, std::function<void()> action,
              Duration duration = kDefaultTimerDuration, bool fire = false);
    void cancel(const TimerKey& key);
    bool isBusy(const TimerKey& key) const;

private:
    std::map<TimerKey, Scheduler::TimerId> _timers;
};

Throttler& throttler();

}  // namespace ostrune
