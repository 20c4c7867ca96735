#pragma once

#include "platform/system_proxy.h"

namespace ostrune {

// Linux changes nothing: the desktop's proxy settings belong to the user, and writing them
// would wipe a proxy of the user's own at every start (which begins with a stop). Stopping
// succeeds, since nothing of ours is set; starting fails and says so once.
class LinuxSystemProxy final : public SystemProxy {
public:
    QCoro::Task<bool> startProxy(int port, QStringList bypassDomains) override;
    QCoro::Task<bool> stopProxy() override;

private:
    bool _told = false;
};

}  // namespace ostrune
