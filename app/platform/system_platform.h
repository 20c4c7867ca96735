#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "platform/process_runner.h"

namespace ostrune {

// Why the privileged copy must not be installed from where the application stands. Decided
// from the paths alone, before any tool runs.
struct InstallRefusal {
    enum class Kind {
        none,
        // macOS runs a never-moved download from a randomised read-only location.
        translocated,
        // A symbolic link or a path the installation script cannot carry safely.
        unsafePath,
    };
    Kind kind = Kind::none;
    QString reason;

    explicit operator bool() const { return kind != Kind::none; }
    bool operator==(const InstallRefusal&) const = default;
};

// The operating-system side of the System service: the major version and the privileged copy
// of the core (checks and installation).
class SystemPlatform {
public:
    virtual ~SystemPlatform() = default;

    // Major version of macOS; 0 elsewhere.
    virtual int version() const = 0;
    // The regular core next to the application executable.
    virtual QString corePath() const = 0;
    // Where the privileged copy lives when there is one.
    virtual QString privilegedPath() const = 0;
    // The privileged copy is installed and passes every check.
    virtual QCoro::Task<bool> isReady() = 0;
    // The regular copy itself was made root-owned with a set-id bit. A tool that cannot be
    // started throws ProcessStartError.
    virtual QCoro::Task<bool> regularCoreIsPrivileged() = 0;
    virtual InstallRefusal installRefusal() const = 0;
    // Asks for administrator rights and runs the installation; the outcome of the asking tool,
    // whatever it is. A tool that cannot be started throws ProcessStartError.
    virtual QCoro::Task<ProcessResult> install() = 0;
};

}  // namespace ostrune
