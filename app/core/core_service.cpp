#include "core/core_service.h"

#include <QHash>
#include <QStringDecoder>
#include <stdexcept>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/json_limits.h"
#include "common/utils.h"
#include "core/core_event_manager.h"
#include "core/core_process.h"
#include "core/tasks.h"
#include "models/action.h"
#include "models/action_result.h"
#include "models/core_event.h"
#include "models/record_json.h"
#include "platform/system.h"

namespace ostrune {

struct CoreService::Pending {
    // Request id -> the slot its reply fills. An entry leaves only through its cleanup.
    QHash<QString, Completer<CoreReply>> entries;
};

// Messages in arrival order. A large one is decoded on a worker; those behind it wait, so
// replies and events reach their receivers in the order the core sent them.
struct CoreService::Inbound {
    struct Item {
        bool ready = false;
        std::optional<Json> json;
        QString error;
    };
    std::deque<std::shared_ptr<Item>> queue;
    int decoding = 0;  // large messages on workers now
};

// Large messages on workers at once. Past this a core that floods large messages is decoded in
// place: the interface thread then falls behind, and the bridge's bounded queue holds the core
// back, instead of work piling up for the workers without end.
constexpr int kMaxLargeDecodes = 2;

struct CoreService::ChannelWaiter {
    Completer<Unit> signal;
    std::function<void(bool)> done;
    Scheduler::TimerId timer = 0;
    bool settled = false;

    void settle(bool connected) {
        if (settled)
            return;
        settled = true;
        if (timer)
            scheduler().cancel(timer);
        auto callback = std::move(done);
        done = nullptr;
        callback(connected);
    }
};

namespace {

// Resumes the waiters of one connected signal when it completes, unless the service stopped
// caring about that signal (it was replaced, or the service is gone).
QCoro::Task<> watchConnection(Completer<Unit> signal, std::shared_ptr<bool> abandoned,
                              std::function<void(const Completer<Unit>&)> onConnected) {
    co_await signal.future();
    if (!*abandoned)
        onConnected(signal);
}

QCoro::Task<> decodeLater(QString text, std::function<void(std::optional<Json>, QString)> done) {
    std::optional<Json> json;
    QString error;
    try {
        json = co_await StringExtension::commonToJSON(std::move(text));
    } catch (...) {
        error = errorText(std::current_exception());
    }
    done(std::move(json), std::move(error));
}

}  // namespace

CoreService::CoreService(QString socketPath) : CoreService(std::move(socketPath), Hooks()) {}

CoreService::CoreService(QString socketPath, Hooks hooks)
    : _hooks(std::move(hooks)),
      _transport(std::make_unique<IPCCoreTransport>(std::move(socketPath), _hooks.api)),
      _pending(std::make_shared<Pending>()),
      _inbound(std::make_shared<Inbound>()),
      _alive(std::make_shared<bool>(true)) {
    _initServer();
}

CoreService::~CoreService() {
    _alive.reset();
    if (_subscription)
        _subscription->cancel();
    releaseWatch();
    // Whoever still waits ends now, with nothing.
    auto waiters = std::move(_waiters);
    _waiters.clear();
    for (auto& waiter : waiters)
        waiter->settle(false);
    _clearCompleter();
}

namespace {
CoreService* installedService = nullptr;
}  // namespace

CoreService& coreService() {
    if (!installedService)
        throw std::logic_error("The core service is used before start-up installed it");
    return *installedService;
}

void setCoreService(CoreService* service) {
    installedService = service;
}

CoreEventManager& CoreService::events() const {
    return _hooks.events ? *_hooks.events : coreEventManager();
}

QCoro::Task<> CoreService::serverStarted() const {
    Completer<Unit> started = _serverStarted;
    co_await started.future();
}

qsizetype CoreService::pendingCount() const {
    return _pending->entries.size();
}

// ---- Socket server and incoming messages ----

QCoro::Task<> CoreService::_initServer() {
    const std::weak_ptr<bool> alive = _alive;
    Completer<Unit> started = _serverStarted;
    try {
        if (_hooks.prepareSocketDir)
            _hooks.prepareSocketDir();
    } catch (...) {
        commonPrint().log(
            QStringLiteral("Failed to start IPC server: ") + errorText(std::current_exception()),
            LogLevel::error);
        started.complete(Unit{});
        co_return;
    }
    bool ready = true;
    try {
        co_await _transport->init();
    } catch (...) {
        ready = false;  // the transport has logged it; every request ends by its limits
    }
    if (!alive.lock()) {
        started.complete(Unit{});
        co_return;
    }
    if (ready) {
        _transport->setDisconnectCallback([this] {
            followReplacedSignal();
            _handleInvokeCrashEvent();
        });
        _subscription = _transport->dataStream()->listen(
            [this](const QByteArray& payload) { onPayload(payload); });
    }
    started.complete(Unit{});
}

void CoreService::onPayload(const QByteArray& payload) {
    // Every payload is one whole message: a character cut at its end is damage in that message
    // alone, never carried into the next one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(payload);
    if (decoder.hasError()) {
        commonPrint().log(
            QStringLiteral("Transport data stream error: FormatException: malformed UTF-8 in a "
                           "message of %1 bytes")
                .arg(payload.size()),
            LogLevel::error);
        return;
    }
    onMessage(text);
}

void CoreService::onMessage(QString text) {
    text = text.trimmed();
    auto item = std::make_shared<Inbound::Item>();
    _inbound->queue.push_back(item);
    if (text.size() < kLargeMessageChars || _inbound->decoding >= kMaxLargeDecodes) {
        try {
            const std::string utf8 = text.toStdString();
            checkJsonDepth(utf8);
            item->json = Json::parse(utf8);
        } catch (const std::exception& e) {
            item->error = QString::fromUtf8(e.what());
        }
        item->ready = true;
        drainInbound();
        return;
    }
    const std::weak_ptr<Inbound> inbound = _inbound;
    ++_inbound->decoding;
    decodeLater(std::move(text), [this, inbound, item](std::optional<Json> json, QString error) {
        item->json = std::move(json);
        item->error = std::move(error);
        item->ready = true;
        if (const auto alive = inbound.lock()) {
            --alive->decoding;
            drainInbound();
        }
    });
}

void CoreService::drainInbound() {
    while (!_inbound->queue.empty() && _inbound->queue.front()->ready) {
        const auto item = _inbound->queue.front();
        _inbound->queue.pop_front();
        try {
            if (!item->json)
                throw std::runtime_error(item->error.toStdString());
            const ActionResult result = ActionResult::fromJson(*item->json);
            handleResult(result);
        } catch (...) {
            commonPrint().log(QStringLiteral("Failed to parse transport data: ") +
                                  errorText(std::current_exception()),
                              LogLevel::error);
        }
    }
}

Result<JsonValue> CoreService::parasResult(const ActionResult& result) {
    if (result.method == ActionMethod::getConfig)
        return ActionResultExt::toResult(result);
    return Result<JsonValue>::success(result.data);
}

void CoreService::handleResult(const ActionResult& result) {
    std::optional<Completer<CoreReply>> entry;
    if (result.id) {
        const auto it = _pending->entries.constFind(*result.id);
        if (it != _pending->entries.cend())
            entry = *it;
    }
    const Result<JsonValue> value = parasResult(result);
    if (result.isEvent()) {
        try {
            events().sendEvent(CoreEvent::fromJson(result.data.json()));
        } catch (...) {
            commonPrint().log(
                QStringLiteral("Dropped core event: ") + errorText(std::current_exception()),
                LogLevel::warning);
        }
    }
    if (entry) {
        // Answered: the slot goes now. Kept until the time limit it would hold the reply, every
        // poll's for three minutes.
        _pending->entries.remove(*result.id);
        if (!entry->isCompleted())
            entry->complete(value);
    }
}

// ---- Requests ----

QCoro::Task<CoreReply> CoreService::invoke(ActionMethod method, JsonValue data,
                                           std::optional<Duration> timeout) {
    const QString id = enumName(method) + QLatin1Char('#') + utils().id();
    Completer<CoreReply> entry;
    _pending->entries.insert(id, entry);
    sendMessage(fromStdString(Action{method, std::move(data), id}.toJson().dump()));
    const std::weak_ptr<Pending> pending = _pending;
    // The entry outlives the limit by 300 ms, so a reply that is just late finds its slot.
    auto cleanup = [pending, id] {
        const auto table = pending.lock();
        if (!table)
            return;
        auto it = table->entries.find(id);
        if (it == table->entries.end())
            return;
        Completer<CoreReply> slot = *it;
        table->entries.erase(it);
        if (!slot.isCompleted())
            slot.complete(std::nullopt);
    };
    auto bounded = withTimeout(
        entry.future(), std::move(cleanup), [] { return CoreReply{}; }, timeout);
    co_return co_await std::move(bounded);
}

void CoreService::sendMessage(const QString& text) {
    whenConnected(
        [this, text](bool connected) {
            if (connected)
                _transport->send(text);
        },
        std::nullopt);
}

void CoreService::_clearCompleter() {
    const auto entries = _pending->entries.values();
    for (Completer<CoreReply> entry : entries) {
        if (!entry.isCompleted())
            entry.complete(std::nullopt);
    }
}

// ---- Waiting for the connection ----

QCoro::Task<bool> CoreService::waitForConnection(Duration limit) {
    Completer<bool> connected;
    whenConnected(
        [connected](bool ok) mutable {
            if (!connected.isCompleted())
                connected.complete(ok);
        },
        limit);
    co_return co_await connected.future();
}

void CoreService::whenConnected(std::function<void(bool)> done, std::optional<Duration> limit) {
    const Completer<Unit> signal = _transport->connectedSignal();
    if (signal.isCompleted()) {
        done(true);
        return;
    }
    auto waiter = std::make_shared<ChannelWaiter>();
    waiter->signal = signal;
    waiter->done = std::move(done);
    _waiters.push_back(waiter);
    if (limit) {
        const std::weak_ptr<bool> alive = _alive;
        waiter->timer = scheduler().schedule(*limit, [this, alive, waiter] {
            if (alive.lock())
                _waiters.remove(waiter);
            waiter->settle(false);
        });
    }
    watchSignal(signal);
}

void CoreService::watchSignal(const Completer<Unit>& signal) {
    if (_watched && _watched->sameAs(signal))
        return;
    releaseWatch();
    _watched = signal;
    _watchAbandoned = std::make_shared<bool>(false);
    watchConnection(signal, _watchAbandoned,
                    [this](const Completer<Unit>& done) { settleWaiters(done); });
}

void CoreService::releaseWatch() {
    if (!_watched)
        return;
    *_watchAbandoned = true;
    Completer<Unit> old = *_watched;
    _watched.reset();
    // The transport has swapped this signal out (or is going away with the service) and never
    // completes it; completing it here ends the watcher instead of leaving it suspended. Its
    // waiters still end by their own limits.
    if (!old.isCompleted())
        old.complete(Unit{});
}

void CoreService::followReplacedSignal() {
    const Completer<Unit> current = _transport->connectedSignal();
    if (!_watched || _watched->isCompleted() || _watched->sameAs(current))
        return;
    // A Disconnected frame swapped out a signal that no connection had completed: the frame of
    // a connection that was already over (a stop the application made). Whoever waited on it
    // waits for the next connection, as they did before the frame.
    const Completer<Unit> replaced = *_watched;
    for (auto& waiter : _waiters) {
        if (waiter->signal.sameAs(replaced))
            waiter->signal = current;
    }
    watchSignal(current);
}

void CoreService::settleWaiters(const Completer<Unit>& signal) {
    std::vector<std::shared_ptr<ChannelWaiter>> ready;
    for (auto it = _waiters.begin(); it != _waiters.end();) {
        if ((*it)->signal.sameAs(signal)) {
            ready.push_back(*it);
            it = _waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& waiter : ready)
        waiter->settle(true);
}

// ---- The core process ----

QCoro::Task<> CoreService::start() {
    if (_stopping.isRunning()) {
        const bool stopped = co_await shutdown();
        if (!stopped)
            throw std::runtime_error("Previous core could not be stopped");
    }
    if (_process) {
        const bool stopped = co_await shutdown();
        if (!stopped)
            throw std::runtime_error("Previous core is still running");
    }
    std::exception_ptr failure;
    try {
        co_await _start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    commonPrint().log(QStringLiteral("Failed to start core process: ") + errorText(failure),
                      LogLevel::error);
    co_await shutdown();
    _handleInvokeCrashEvent();
    std::rethrow_exception(failure);
}

QCoro::Task<> CoreService::_start() {
    auto choosing = _hooks.coreExecutablePath ? _hooks.coreExecutablePath()
                                              : systemService().getCoreExecutablePath();
    const QString program = co_await std::move(choosing);
    // The child may connect before its id is known here; until then it waits unaccepted.
    _transport->allowNoPeer();
    _process = std::make_unique<CoreProcess>(program, QStringList{socketPath()});
    if (const qint64 pid = _process->pid(); pid > 0)
        _transport->allowPeer(pid);

    struct Outcome {
        bool connected = false;
        bool timedOut = false;
        CoreProcess::Exit exit;
    };
    Completer<Outcome> outcome;
    whenConnected(
        [outcome](bool connected) mutable {
            if (!outcome.isCompleted())
                outcome.complete(Outcome{connected, !connected, {}});
        },
        kCoreConnectTimeout);
    _process->onExit([outcome](const CoreProcess::Exit& exit) mutable {
        if (!outcome.isCompleted())
            outcome.complete(Outcome{false, false, exit});
    });
    const Outcome result = co_await outcome.future();
    if (result.connected)
        co_return;
    if (result.timedOut)
        throw std::runtime_error("TimeoutException: the core did not connect within 15 s");
    if (result.exit.startError)
        throw std::runtime_error(QStringLiteral("Core could not be started: %1")
                                     .arg(*result.exit.startError)
                                     .toStdString());
    throw std::runtime_error(QStringLiteral("Core exited before IPC connection: %1")
                                 .arg(result.exit.exitCode)
                                 .toStdString());
}

QCoro::Task<std::optional<QString>> CoreService::preload() {
    std::exception_ptr failure;
    try {
        co_await start();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    co_return QStringLiteral("Core startup failed: ") + errorText(failure);
}

QCoro::Task<bool> CoreService::shutdown() {
    return _stopping.run([this] { return _shutdown(); });
}

QCoro::Task<bool> CoreService::_shutdown() {
    std::unique_ptr<CoreProcess> process = std::move(_process);
    _transport->disconnected();
    _clearCompleter();
    if (!process)
        co_return true;
    _stoppingProcess = process.get();
    process->terminate();
    bool ended = co_await process->waitForExit(kCoreTermGrace);
    if (!ended) {
        process->kill();
        ended = co_await process->waitForExit(kCoreKillGrace);
    }
    _stoppingProcess = nullptr;
    if (!ended)
        _process = std::move(process);
    co_return ended;
}

void CoreService::killNow() {
    for (CoreProcess* process : {_process.get(), _stoppingProcess}) {
        if (process && !process->hasExited())
            process->kill();
    }
}

QCoro::Task<bool> CoreService::destroy() {
    co_await shutdown();
    co_await _transport->close();
    co_return true;
}

void CoreService::_handleInvokeCrashEvent() {
    events().sendEvent(CoreEvent{CoreEventType::crash, JsonValue(Json("core done"))});
}

}  // namespace ostrune
