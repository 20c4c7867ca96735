#pragma once

// The receiving side of the bridge's run time: numbered ports that the library posts to from
// its own threads; every message is handed to the port's handler on the UI thread, in the
// order it was posted.
//
// A port of IPC frames is bounded between the library's thread and the UI thread, so a core
// that sends faster than the application reads can neither flood its memory nor starve its
// replies: log lines and finished connections (the events a busy application may lose) queue
// apart, at most FrameLimits of them, and further ones are dropped and counted; every other
// frame (replies above all) is never dropped: once FrameLimits of them wait, the library's
// thread waits for room before it reads on. Queued events are handed over a few at a time, so a
// reply posted behind thousands of them is delivered next.

#include <QByteArray>
#include <QHash>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace ostrune {

// The frame type the binding adds to a frame stream after it dropped events: the payload is the
// number dropped, in decimal. The library itself never sends it.
inline constexpr uint8_t kFrameEventsDropped = 5;

class PortManager {
public:
    using Port = int64_t;
    // tag: one of the VESSIX_MSG_* values; value: the message's byte list (empty when none).
    using Handler = std::function<void(uint8_t tag, const QByteArray& value)>;

    struct FrameLimits {
        size_t events = 2048;                   // droppable events waiting for the UI thread
        size_t eventBytes = size_t(16) << 20;   // and their bytes
        size_t frames = 1024;                   // other frames waiting before the library waits
        size_t frameBytes = size_t(160) << 20;  // and their bytes: two messages of the largest size
        size_t batch = 8;                       // events handed over per turn of the event loop
    };

    // What waits for the UI thread on a frame port, and what was dropped there so far.
    struct Backlog {
        size_t events = 0;
        size_t frames = 0;
        uint64_t dropped = 0;
    };

    // Created on first use, which must happen on the UI thread.
    static PortManager& instance();

    Port open(Handler handler);
    // A port that carries the frames of an IPC stream, bounded as above.
    Port openFrames(Handler handler);
    void close(Port port);
    bool isOpen(Port port) const { return _handlers.contains(port); }

    // The UI thread is about to wait for the library's thread (a server stops): no post on a
    // frame port open now waits for room any more.
    void releaseFrameWaits();

    // For tests and benchmarks; applies to frame ports opened afterwards.
    static void setFrameLimits(FrameLimits limits);
    static FrameLimits frameLimits();
    Backlog backlog(Port port) const;

    // The run time's posting function: any thread. Returns 0 when the message was taken (a
    // dropped event counts as taken).
    static int32_t post(Port port, const uint8_t* message, int32_t length);

private:
    struct Lane;

    PortManager();
    void deliver(Port port, uint8_t tag, const QByteArray& value);
    void drainEvents(Port port, const std::shared_ptr<Lane>& lane);
    std::shared_ptr<Lane> laneOf(Port port) const;
    int32_t postFrame(Port port, const std::shared_ptr<Lane>& lane, uint8_t tag, QByteArray value);

    QObject* _context;
    QHash<Port, Handler> _handlers;
    std::atomic<Port> _next{1};
    mutable std::mutex _lanesMutex;  // guards _lanes
    QHash<Port, std::shared_ptr<Lane>> _lanes;
};

}  // namespace ostrune
