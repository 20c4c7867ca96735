#pragma once

// A SystemPlatform whose privileged copy is a flag: in place already (authorisation gives none),
// laid down by the installation (success) or never there (error). The installation can be held
// open, so a test can act while the user is being asked.

#include <QString>
#include <optional>

#include "common/async.h"
#include "platform/system_platform.h"

namespace ostrune::test {

class ScriptedSystemPlatform final : public SystemPlatform {
public:
    bool ready = false;
    bool installMakesReady = true;
    int installs = 0;
    // While set and not completed, the installation waits for it.
    std::optional<Completer<Unit>> installGate;

    static ScriptedSystemPlatform forOutcome(AuthorizeCode code) {
        ScriptedSystemPlatform platform;
        platform.ready = code == AuthorizeCode::none;
        platform.installMakesReady = code == AuthorizeCode::success;
        return platform;
    }

    int version() const override { return 14; }
    QString corePath() const override { return QStringLiteral("/opt/ostrune/QuellixCore"); }
    QString privilegedPath() const override {
        return QStringLiteral("/Library/PrivilegedHelperTools/com.pelmark.ostrune.core");
    }
    QCoro::Task<bool> isReady() override { co_return ready; }
    QCoro::Task<bool> regularCoreIsPrivileged() override { co_return false; }
    InstallRefusal installRefusal() const override { return {}; }
    QCoro::Task<ProcessResult> install() override {
        ++installs;
        if (installGate) {
            QCoro::Task<Unit> held = installGate->future();
            co_await std::move(held);
        }
        ready = installMakesReady;
        co_return ProcessResult{installMakesReady ? 0 : 1, {}, {}};
    }
};

}  // namespace ostrune::test
