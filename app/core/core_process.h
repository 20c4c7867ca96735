#pragma once

// The core's child process: started with an argument list and an absolute path, watched without
// blocking the event loop. Its standard output is discarded; its standard error goes to the log.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "common/scheduler.h"

class QProcess;

namespace ostrune {

class CoreProcess {
public:
    // How the process ended: its exit code, or why it never ran.
    struct Exit {
        int exitCode = 0;
        // Set when the program could not be started at all.
        std::optional<QString> startError;
    };
    using ExitCallback = std::function<void(const Exit&)>;

    // Starts program (an absolute path) with arguments; the environment and the working
    // directory are inherited. A failure to start is reported as an exit with startError.
    CoreProcess(const QString& program, const QStringList& arguments);
    // A process still running is killed and reaped in the background, never waited for here.
    ~CoreProcess();
    CoreProcess(const CoreProcess&) = delete;
    CoreProcess& operator=(const CoreProcess&) = delete;

    const QString& program() const { return _program; }
    qint64 pid() const;
    bool hasExited() const { return _exit.has_value(); }
    const std::optional<Exit>& exit() const { return _exit; }

    // Runs once the process has ended (at once when it already has).
    void onExit(ExitCallback callback);

    void terminate();  // SIGTERM
    void kill();       // SIGKILL
    // True once the process has ended, false when limit passed first (on the scheduler).
    QCoro::Task<bool> waitForExit(Duration limit);

private:
    void finish(Exit exit);

    QString _program;
    QProcess* _process = nullptr;
    std::optional<Exit> _exit;
    std::vector<ExitCallback> _callbacks;
    // Lets callbacks of the QProcess find out that this object is gone.
    std::shared_ptr<CoreProcess*> _self;
};

}  // namespace ostrune
