#pragma once

#include <memory>

#include "platform/macos/macos_core_helper.h"
#include "platform/system_platform.h"

namespace ostrune {

// macOS: the privileged copy checked with ls, stat and cmp and installed by a shell script
// that osascript runs with administrator rights. Every tool goes through the one runner.
class MacosSystemPlatform final : public SystemPlatform {
public:
    MacosSystemPlatform(QString corePath, std::shared_ptr<ProcessRunner> runner,
                        QString privilegedPath = QString::fromLatin1(kPrivilegedCorePath),
                        QString teamId = codeSignTeamId());

    int version() const override;
    QString corePath() const override { return _corePath; }
    QString privilegedPath() const override { return _privilegedPath; }
    QCoro::Task<bool> isReady() override;
    QCoro::Task<bool> regularCoreIsPrivileged() override;
    InstallRefusal installRefusal() const override;
    QCoro::Task<ProcessResult> install() override;

private:
    MacosCoreHelper helper() const;

    QString _corePath;
    QString _privilegedPath;
    std::shared_ptr<ProcessRunner> _runner;
    QString _teamId;
};

}  // namespace ostrune
