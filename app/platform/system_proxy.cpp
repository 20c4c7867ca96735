/*
 * Picks the system proxy implementation at compile time and keeps the process-wide pointer to the
 * installed one. The factory only creates an object; proxy() throws until setProxy has been given
 * one, which must outlive its use.
 */
#include "platform/system_proxy.h"

#include <stdexcept>

#include "platform/linux/linux_system_proxy.h"
#include "platform/macos/macos_system_proxy.h"

namespace ostrune {

std::unique_ptr<SystemProxy> makeSystemProxy(std::shared_ptr<ProcessRunner> runner) {
#ifdef Q_OS_MACOS
    return std::make_unique<MacosSystemProxy>(std::move(runner));
#else
    // Only the macOS implementation takes the runner.
    Q_UNUSED(runner);
    return std::make_unique<LinuxSystemProxy>();
#endif
}

namespace {
SystemProxy* installedProxy = nullptr;
}  // namespace

SystemProxy& proxy() {
    if (!installedProxy)
        throw std::logic_error("The system proxy service is used before start-up installed it");
    return *installedProxy;
}

void setProxy(SystemProxy* service) {
    installedProxy = service;
}

}  // namespace ostrune
