#include "common/script_runner.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/async.h"
#include "common/common_print.h"
#include "common/json_limits.h"
#include "common/library_text.h"
#include "common/script_channel.h"
#include "common/worker_task.h"

namespace ostrune {

namespace {

using Json = nlohmann::ordered_json;
namespace channel = script_channel;

QString& helperPath() {
    static QString path;
    return path;
}

QByteArray requestOf(const QString& script, const Json& config) {
    const QByteArray scriptBytes = script.toUtf8();
    const std::string configText = config.dump();
    std::string out;
    out.reserve(8 + size_t(scriptBytes.size()) + configText.size());
    channel::appendLength(out, uint32_t(scriptBytes.size()));
    out.append(scriptBytes.constData(), size_t(scriptBytes.size()));
    channel::appendLength(out, uint32_t(configText.size()));
    out.append(configText);
    return QByteArray::fromStdString(out);
}

// What the application builds from a result at most, counted before there is a tree: a tree
// takes many times its text (a short text in a list, twenty bytes of text, takes some hundred),
// and each key of a map is compared with the keys before it. Large real configurations,
// thousands of proxies and tens of thousands of rules, hold well under a million values and keys
// and no map of more than a few thousand keys. With the text, the tree and the parser's own
// buffers, the largest result accepted costs the application some 200 MB.
constexpr JsonCost kMaxResultCost{.nodes = 1'500'000, .keyCompares = 200'000'000};
constexpr std::size_t kMaxResultTextBytes = 48u << 20;

constexpr const char* kResultTooLarge = "ERROR: The script's result is too large";

// One helper process and what it answered so far. Nothing it sends is trusted: every frame is
// checked against its kind's bound before it is waited for.
class HelperRun {
public:
    HelperRun(std::chrono::milliseconds limit) : _limit(limit) {}

    ~HelperRun() {
        scheduler().cancel(_killTimer);
        if (!_process)
            return;
        QProcess* process = _process;
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
            return;
        }
        // Reaped in the background: destroying a running QProcess would block until it ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    }

    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;

    void start(const std::shared_ptr<HelperRun>& self, const QString& program,
               const QByteArray& request) {
        const std::weak_ptr<HelperRun> weak = self;
        _process = new QProcess();
        _process->setProgram(program);
        _process->setArguments({QString::number(_limit.count())});
        // The helper needs nothing of the application's environment.
        _process->setProcessEnvironment(QProcessEnvironment());
        _process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(_process, &QProcess::readyReadStandardOutput, _process, [weak] {
            if (auto run = weak.lock())
                run->readOutput();
        });
        QObject::connect(_process, &QProcess::finished, _process,
                         [weak](int, QProcess::ExitStatus) {
                             if (auto run = weak.lock())
                                 run->onFinished();
                         });
        QObject::connect(_process, &QProcess::errorOccurred, _process,
                         [weak](QProcess::ProcessError error) {
                             auto run = weak.lock();
                             if (!run || error != QProcess::FailedToStart)
                                 return;
                             run->_startError = run->_process->errorString();
                             run->settle();
                         });
        _killTimer = scheduler().schedule(_limit + kScriptKillGrace, [weak] {
            auto run = weak.lock();
            if (!run || run->_done.isCompleted())
                return;
            run->_timedOut = true;
            run->_process->kill();
        });
        _startedMs = scheduler().monotonicMs();
        _process->start();
        if (_done.isCompleted())
            return;  // it could not be started
        _process->write(request);
        _process->closeWriteChannel();
    }

    QCoro::Task<Unit> finished() const { return _done.future(); }

    // The JSON text of the result; throws ScriptError for every other ending.
    std::string answer() {
        if (_tooLarge)
            throw ScriptError(kResultTooLarge);
        if (_damaged)
            throw ScriptError("ERROR: The script engine sent a damaged answer");
        if (_result)
            return std::move(*_result);
        if (_failure)
            throw ScriptError(*_failure);
        if (_timedOut)
            throw ScriptError(channel::timeLimitText(_limit.count()));
        if (_startError) {
            throw ScriptError(
                ("ERROR: The script engine could not be started: " + *_startError).toStdString());
        }
        const bool crashed = _process->exitStatus() == QProcess::CrashExit;
        if (!crashed && _process->exitCode() == channel::kExitOutOfMemory) {
            throw ScriptError("ERROR: The script used more than " +
                              std::to_string(channel::kMemoryLimitMiB) +
                              " MB of memory and was stopped");
        }
        // The engine can bring its process down when its time limit interrupts it (inside a
        // JSON conversion, for one): past the limit, that is the limit's doing.
        if (scheduler().monotonicMs() - _startedMs >= _limit.count())
            throw ScriptError(channel::timeLimitText(_limit.count()));
        if (crashed)
            throw ScriptError(
                "ERROR: The script engine ended unexpectedly and the script was stopped");
        throw ScriptError("ERROR: The script engine ended without an answer (exit code " +
                          std::to_string(_process->exitCode()) + ")");
    }

private:
    void readOutput() {
        // Straight into the buffer: a copy on the way would be as large as the result.
        const qsizetype kept = _buffer.size();
        _buffer.resize(kept + qsizetype(_process->bytesAvailable()));
        const qint64 read = _process->read(_buffer.data() + kept, _buffer.size() - kept);
        _buffer.resize(kept + qsizetype(std::max<qint64>(read, 0)));
        qsizetype at = 0;
        while (!_damaged && _buffer.size() - at >= 5) {
            const char kind = _buffer.at(at);
            const uint32_t length = channel::readLength(_buffer.constData() + at + 1);
            if (length > channel::maxPayload(kind) || _result || _failure) {
                damaged();
                break;
            }
            if (channel::Kind(kind) == channel::Kind::result && length > kMaxResultTextBytes) {
                _tooLarge = true;
                damaged();
                break;
            }
            if (_buffer.size() - at - 5 < qsizetype(length)) {
                // A result can be tens of megabytes: room for it at once, not by doubling.
                if (channel::Kind(kind) == channel::Kind::result)
                    _buffer.reserve(at + 5 + qsizetype(length));
                break;
            }
            if (channel::Kind(kind) == channel::Kind::result) {
                // The one copy of it the application keeps; the buffer keeps what follows.
                _result.emplace(_buffer.constData() + at + 5, length);
                _buffer = _buffer.sliced(at + 5 + qsizetype(length));
                at = 0;
                continue;
            }
            take(channel::Kind(kind), _buffer.mid(at + 5, length));
            at += 5 + qsizetype(length);
        }
        _buffer.remove(0, at);
    }

    void take(channel::Kind kind, const QByteArray& payload) {
        switch (kind) {
            case channel::Kind::log:
            case channel::Kind::warn:
            case channel::Kind::error:
                // Bounded again here: the helper runs hostile code.
                if (_consoleBytes + payload.size() <= channel::kMaxConsoleBytes + 4096) {
                    _consoleBytes += payload.size();
                    commonPrint().logToConsole(fromUtf8Text(payload));
                }
                return;
            case channel::Kind::result:
                return;  // taken from the buffer as it is
            case channel::Kind::failure:
                _failure = payload.toStdString();
                return;
        }
    }

    void damaged() {
        _damaged = true;
        _buffer.clear();
        _process->kill();
    }

    void onFinished() {
        readOutput();
        settle();
    }

    void settle() {
        scheduler().cancel(_killTimer);
        if (!_done.isCompleted())
            _done.complete(Unit{});
    }

    std::chrono::milliseconds _limit;
    QPointer<QProcess> _process;
    Scheduler::TimerId _killTimer = 0;
    qint64 _startedMs = 0;
    Completer<Unit> _done;
    QByteArray _buffer;
    qsizetype _consoleBytes = 0;
    std::optional<std::string> _result;
    std::optional<std::string> _failure;
    std::optional<QString> _startError;
    bool _timedOut = false;
    bool _damaged = false;
    bool _tooLarge = false;
};

QCoro::Task<Json> evaluate(QString script, Json config, std::chrono::milliseconds limit) {
    const QString program = helperPath();
    if (program.isEmpty() || !QDir::isAbsolutePath(program))
        throw ScriptError("ERROR: The script engine is not available");
    // Large configurations are written and read off the interface thread. Tasks built inside a
    // co_await expression are destroyed twice by GCC 12: name them.
    auto building = runOnWorker([script = std::move(script), config = std::move(config)] {
        return requestOf(script, config);
    });
    const QByteArray request = co_await std::move(building);

    auto run = std::make_shared<HelperRun>(limit);
    run->start(run, program, request);
    auto waiting = run->finished();
    co_await std::move(waiting);
    std::string text = run->answer();
    run.reset();

    // Handed over by pointer: a value would be copied on its way back, and a tree can be large.
    auto parsing = runOnWorker(
        [text = std::move(text)] { return std::make_shared<Json>(readScriptResult(text)); });
    const std::shared_ptr<Json> parsed = co_await std::move(parsing);
    co_return std::move(*parsed);
}

}  // namespace

Json readScriptResult(const std::string& text) {
    if (text.size() > kMaxResultTextBytes)
        throw ScriptError(kResultTooLarge);
    try {
        checkJsonDepth(text);
    } catch (const std::exception&) {
        throw ScriptError("ERROR: The result of main is nested deeper than " +
                          std::to_string(kMaxJsonDepth) + " levels");
    }
    const JsonCost cost = measureJson(text, kMaxResultCost);
    if (cost.nodes > kMaxResultCost.nodes || cost.keyCompares > kMaxResultCost.keyCompares)
        throw ScriptError(kResultTooLarge);
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        throw ScriptError("ERROR: The result of main is not valid JSON");
    if (!parsed.is_object())
        throw ScriptError(
            "ERROR: TypeError: main must return an object, not an object whose JSON "
            "form is no map");
    return parsed;
}

void setScriptHelperPath(const QString& path) {
    helperPath() = path;
}

QCoro::Task<Json> handleEvaluate(const QString& script, Json& config,
                                 std::chrono::milliseconds timeLimit) {
    const auto providers = config.find("proxy-providers");
    if (providers == config.end() || providers->is_null())
        config["proxy-providers"] = Json::object();
    return evaluate(script, config, timeLimit);
}

}  // namespace ostrune
