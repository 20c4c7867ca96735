/*
 * Both calls finish without suspending and change no setting; the warning is logged on the first
 * start only, since _told is never reset.
 */
#include "platform/linux/linux_system_proxy.h"

#include "common/common_print.h"

namespace ostrune {

QCoro::Task<bool> LinuxSystemProxy::startProxy(int port, QStringList bypassDomains) {
    Q_UNUSED(port);
    Q_UNUSED(bypassDomains);
    if (!_told) {
        _told = true;
        commonPrint().log(QStringLiteral("The system proxy cannot be set on this platform"),
                          LogLevel::warning);
    }
    co_return false;
}

QCoro::Task<bool> LinuxSystemProxy::stopProxy() {
    co_return true;
}

}  // namespace ostrune
