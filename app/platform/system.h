#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "common/async.h"
#include "enum/enum.h"
#include "platform/process_runner.h"
#include "platform/system_platform.h"

namespace ostrune {

// The process-wide platform operations: the macOS major version, which core executable to
// start, the privileged copy of the core, hiding the window and ending the process.
class System {
public:
    // What the service reaches above its own layer. Every member may be left empty.
    struct Hooks {
        std::function<QCoro::Task<>()> hideWindow;
        // Empty when there is no window to close.
        std::function<QCoro::Task<>()> closeWindow;
        std::function<void(const QString&)> showNotifier;
        // The localised tip for a translocated application.
        std::function<QString()> appTranslocationTip;
        std::function<void(int)> endProcess = endProcessNow;
    };

    System(std::unique_ptr<SystemPlatform> platform, Hooks hooks);

    int version() const { return _platform->version(); }
    // The privileged copy while it passes its checks, else the regular core.
    QCoro::Task<QString> getCoreExecutablePath();
    QCoro::Task<bool> checkIsAdmin();
    // Installs the privileged copy when needed. Concurrent calls share one run; the next call
    // after it ends starts afresh. A tool that cannot be started fails every waiting caller.
    QCoro::Task<AuthorizeCode> authorizeCore();
    QCoro::Task<> back();
    QCoro::Task<> exit();
    // Ends the process at once with code, closing nothing first: for when a step of the exit
    // hangs.
    void endProcess(int code);

    SystemPlatform& platform() { return *_platform; }

    // Flushes standard output and ends the process at once.
    static void endProcessNow(int code);

private:
    QCoro::Task<AuthorizeCode> _authorizeCore();

    std::unique_ptr<SystemPlatform> _platform;
    Hooks _hooks;
    SingleFlight<AuthorizeCode> _authorizing;
};

// The platform of the machine the application runs on.
std::unique_ptr<SystemPlatform> makeSystemPlatform(QString corePath,
                                                   std::shared_ptr<ProcessRunner> runner);

// The process's system service, which start-up installs; using it before fails. Not named
// system(), which is the C library's command runner.
System& systemService();
// Installs the process's system service (nullptr removes it). The caller keeps ownership.
void setSystemService(System* service);

}  // namespace ostrune
