#pragma once

#include <memory>

#include "platform/launch_at_startup_channel.h"

namespace ostrune {

// The host's side of launch at login, over the system's login-item service: a query answers
// whether the application is registered; a set registers or unregisters it without looking at
// the current state. A refusal of the service is logged, never reported: the next query shows
// the real state.
class LoginItemChannel final : public LaunchAtStartupChannel {
public:
    explicit LoginItemChannel(std::shared_ptr<LaunchAtStartupChannel> service);

    QCoro::Task<std::optional<bool>> isEnabled() override;
    QCoro::Task<> setEnabled(bool enabled) override;

private:
    std::shared_ptr<LaunchAtStartupChannel> _service;
};

}  // namespace ostrune
