#pragma once

#include <QCoro/QCoroTask>
#include <memory>

#include "platform/launch_at_startup_channel.h"

namespace ostrune {

// Launch at login, through the host's channel.
class AutoLaunch {
public:
    explicit AutoLaunch(std::shared_ptr<LaunchAtStartupChannel> channel);

    // Fails when the host gives no answer.
    QCoro::Task<bool> isEnable();
    // Each reads the state again and switches only when it differs; gives true.
    QCoro::Task<bool> enable();
    QCoro::Task<bool> disable();
    // Reads the state and, when it differs from wanted, starts the switch without waiting.
    QCoro::Task<> updateStatus(bool wanted);

private:
    std::shared_ptr<LaunchAtStartupChannel> _channel;
};

// The process's instance, which the host installs; using it before fails.
AutoLaunch& autoLaunch();
// Installs the process's instance (nullptr removes it). The caller keeps ownership.
void setAutoLaunch(AutoLaunch* service);

}  // namespace ostrune
