#pragma once

// Owns the core's child process and matches the requests sent over the core channel with the
// core's replies, under time limits. The end of the core's connection, and a failed start,
// become the crash event "core done".

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <list>
#include <memory>

#include "common/async.h"
#include "core/core_handler_interface.h"
#include "core/ipc_core_transport.h"

namespace ostrune {

class CoreEventManager;
class CoreProcess;
struct ActionResult;

inline constexpr Duration kCoreConnectTimeout = std::chrono::seconds(15);
inline constexpr Duration kCoreTermGrace = std::chrono::seconds(3);
inline constexpr Duration kCoreKillGrace = std::chrono::seconds(2);

class CoreService final : public CoreHandlerInterface {
public:
    // What the service reaches outside itself. Every member may be left empty for the default.
    struct Hooks {
        // The bridge library's operations; by default the process's VessixLib.
        IPCCoreTransport::ApiSource api;
        // The executable to start; by default System::getCoreExecutablePath.
        std::function<QCoro::Task<QString>()> coreExecutablePath;
        // Runs before the socket server starts; by default AppPath::ensureSocketDir.
        std::function<void()> prepareSocketDir;
        // Where events go; by default the process's CoreEventManager.
        CoreEventManager* events = nullptr;
    };

    // Starts the socket server at once, without waiting for it.
    explicit CoreService(QString socketPath);
    CoreService(QString socketPath, Hooks hooks);
    ~CoreService() override;
    CoreService(const CoreService&) = delete;
    CoreService& operator=(const CoreService&) = delete;

    Completer<Unit> completer() const override { return _transport->connectedSignal(); }
    QCoro::Task<CoreReply> invoke(ActionMethod method, JsonValue data,
                                  std::optional<Duration> timeout) override;
    // Hands the text to the transport once the channel is up (at once when it is).
    void sendMessage(const QString& text);
    // Delivers one reply to its request, or one event to the event manager.
    void handleResult(const ActionResult& result);
    // What a reply delivers: getConfig keeps the reply's code, every other method succeeds.
    static Result<JsonValue> parasResult(const ActionResult& result);

    // Starts the core and completes once it has connected; fails otherwise.
    QCoro::Task<> start();
    // None when start succeeded, else "Core startup failed: <error>".
    QCoro::Task<std::optional<QString>> preload();
    // True when no core process is left. Concurrent calls share one stop.
    QCoro::Task<bool> shutdown();
    // Stops the core and closes the channel.
    QCoro::Task<bool> destroy();
    // SIGKILL to the core's child, also one a stop is waiting for, without waiting for it: the
    // last resort before the process ends.
    void killNow();

    // Completes once the socket server listens and its messages are read, or it failed.
    QCoro::Task<> serverStarted() const;
    IPCCoreTransport& transport() { return *_transport; }
    const QString& socketPath() const { return _transport->socketPath(); }
    // The recorded core process, if any.
    const CoreProcess* process() const { return _process.get(); }
    // Requests waiting for their reply or their cleanup.
    qsizetype pendingCount() const;

protected:
    QCoro::Task<bool> waitForConnection(Duration limit) override;

private:
    struct Pending;
    struct Inbound;
    struct ChannelWaiter;

    QCoro::Task<> _initServer();
    QCoro::Task<bool> _shutdown();
    QCoro::Task<> _start();
    void _clearCompleter();
    void _handleInvokeCrashEvent();

    // Calls done(true) once the current connected signal completes, done(false) when limit
    // passes first. No limit: only the completion counts.
    void whenConnected(std::function<void(bool)> done, std::optional<Duration> limit);
    void watchSignal(const Completer<Unit>& signal);
    void releaseWatch();
    void followReplacedSignal();
    void settleWaiters(const Completer<Unit>& signal);

    void onPayload(const QByteArray& payload);
    void onMessage(QString text);
    void drainInbound();

    CoreEventManager& events() const;

    Hooks _hooks;
    std::unique_ptr<IPCCoreTransport> _transport;
    std::shared_ptr<Pending> _pending;
    std::shared_ptr<Inbound> _inbound;
    std::shared_ptr<IPCCoreTransport::DataStream::Subscription> _subscription;
    Completer<Unit> _serverStarted;

    std::list<std::shared_ptr<ChannelWaiter>> _waiters;
    // The signal one watcher coroutine waits on, and whether that wait still counts.
    std::optional<Completer<Unit>> _watched;
    std::shared_ptr<bool> _watchAbandoned;
    std::shared_ptr<bool> _alive;

    std::unique_ptr<CoreProcess> _process;
    // The process a stop in progress holds while it waits for the process to end.
    CoreProcess* _stoppingProcess = nullptr;
    SingleFlight<bool> _stopping;
};

// The process's core service, which start-up installs; using it before fails. Nothing starts
// on first use.
CoreService& coreService();
// Installs the process's core service (nullptr removes it). The caller keeps ownership.
void setCoreService(CoreService* service);

}  // namespace ostrune
