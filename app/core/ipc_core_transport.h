#pragma once

// The application's end of the core channel: restarts the bridge library's socket server, turns
// its frames into a ready signal, a connected signal and a stream of message payloads, and
// hands outgoing messages to the library.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "common/async.h"
#include "vessix/vessix_lib.h"

namespace ostrune {

class IPCCoreTransport {
public:
    using ApiSource = std::function<VessixLibApi&()>;
    using DataStream = Stream<QByteArray>;

    // api: where the library's operations come from; by default the process's VessixLib.
    explicit IPCCoreTransport(QString socketPath, ApiSource api = {});
    ~IPCCoreTransport();
    IPCCoreTransport(const IPCCoreTransport&) = delete;
    IPCCoreTransport& operator=(const IPCCoreTransport&) = delete;

    const QString& socketPath() const { return _socketPath; }

    // Starts the server and completes once it reports Ready (no time limit).
    QCoro::Task<> init();
    // Payloads of Data frames in arrival order; kept until the one listener subscribes.
    std::shared_ptr<DataStream> dataStream() const { return _dataStream; }
    // Hands the UTF-8 text to the library as one message; neither waits nor reports failure.
    void send(const QString& text);
    // Only the process pid may connect from now on (the core just started); other processes of
    // the user that reach the socket are turned away.
    void allowPeer(qint64 pid);
    // Nobody may connect until the next allowPeer: a core being started cannot be let in, or
    // turned away, under the name of the one before.
    void allowNoPeer();
    // New requests wait for the next connection; nothing is sent and no callback runs.
    void disconnected();
    QCoro::Task<> close();

    // The signals are swapped, never reset: a waiter keeps the object it started waiting on.
    Completer<Unit> connectedSignal() const { return _connected; }
    Completer<Unit> readySignal() const { return _ready; }
    bool isConnected() const { return _connected.isCompleted(); }

    // Runs after a Disconnected frame has been handled.
    void setDisconnectCallback(std::function<void()> callback) {
        _onDisconnect = std::move(callback);
    }

    void handleFrame(const QByteArray& frame);

private:
    VessixLibApi& api() const;

    QString _socketPath;
    ApiSource _api;
    std::shared_ptr<DataStream> _dataStream;
    std::shared_ptr<FrameStream> _frames;
    std::shared_ptr<FrameStream::Subscription> _subscription;
    Completer<Unit> _connected;
    Completer<Unit> _ready;
    std::function<void()> _onDisconnect;
};

}  // namespace ostrune
