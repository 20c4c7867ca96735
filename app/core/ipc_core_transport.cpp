/*
 * Turns the library's byte frames into two one-shot signals and a payload stream, and passes
 * outgoing text the other way. init() restarts the server and subscribes to its frames; after that
 * handleFrame() drives the state from the first byte of a frame. A signal that has completed is
 * replaced by a new Completer when its phase ends, so code that waits has to hold its own copy.
 * close() unsubscribes first, then fails a pending start, stops the server and ends the stream.
 */
#include "core/ipc_core_transport.h"

#include <stdexcept>

#include "common/common_print.h"
#include "common/error_text.h"
#include "vessix/port_manager.h"

namespace ostrune {

namespace {

// Takes the task by value, so the coroutine's frame owns it until it ends and callers can drop the
// returned task. Nobody awaits the result, so an exception has to stop here.
QCoro::Task<> sendDetached(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        // The request it carried ends by its reply timeout.
    }
}

}  // namespace

IPCCoreTransport::IPCCoreTransport(QString socketPath, ApiSource api)
    : _socketPath(std::move(socketPath)), _api(std::move(api)), _dataStream(DataStream::create()) {}

IPCCoreTransport::~IPCCoreTransport() {
    // The listener captured this; cancelling keeps a later frame from calling into a destroyed
    // object.
    if (_subscription)
        _subscription->cancel();
}

VessixLibApi& IPCCoreTransport::api() const {
    return _api ? _api() : VessixLib::instance().api();
}

QCoro::Task<> IPCCoreTransport::init() {
    std::exception_ptr failure;
    try {
        _frames = api().restartIpcServer(_socketPath);
        _subscription = _frames->listen([this](const QByteArray& frame) { handleFrame(frame); },
                                        [](const QString& error) {
                                            commonPrint().log(QStringLiteral("IPC error: ") + error,
                                                              LogLevel::error);
                                        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        commonPrint().log(QStringLiteral("Failed to start IPC server: ") + errorText(failure),
                          LogLevel::error);
        std::rethrow_exception(failure);
    }
    // A copy, because close() fails this signal and then puts a new one in the member; the copy
    // still sees that failure.
    const Completer<Unit> ready = _ready;
    co_await ready.future();
}

void IPCCoreTransport::handleFrame(const QByteArray& frame) {
    if (frame.isEmpty())
        return;
    // Plain char may be signed: byte 200 would then read as -56 instead of 200.
    const auto type = static_cast<unsigned char>(frame.at(0));
    switch (type) {
        case 0:
            commonPrint().log(QStringLiteral("IPC Ready"));
            if (!_ready.isCompleted())
                _ready.complete(Unit{});
            break;
        case 1:
            commonPrint().log(QStringLiteral("IPC Connected"));
            if (!_connected.isCompleted())
                _connected.complete(Unit{});
            break;
        case 2:
            commonPrint().log(QStringLiteral("IPC Disconnected"));
            // Replaced before the callback runs, so a callback that asks isConnected() gets false
            // and new waits are for the next connection.
            _connected = Completer<Unit>();
            if (_onDisconnect)
                _onDisconnect();
            break;
        case 3:
            // Drops the type byte: the bytes 03 7B 7D deliver the payload {}.
            _dataStream->add(frame.mid(1));
            break;
        case 4:
            commonPrint().log(QStringLiteral("IPC error: ") + QString::fromUtf8(frame.mid(1)),
                              LogLevel::error);
            break;
        case kFrameEventsDropped:
            commonPrint().log(QStringLiteral("IPC dropped %1 log and traffic events: the core sent "
                                             "them faster than they could be handled")
                                  .arg(QString::fromLatin1(frame.mid(1))),
                              LogLevel::warning);
            break;
        default:
            commonPrint().log(QStringLiteral("IPC unknown frame type: %1").arg(type),
                              LogLevel::warning);
            break;
    }
}

void IPCCoreTransport::send(const QString& text) {
    try {
        sendDetached(api().sendIpcMessage(text.toUtf8()));
    } catch (...) {
        // Not initialised: the caller is not told, its request ends by the timeout.
    }
}

void IPCCoreTransport::allowPeer(qint64 pid) {
    try {
        // The library takes the process before the call returns; its answer adds nothing.
        sendDetached(api().allowIpcPeer(pid));
    } catch (...) {
        // Not initialised: no core can connect anyway, and the start reports its time-out.
    }
}

void IPCCoreTransport::allowNoPeer() {
    allowPeer(0);  // the library names nobody for 0
}

void IPCCoreTransport::disconnected() {
    _connected = Completer<Unit>();
}

QCoro::Task<> IPCCoreTransport::close() {
    if (_subscription) {
        // Comes before the stop, so a Disconnected frame sent while the server shuts down does not
        // run the disconnect callback.
        _subscription->cancel();
        _subscription.reset();
    }
    _frames.reset();
    // A start still waiting for the server's ready frame would wait for good: it ends here.
    if (!_ready.isCompleted()) {
        _ready.completeError(std::make_exception_ptr(
            std::runtime_error("The IPC server was closed before it was ready")));
    }
    co_await api().stopIpcServer();
    _ready = Completer<Unit>();
    _connected = Completer<Unit>();
    _dataStream->close();
    co_await _dataStream->done();
}

}  // namespace ostrune
