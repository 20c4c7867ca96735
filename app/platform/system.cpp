/*
 * Decides which core executable to run, installs the privileged copy when needed, and hides or
 * ends the application. The checks and the installation are delegated to a SystemPlatform, the
 * window and notification work to optional hooks. authorizeCore funnels its callers into one run
 * of _authorizeCore, which checks, refuses or installs, then checks again.
 */
#include "platform/system.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/common_print.h"
#include "platform/linux/linux_system_platform.h"
#include "platform/macos/macos_system_platform.h"

namespace ostrune {

System::System(std::unique_ptr<SystemPlatform> platform, Hooks hooks)
    : _platform(std::move(platform)), _hooks(std::move(hooks)) {}

QCoro::Task<QString> System::getCoreExecutablePath() {
    const bool ready = co_await _platform->isReady();
    // Asked anew on each call, so a copy that stops passing its checks is replaced by the regular
    // core at the next call.
    co_return ready ? _platform->privilegedPath() : _platform->corePath();
}

QCoro::Task<bool> System::checkIsAdmin() {
    const bool ready = co_await _platform->isReady();
    // A ready privileged copy settles the answer; the regular core is examined only without one.
    if (ready) {
        co_return true;
    }
    const bool privileged = co_await _platform->regularCoreIsPrivileged();
    co_return privileged;
}

QCoro::Task<AuthorizeCode> System::authorizeCore() {
    return _authorizing.run([this] { return _authorizeCore(); });
}

QCoro::Task<AuthorizeCode> System::_authorizeCore() {
    const bool admin = co_await checkIsAdmin();
    if (admin) {
        // Here none means nothing had to be installed, as opposed to success after an
        // installation.
        co_return AuthorizeCode::none;
    }

    // Decided from the paths alone: nothing is run and no password is asked for.
    const InstallRefusal refusal = _platform->installRefusal();
    // This refusal is shown to the user through the notifier; any other kind is only logged, with
    // its reason.
    if (refusal.kind == InstallRefusal::Kind::translocated) {
        if (_hooks.showNotifier) {
            _hooks.showNotifier(_hooks.appTranslocationTip ? _hooks.appTranslocationTip()
                                                           : QString());
        }
        co_return AuthorizeCode::error;
    }
    if (refusal) {
        commonPrint().log(QStringLiteral("authorizeCore(macOS) refused: ") + refusal.reason);
        co_return AuthorizeCode::error;
    }

    // Whatever osascript reports, the copy is judged by its checks alone.
    const ProcessResult result = co_await _platform->install();
    const bool ready = co_await _platform->isReady();
    // An exit code of 0 with failing checks ends as error, while a non-zero code with a copy that
    // passes ends as success. The tool's result serves the log line alone.
    if (ready) {
        co_return AuthorizeCode::success;
    }
    commonPrint().log(
        QStringLiteral("authorizeCore(macOS) 提权后回读校验未通过: exit=%1, stdout=%2, stderr=%3")
            .arg(QString::number(result.exitCode), result.standardOutput, result.standardError));
    co_return AuthorizeCode::error;
}

QCoro::Task<> System::back() {
    if (!_hooks.hideWindow) {
        co_return;
    }
    co_await _hooks.hideWindow();
}

// The window is closed and awaited before the process ends, so a hook that never finishes keeps
// the process alive; endProcess skips that step.
QCoro::Task<> System::exit() {
    if (_hooks.closeWindow) {
        co_await _hooks.closeWindow();
    }
    // The hook defaults to endProcessNow, so the other branch is reached only when the hook was
    // explicitly emptied.
    if (_hooks.endProcess) {
        _hooks.endProcess(0);
    } else {
        endProcessNow(0);
    }
}

void System::endProcess(int code) {
    if (_hooks.endProcess) {
        _hooks.endProcess(code);
    } else {
        endProcessNow(code);
    }
}

void System::endProcessNow(int code) {
    // _Exit runs no exit handlers or static destructors and need not flush streams, so buffered
    // output has to be written out first.
    std::fflush(nullptr);
    std::_Exit(code);
}

std::unique_ptr<SystemPlatform> makeSystemPlatform(QString corePath,
                                                   std::shared_ptr<ProcessRunner> runner) {
#ifdef Q_OS_MACOS
    return std::make_unique<MacosSystemPlatform>(std::move(corePath), std::move(runner));
#else
    // The Linux platform is built from the core path alone and starts without a runner.
    Q_UNUSED(runner);
    return std::make_unique<LinuxSystemPlatform>(std::move(corePath));
#endif
}

namespace {
System* installedSystem = nullptr;
}  // namespace

System& systemService() {
    if (!installedSystem)
        throw std::logic_error("The system service is used before start-up installed it");
    return *installedSystem;
}

void setSystemService(System* service) {
    installedSystem = service;
}

}  // namespace ostrune
