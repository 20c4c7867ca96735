/*
 * Queues core events and delivers them to the registered listeners later, from the event loop.
 * sendEvent appends to the queue and schedules one drain, which takes the events in order and
 * dispatches them. dispatch checks and converts the payload once, then calls the matching handler
 * of the listeners still registered. Queue, listener list and flag have no lock, so calls belong
 * on the thread that created the manager.
 */
#include "core/core_event_manager.h"

#include <QMetaObject>
#include <QObject>
#include <exception>
#include <stdexcept>
#include <variant>

#include "common/common_print.h"
#include "models/record_json.h"

namespace ostrune {

namespace {
CoreEventManager* installedManager = nullptr;
}  // namespace

CoreEventManager& coreEventManager() {
    if (!installedManager)
        throw std::logic_error("The core event manager is used before start-up installed it");
    return *installedManager;
}

void setCoreEventManager(CoreEventManager* manager) {
    installedManager = manager;
}

// The context object ties queued drains to the manager: they run in the thread that created it,
// and Qt discards those still pending when it is destroyed, so no drain runs on a dead manager.
CoreEventManager::CoreEventManager() : _context(std::make_unique<QObject>()) {}

CoreEventManager::~CoreEventManager() = default;

void CoreEventManager::sendEvent(CoreEvent event) {
    _queue.push_back(std::move(event));
    scheduleDrain();
}

// Adding a listener twice makes two entries, and it is then called twice per event. removeListener
// takes away one entry, the oldest.
void CoreEventManager::addListener(CoreEventListener* listener) {
    _listeners.append({listener, _nextId++});
}

void CoreEventManager::removeListener(CoreEventListener* listener) {
    for (qsizetype i = 0; i < _listeners.size(); ++i) {
        if (_listeners[i].listener == listener) {
            _listeners.removeAt(i);
            return;
        }
    }
}

void CoreEventManager::scheduleDrain() {
    // One pending drain empties the whole queue, so three events sent in a row need a single
    // queued call.
    if (_drainScheduled)
        return;
    _drainScheduled = true;
    QMetaObject::invokeMethod(
        _context.get(), [this] { drain(); }, Qt::QueuedConnection);
}

void CoreEventManager::drain() {
    // Cleared before the loop, so an event sent during delivery can schedule another drain; that
    // one may find the queue already empty.
    _drainScheduled = false;
    // Events sent by a listener join the end of the queue and follow the current one.
    while (!_queue.empty()) {
        // Moved out and popped before delivery, since listeners may append to the queue meanwhile.
        const CoreEvent event = std::move(_queue.front());
        _queue.pop_front();
        dispatch(event);
    }
}

// Compares ids, not pointers: a listener removed and added again during a delivery has a new id,
// so its old snapshot entry no longer counts.
bool CoreEventManager::isRegistered(quint64 id) const {
    for (const Entry& entry : _listeners) {
        if (entry.id == id)
            return true;
    }
    return false;
}

void CoreEventManager::dispatch(const CoreEvent& event) {
    const bool wantsText =
        event.type == CoreEventType::loaded || event.type == CoreEventType::crash;
    const Json& data = event.data.json();
    if (wantsText ? !data.is_string() : !data.is_object()) {
        commonPrint().log(QStringLiteral("Dropped core event %1: its payload is not %2")
                              .arg(enumWire(event.type), wantsText ? QStringLiteral("a text")
                                                                   : QStringLiteral("an object")),
                          LogLevel::warning);
        return;
    }
    // The payload is read once, before anybody gets it: an unreadable one reaches nobody.
    std::variant<std::monostate, Log, Delay, TrackerInfo, QString> payload;
    try {
        switch (event.type) {
            case CoreEventType::log:
                payload = Log::fromJson(data);
                break;
            case CoreEventType::delay:
                payload = Delay::fromJson(data);
                break;
            case CoreEventType::request:
                payload = TrackerInfo::fromJson(data);
                break;
            case CoreEventType::loaded:
            case CoreEventType::crash:
                payload = QString::fromStdString(data.get<std::string>());
                break;
        }
    } catch (const std::exception& e) {
        commonPrint().log(QStringLiteral("Dropped core event %1: %2")
                              .arg(enumWire(event.type), QString::fromUtf8(e.what())),
                          LogLevel::warning);
        return;
    }
    // A snapshot, so listeners may register or leave while the event is delivered; one that
    // left (and may be gone) is skipped.
    const QList<Entry> snapshot = _listeners;
    for (const Entry& entry : snapshot) {
        if (!isRegistered(entry.id))
            continue;
        CoreEventListener* listener = entry.listener;
        // The catch is inside the loop, so a listener that throws a std::exception does not keep
        // the event from the next ones.
        try {
            switch (event.type) {
                case CoreEventType::log:
                    listener->onLog(std::get<Log>(payload));
                    break;
                case CoreEventType::delay:
                    listener->onDelay(std::get<Delay>(payload));
                    break;
                case CoreEventType::request:
                    listener->onRequest(std::get<TrackerInfo>(payload));
                    break;
                case CoreEventType::loaded:
                    listener->onLoaded(std::get<QString>(payload));
                    break;
                case CoreEventType::crash:
                    listener->onCrash(std::get<QString>(payload));
                    break;
            }
        } catch (const std::exception& e) {
            commonPrint().log(
                QStringLiteral("Core event listener failed: %1").arg(QString::fromUtf8(e.what())),
                LogLevel::error);
        }
    }
}

}  // namespace ostrune
