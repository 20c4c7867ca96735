/*
 * Carries messages from the library's threads to handlers on the UI thread. post() checks and
 * copies the raw bytes on the calling thread; for a plain port it queues the delivery directly,
 * while a frame port goes through its Lane, where an event may be parked or dropped and other data
 * may wait for room. The handler table has no lock, so open(), close() and deliver() belong to the
 * UI thread. Lanes are shared between threads: _lanesMutex guards their table, a mutex in the lane
 * guards its counters, and where both are held the table's is taken first.
 */
#include "vessix/port_manager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <string_view>

#include "vessix.h"
#include "vessix/frame_kind.h"

namespace ostrune {

namespace {
// post() reads this instead of calling instance(), so a message that arrives before the manager
// exists gets -1 and cannot create it on a library thread.
std::atomic<PortManager*> gManager{nullptr};

std::mutex gLimitsMutex;
PortManager::FrameLimits gLimits;
}  // namespace

// Shared by pointer: a blocked poster or a queued call keeps its lane alive after close() has
// taken it out of the table.
struct PortManager::Lane {
    explicit Lane(FrameLimits l) : limits(l) {}

    const FrameLimits limits;
    std::mutex mutex;
    std::condition_variable room;
    std::deque<QByteArray> events;
    size_t eventBytes = 0;
    bool drainPosted = false;
    // Drops since the last notice, set back to 0 by drainEvents(); droppedTotal keeps growing for
    // backlog().
    uint64_t dropped = 0;
    uint64_t droppedTotal = 0;
    size_t frames = 0;
    size_t frameBytes = 0;
    bool released = false;

    // Tested before a frame is added, so the last one admitted may overshoot: with 159 MiB waiting
    // under a limit of 160 MiB, a 50 MiB frame still enters.
    bool full() const { return frames >= limits.frames || frameBytes >= limits.frameBytes; }
};

PortManager::PortManager() : _context(new QObject()) {}

PortManager& PortManager::instance() {
    // Never destroyed: the library may still post while the process winds down.
    static PortManager* manager = [] {
        auto* m = new PortManager();
        gManager.store(m);
        return m;
    }();
    return *manager;
}

void PortManager::setFrameLimits(FrameLimits limits) {
    std::lock_guard lock(gLimitsMutex);
    gLimits = limits;
}

PortManager::FrameLimits PortManager::frameLimits() {
    std::lock_guard lock(gLimitsMutex);
    return gLimits;
}

PortManager::Port PortManager::open(Handler handler) {
    const Port port = _next.fetch_add(1);
    _handlers.insert(port, std::move(handler));
    return port;
}

PortManager::Port PortManager::openFrames(Handler handler) {
    const Port port = open(std::move(handler));
    std::lock_guard lock(_lanesMutex);
    _lanes.insert(port, std::make_shared<Lane>(frameLimits()));
    return port;
}

void PortManager::close(Port port) {
    _handlers.remove(port);
    std::shared_ptr<Lane> lane;
    {
        std::lock_guard lock(_lanesMutex);
        lane = _lanes.take(port);
    }
    // A poster blocked in postFrame() must be woken here, because releaseFrameWaits() can no
    // longer find this lane. Its frame is still queued, and deliver() then discards it for want of
    // a handler.
    if (lane) {
        std::lock_guard lock(lane->mutex);
        lane->released = true;
        lane->room.notify_all();
    }
}

void PortManager::releaseFrameWaits() {
    std::lock_guard lock(_lanesMutex);
    for (const auto& lane : std::as_const(_lanes)) {
        std::lock_guard laneLock(lane->mutex);
        lane->released = true;
        lane->room.notify_all();
    }
}

std::shared_ptr<PortManager::Lane> PortManager::laneOf(Port port) const {
    std::lock_guard lock(_lanesMutex);
    return _lanes.value(port);
}

PortManager::Backlog PortManager::backlog(Port port) const {
    const auto lane = laneOf(port);
    if (!lane)
        return {};
    std::lock_guard lock(lane->mutex);
    return {lane->events.size(), lane->frames, lane->droppedTotal};
}

int32_t PortManager::post(Port port, const uint8_t* message, int32_t length) {
    PortManager* manager = gManager.load();
    if (manager == nullptr || message == nullptr || length < 1)
        return -1;
    const uint8_t tag = message[0];
    QByteArray value;
    if (length >= 5) {
        int32_t count = 0;
        std::memcpy(&count, message + 1, 4);  // little-endian on every supported machine
        // A message of 10 bytes allows a count of at most 5. Comparing with length - 5 also avoids
        // the overflow that count + 5 could hit.
        if (count < 0 || count > length - 5)
            return -1;
        value = QByteArray(reinterpret_cast<const char*>(message + 5), count);
    }
    if (const auto lane = manager->laneOf(port))
        return manager->postFrame(port, lane, tag, std::move(value));
    QMetaObject::invokeMethod(
        manager->_context, [manager, port, tag, value] { manager->deliver(port, tag, value); },
        Qt::QueuedConnection);
    return 0;
}

int32_t PortManager::postFrame(Port port, const std::shared_ptr<Lane>& lane, uint8_t tag,
                               QByteArray value) {
    const bool data = tag == VESSIX_MSG_ITEM && !value.isEmpty() && value[0] == VESSIX_FRAME_DATA;
    const size_t size = size_t(value.size());
    // data implies at least the type byte, so size - 1 cannot wrap below zero.
    if (data && isSheddableEvent(std::string_view(value.constData() + 1, size - 1))) {
        std::lock_guard lock(lane->mutex);
        if (lane->events.size() >= lane->limits.events ||
            lane->eventBytes + size > lane->limits.eventBytes) {
            ++lane->dropped;
            ++lane->droppedTotal;
            return 0;
        }
        lane->events.push_back(std::move(value));
        lane->eventBytes += size;
        if (!lane->drainPosted) {
            lane->drainPosted = true;
            QMetaObject::invokeMethod(
                _context, [this, port, lane] { drainEvents(port, lane); }, Qt::QueuedConnection);
        }
        return 0;
    }
    {
        std::unique_lock lock(lane->mutex);
        // Only data waits: it is what a flood is made of, and the library posts it holding no
        // lock the UI thread could need.
        if (data)
            lane->room.wait(lock, [&] { return lane->released || !lane->full(); });
        // Frames other than data get here without waiting, so the count can pass limits.frames;
        // data then waits until it has fallen below the limit again.
        ++lane->frames;
        lane->frameBytes += size;
    }
    QMetaObject::invokeMethod(
        _context,
        [this, port, lane, tag, value = std::move(value), size] {
            {
                // Room is given back before the handler runs, so a slow handler does not hold a
                // waiting poster back on account of this frame.
                std::lock_guard lock(lane->mutex);
                --lane->frames;
                lane->frameBytes -= size;
                lane->room.notify_all();
            }
            deliver(port, tag, value);
        },
        Qt::QueuedConnection);
    return 0;
}

// Takes a batch under the lock and delivers it after letting go, so a slow handler does not block
// posts. With a batch of 8, 20 waiting events go out as 8, 8 and 4 if none arrive meanwhile.
void PortManager::drainEvents(Port port, const std::shared_ptr<Lane>& lane) {
    std::deque<QByteArray> batch;
    uint64_t dropped = 0;
    {
        std::lock_guard lock(lane->mutex);
        while (!lane->events.empty() && batch.size() < lane->limits.batch) {
            lane->eventBytes -= size_t(lane->events.front().size());
            batch.push_back(std::move(lane->events.front()));
            lane->events.pop_front();
        }
        // drainPosted stays true on this path, so postFrame() does not queue a second drain beside
        // the one posted here.
        if (!lane->events.empty()) {
            // Behind whatever else is queued by now, replies included.
            QMetaObject::invokeMethod(
                _context, [this, port, lane] { drainEvents(port, lane); }, Qt::QueuedConnection);
        } else {
            lane->drainPosted = false;
            dropped = lane->dropped;
            lane->dropped = 0;
        }
    }
    for (const QByteArray& frame : batch)
        deliver(port, VESSIX_MSG_ITEM, frame);
    // The notice follows the batch that emptied the queue: 3 drops give the type byte 5 and then
    // the text "3".
    if (dropped > 0) {
        deliver(port, VESSIX_MSG_ITEM,
                QByteArray(1, char(kFrameEventsDropped)) + QByteArray::number(quint64(dropped)));
    }
}

void PortManager::deliver(Port port, uint8_t tag, const QByteArray& value) {
    // Calls still queued when their port was closed end here.
    const auto it = _handlers.constFind(port);
    if (it == _handlers.constEnd())
        return;
    const Handler handler = it.value();  // the handler may close its own port
    handler(tag, value);
}

}  // namespace ostrune
