#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "common/async.h"
#include "platform/process_runner.h"

namespace ostrune {

// The public resolver appended to the default service's DNS servers while TUN runs.
inline constexpr const char* kFixedDnsResolver = "1.1.1.1";
inline constexpr const char* kRoutePath = "/sbin/route";

// The DNS override of the network service that carries the default route, through route and
// networksetup. Calls run one after the other, so a restore never overtakes an apply. The
// exit codes of the tools decide nothing (a failure is only logged); the next apply reads the
// list again.
class MacOS {
public:
    enum class Mode {
        // Runs the macOS tools.
        tools,
        // Runs nothing: the platform has no such tools. Every call does nothing.
        unavailable,
    };

    explicit MacOS(std::shared_ptr<ProcessRunner> runner, Mode mode = Mode::tools);

    // restore false: appends the fixed resolver to the current list unless it is in it.
    // restore true: writes back the list remembered by the last read, if there was one.
    // A tool that cannot be started throws ProcessStartError.
    QCoro::Task<> updateDns(bool restore);
    // The current DNS servers of the default service, remembered for a later restore; none
    // without a default service.
    QCoro::Task<std::optional<QStringList>> systemDns();
    // The network service of the default route, none when there is none.
    QCoro::Task<std::optional<QString>> defaultServiceName();

    // What the last read remembered.
    const std::optional<QStringList>& rememberedDns() const { return _remembered; }

private:
    QCoro::Task<> _updateDns(bool restore);
    QCoro::Task<std::optional<QStringList>> _systemDns();
    QCoro::Task<std::optional<QString>> _defaultServiceName();
    QCoro::Task<ProcessResult> _run(QString program, QStringList arguments);
    bool _available();

    std::shared_ptr<ProcessRunner> _runner;
    Mode _mode;
    bool _told = false;
    std::optional<QStringList> _remembered;
    SerialChain _calls;
};

// The DNS override of the machine the application runs on: the tools on macOS, else none.
std::unique_ptr<MacOS> makeMacOS(std::shared_ptr<ProcessRunner> runner);

// The process's DNS override service, which start-up installs; using it before fails.
MacOS& macOS();
// Installs the process's DNS override service (nullptr removes it). The caller keeps ownership.
void setMacOS(MacOS* service);

}  // namespace ostrune
