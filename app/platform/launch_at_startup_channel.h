#pragma once

#include <QCoro/QCoroTask>
#include <optional>

namespace ostrune {

// The host's login-item service: whether the application starts at login, and switching it.
class LaunchAtStartupChannel {
public:
    virtual ~LaunchAtStartupChannel() = default;
    // Whether the application is a login item; none when the host cannot tell.
    virtual QCoro::Task<std::optional<bool>> isEnabled() = 0;
    virtual QCoro::Task<> setEnabled(bool enabled) = 0;
};

}  // namespace ostrune
