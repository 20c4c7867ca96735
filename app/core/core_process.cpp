/*
 * Runs a child QProcess and turns its possible endings, a finish or a failure to start, into one
 * Exit that finish() stores and passes to the waiting callbacks. waitForExit builds on the same
 * callbacks plus a scheduler timer, so nothing blocks. The QProcess may outlive its CoreProcess,
 * so the handlers that need the latter reach it through a weak reference to _self.
 */
#include "core/core_process.h"

#include <QDir>
#include <QProcess>
#include <QStringDecoder>

#include "common/async.h"
#include "common/common_print.h"

namespace ostrune {

CoreProcess::CoreProcess(const QString& program, const QStringList& arguments)
    : _program(program), _process(new QProcess()), _self(std::make_shared<CoreProcess*>(this)) {
    std::weak_ptr<CoreProcess*> self = _self;
    _process->setProgram(program);
    _process->setArguments(arguments);
    _process->setStandardOutputFile(QProcess::nullDevice());

    // A chunk may end inside a character; the decoder keeps the rest for the next one.
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    QObject::connect(_process, &QProcess::readyReadStandardError, _process,
                     [process = _process, decoder] {
                         const QString text = decoder->decode(process->readAllStandardError());
                         if (!text.isEmpty())
                             commonPrint().log(text, LogLevel::warning);
                     });
    QObject::connect(_process, &QProcess::finished, _process,
                     [self](int exitCode, QProcess::ExitStatus) {
                         if (auto alive = self.lock())
                             (*alive)->finish(Exit{exitCode, std::nullopt});
                     });
    QObject::connect(_process, &QProcess::errorOccurred, _process,
                     [self, process = _process](QProcess::ProcessError error) {
                         // A crash is also followed by finished, which carries the exit code, and
                         // the other errors do not mean that the process ended. Only a failed
                         // start has no finished signal and must be reported here.
                         if (error != QProcess::FailedToStart)
                             return;
                         if (auto alive = self.lock())
                             (*alive)->finish(Exit{-1, process->errorString()});
                     });

    if (!QDir::isAbsolutePath(program)) {
        // Never looked up through the search path. Reported on the next turn, like any other
        // failure to start.
        QMetaObject::invokeMethod(
            _process,
            [self, program] {
                if (auto alive = self.lock())
                    (*alive)->finish(Exit{-1, QStringLiteral("not an absolute path: ") + program});
            },
            Qt::QueuedConnection);
        return;
    }
    _process->start();
}

CoreProcess::~CoreProcess() {
    // Expires the weak references first, so no handler can reach this object from here on.
    _self.reset();
    QProcess* process = _process;
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Destroying a running QProcess would block until it ends: reap it in the background.
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError e) {
                         // A process still in its starting state gets here too; if that start
                         // fails, finished never comes and this is what frees it.
                         if (e == QProcess::FailedToStart)
                             process->deleteLater();
                     });
    process->kill();
}

qint64 CoreProcess::pid() const {
    return _process->processId();
}

void CoreProcess::finish(Exit exit) {
    // The first ending wins; later reports are ignored, so callbacks run once.
    if (_exit)
        return;
    _exit = std::move(exit);
    // Moved to a local first, so a callback that calls onExit again cannot change the list being
    // walked.
    auto callbacks = std::move(_callbacks);
    _callbacks.clear();
    for (auto& callback : callbacks)
        callback(*_exit);
}

void CoreProcess::onExit(ExitCallback callback) {
    if (_exit) {
        // Runs inside the caller's own call, before onExit returns.
        callback(*_exit);
        return;
    }
    _callbacks.push_back(std::move(callback));
}

void CoreProcess::terminate() {
    if (!_exit)
        _process->terminate();
}

void CoreProcess::kill() {
    if (!_exit)
        _process->kill();
}

QCoro::Task<bool> CoreProcess::waitForExit(Duration limit) {
    if (_exit)
        co_return true;
    Completer<bool> done;
    const auto timer = scheduler().schedule(limit, [done]() mutable {
        if (!done.isCompleted())
            done.complete(false);
    });
    // This callback stays registered after a timeout, hence the isCompleted checks. If a wait
    // after terminate() runs out and a second one follows kill(), the exit runs both callbacks and
    // the first finds its completer already settled.
    onExit([done](const Exit&) mutable {
        if (!done.isCompleted())
            done.complete(true);
    });
    const bool exited = co_await done.future();
    scheduler().cancel(timer);
    co_return exited;
}

}  // namespace ostrune
