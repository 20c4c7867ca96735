#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>

#include "platform/process_runner.h"

namespace ostrune {

// The system proxy of every enabled network service. Each call reports whether everything it
// had to change was changed.
class SystemProxy {
public:
    virtual ~SystemProxy() = default;

    // Web, secure-web and SOCKS proxies to 127.0.0.1 and port, with the bypass domains.
    virtual QCoro::Task<bool> startProxy(int port, QStringList bypassDomains) = 0;
    // Those proxies and the automatic-proxy configuration off, the bypass list emptied.
    virtual QCoro::Task<bool> stopProxy() = 0;
};

// The implementation of the machine the application runs on.
std::unique_ptr<SystemProxy> makeSystemProxy(std::shared_ptr<ProcessRunner> runner);

// The process's system proxy service, which start-up installs; using it before fails.
SystemProxy& proxy();
// Installs the process's system proxy service (nullptr removes it). The caller keeps ownership.
void setProxy(SystemProxy* service);

}  // namespace ostrune
