#include "common/snowflake.h"

#include "common/scheduler.h"

namespace ostrune {

namespace {
// The injectable scheduler's clock, so tests can step it.
qint64 currentMillis() {
    return scheduler().now().toMSecsSinceEpoch();
}
}  // namespace

Snowflake& snowflake() {
    static Snowflake instance;
    return instance;
}

qint64 Snowflake::_getNextMillis(qint64 lastTimestamp) const {
    return std::max(currentMillis(), lastTimestamp + 1);
}

qint64 Snowflake::id() {
    std::lock_guard lock(_mutex);
    const qint64 now = currentMillis();
    if (now > _lastTimestamp) {
        _lastTimestamp = now;
        _sequence = 0;
    } else {
        // Same millisecond, or the clock went back: stay on the last millisecond issued.
        _sequence = (_sequence + 1) & sequenceMask;
        if (_sequence == 0)
            _lastTimestamp = _getNextMillis(_lastTimestamp);
    }
    return ((_lastTimestamp - epoch) << timestampShift) | (workerId << workerIdShift) | _sequence;
}

qint64 Snowflake::buildId(std::optional<qint64> id) {
    return id ? *id : snowflake().id();
}

}  // namespace ostrune
