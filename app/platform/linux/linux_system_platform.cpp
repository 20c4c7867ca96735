/*
 * Answers both privilege questions with false and turns an install request into a failed result
 * with exit code -1, starting no process.
 */
#include "platform/linux/linux_system_platform.h"

namespace ostrune {

QCoro::Task<bool> LinuxSystemPlatform::isReady() {
    co_return false;
}

QCoro::Task<bool> LinuxSystemPlatform::regularCoreIsPrivileged() {
    co_return false;
}

QCoro::Task<ProcessResult> LinuxSystemPlatform::install() {
    co_return ProcessResult{-1, QString(),
                            QStringLiteral("no privileged core copy on this platform")};
}

}  // namespace ostrune
