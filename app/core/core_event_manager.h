#pragma once

// Fans the core's events out to the registered listeners, one event after the other, never
// inside sendEvent itself.

#include <QList>
#include <QString>
#include <deque>
#include <memory>

#include "models/core_event.h"
#include "models/delay.h"
#include "models/log.h"
#include "models/tracker_info.h"

class QObject;

namespace ostrune {

// Each operation may start asynchronous work; the manager does not wait for it.
class CoreEventListener {
public:
    virtual ~CoreEventListener() = default;
    virtual void onLog(const Log& log) { (void)log; }
    virtual void onDelay(const Delay& delay) { (void)delay; }
    virtual void onRequest(const TrackerInfo& trackerInfo) { (void)trackerInfo; }
    virtual void onLoaded(const QString& providerName) { (void)providerName; }
    virtual void onCrash(const QString& message) { (void)message; }
};

class CoreEventManager {
public:
    CoreEventManager();
    ~CoreEventManager();

    // Queues the event; it is dispatched on a later turn of the event loop, in sending order.
    void sendEvent(CoreEvent event);
    // The same listener may be added twice and then gets every event twice.
    void addListener(CoreEventListener* listener);
    // Removes the first registration of the listener, if any.
    void removeListener(CoreEventListener* listener);

private:
    struct Entry {
        CoreEventListener* listener;
        quint64 id;
    };

    void scheduleDrain();
    void drain();
    void dispatch(const CoreEvent& event);
    bool isRegistered(quint64 id) const;

    QList<Entry> _listeners;
    quint64 _nextId = 1;
    std::deque<CoreEvent> _queue;
    bool _drainScheduled = false;
    std::unique_ptr<QObject> _context;
};

// The process's event manager, which start-up installs; using it before fails.
CoreEventManager& coreEventManager();
// Installs the process's event manager (nullptr removes it). The caller keeps ownership.
void setCoreEventManager(CoreEventManager* manager);

}  // namespace ostrune
