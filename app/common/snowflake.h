#pragma once

#include <QtGlobal>
#include <mutex>
#include <optional>

namespace ostrune {

// Time-ordered 64-bit ids: milliseconds since 2024-01-01 UTC in bits 22 and up, the worker id 1
// in bits 12..21 and a per-millisecond sequence in bits 0..11.
//
// There is one generator per process and it is locked, so ids drawn on workers never collide
// with ids drawn on the UI thread. Its time never runs backwards: when the clock steps back, or a
// millisecond's 4096 ids are used up, it keeps counting from the last millisecond it issued
// instead of failing or spinning, so ids stay unique and increasing.
class Snowflake {
public:
    static constexpr qint64 epoch = 1704067200000;
    static constexpr int timestampShift = 22;
    static constexpr int workerIdShift = 12;
    static constexpr qint64 workerId = 1;
    static constexpr qint64 sequenceMask = 4095;

    Snowflake(const Snowflake&) = delete;
    Snowflake& operator=(const Snowflake&) = delete;

    // The next id. Thread-safe.
    qint64 id();
    // The given id when present, otherwise a new one.
    static qint64 buildId(std::optional<qint64> id);

    // The millisecond (since the Unix epoch) an id carries.
    static qint64 timestampOf(qint64 id) { return (id >> timestampShift) + epoch; }

private:
    friend Snowflake& snowflake();
    Snowflake() = default;
    // The millisecond that follows the last one issued: the clock's when it has moved past it.
    qint64 _getNextMillis(qint64 lastTimestamp) const;

    std::mutex _mutex;
    qint64 _lastTimestamp = -1;
    qint64 _sequence = 0;
};

Snowflake& snowflake();

}  // namespace ostrune
