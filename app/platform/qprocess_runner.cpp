/*
 * Runs a program as a child process and turns its signals into one awaited result. The coroutine
 * connects two handlers to a shared outcome, starts the process and suspends; the first handler to
 * complete the outcome resumes it, and it then throws ProcessStartError or collects the exit code
 * and both outputs.
 */
#include "platform/qprocess_runner.h"

#include <QDir>
#include <QProcess>
#include <memory>

#include "common/async.h"

namespace ostrune {

ProcessStartError::ProcessStartError(const QString& program, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Failed to start %1: %2").arg(program, reason).toStdString()),
      _program(program) {}

namespace {

// The awaiting coroutine resumes inside the process's own signal, so the process must
// outlive that emission.
struct DeleteLater {
    void operator()(QProcess* process) const { process->deleteLater(); }
};

}  // namespace

QCoro::Task<ProcessResult> QProcessRunner::run(QString program, QStringList arguments) {
    // Checked before a QProcess exists; the exception reaches the caller through the task when it
    // is awaited.
    if (program.isEmpty() || !QDir::isAbsolutePath(program)) {
        throw ProcessStartError(program, QStringLiteral("not an absolute path"));
    }
    std::unique_ptr<QProcess, DeleteLater> process(new QProcess);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());

    // true once it finished, false when it never started.
    Completer<bool> outcome;
    QObject::connect(process.get(), &QProcess::finished, [outcome]() mutable {
        if (!outcome.isCompleted())
            outcome.complete(true);
    });
    QObject::connect(process.get(), &QProcess::errorOccurred,
                     [outcome](QProcess::ProcessError error) mutable {
                         // After FailedToStart no finished signal follows, so the wait must end
                         // here. A crash is also reported as an error but still emits finished,
                         // which completes the outcome instead.
                         if (error == QProcess::FailedToStart && !outcome.isCompleted()) {
                             outcome.complete(false);
                         }
                     });
    // Both handlers are connected by now, because a failed start may be signalled from within
    // start() itself.
    process->start(QIODevice::ReadOnly);
    const bool finished = co_await outcome.future();
    if (!finished)
        throw ProcessStartError(program, process->errorString());

    ProcessResult result;
    // exitCode() means something only after a normal exit: a program returning 3 gives 3, one
    // killed by a signal gives -1.
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.standardOutput = QString::fromLocal8Bit(process->readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process->readAllStandardError());
    co_return result;
}

}  // namespace ostrune
