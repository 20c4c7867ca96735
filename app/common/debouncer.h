#pragma once

#include <functional>
#include <map>
#include <optional>

#include "common/scheduler.h"
#include "common/throttler.h"
#include "common/timer_key.h"

namespace ostrune {

// Of a burst under one key, only the last call runs, one duration after it.
class Debouncer {
public:
    void call(const TimerKey& key, std::function<void()> action,
              std::optional<Duration> duration = std::nullopt);
    void cancel(const TimerKey& key);
    bool isPending(const TimerKey& key) const;

private:
    std::map<TimerKey, Scheduler::TimerId> _timers;
};

Debouncer& debouncer();

}  // namespace ostrune
