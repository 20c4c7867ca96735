#include "vessix/port_manager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <cstring>

#include "vessix.h"

namespace ostrune {

namespace {
std::atomic<PortManager*> gManager{nullptr};
}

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

PortManager::Port PortManager::open(Handler handler) {
    const Port port = _next.fetch_add(1);
    _handlers.insert(port, std::move(handler));
    return port;
}

void PortManager::close(Port port) {
    _handlers.remove(port);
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
        if (count < 0 || count > length - 5)
            return -1;
        value = QByteArray(reinterpret_cast<const char*>(message + 5), count);
    }
    QMetaObject::invokeMethod(
        manager->_context, [manager, port, tag, value] { manager->deliver(port, tag, value); },
        Qt::QueuedConnection);
    return 0;
}

void PortManager::deliver(Port port, uint8_t tag, const QByteArray& value) {
    const auto it = _handlers.constFind(port);
    if (it == _handlers.constEnd())
        return;
    const Handler handler = it.value();  // the handler may close its own port
    handler(tag, value);
}

}  // namespace ostrune
