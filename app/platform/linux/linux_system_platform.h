#pragma once

#include "platform/system_platform.h"

namespace ostrune {

// Linux has no privileged copy: the regular core is always the one started, and asking for
// the copy fails the way a refused installation does.
class LinuxSystemPlatform final : public SystemPlatform {
public:
    explicit LinuxSystemPlatform(QString corePath) : _corePath(std::move(corePath)) {}

    int version() const override { return 0; }
    QString corePath() const override { return _corePath; }
    QString privilegedPath() const override { return {}; }
    QCoro::Task<bool> isReady() override;
    QCoro::Task<bool> regularCoreIsPrivileged() override;
    InstallRefusal installRefusal() const override { return {}; }
    QCoro::Task<ProcessResult> install() override;

private:
    QString _corePath;
};

}  // namespace ostrune
