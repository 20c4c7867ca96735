#pragma once

// The receiving side of the bridge's run time: numbered ports that the library posts to from
// its own threads; every message is handed to the port's handler on the UI thread, in the
// order it was posted.

#include <QByteArray>
#include <QHash>
#include <atomic>
#include <cstdint>
#include <functional>

class QObject;

namespace ostrune {

class PortManager {
public:
    using Port = int64_t;
    // tag: one of the VESSIX_MSG_* values; value: the message's byte list (empty when none).
    using Handler = std::function<void(uint8_t tag, const QByteArray& value)>;

    // Created on first use, which must happen on the UI thread.
    static PortManager& instance();

    Port open(Handler handler);
    void close(Port port);
    bool isOpen(Port port) const { return _handlers.contains(port); }

    // The run time's posting function: any thread. Returns 0 when the message was taken.
    static int32_t post(Port port, const uint8_t* message, int32_t length);

private:
    PortManager();
    void deliver(Port port, uint8_t tag, const QByteArray& value);

    QObject* _context;
    QHash<Port, Handler> _handlers;
    std::atomic<Port> _next{1};
};

}  // namespace ostrune
