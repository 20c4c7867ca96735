/*
 * Reads and switches launching at login through the host's channel, and keeps the pointer to the
 * process's one instance. Both switches and updateStatus start with isEnable, so a host that gives
 * no answer makes them throw before anything is changed.
 */
#include "platform/auto_launch.h"

#include <stdexcept>

#include "common/async.h"

namespace ostrune {

AutoLaunch::AutoLaunch(std::shared_ptr<LaunchAtStartupChannel> channel)
    : _channel(std::move(channel)) {}

QCoro::Task<bool> AutoLaunch::isEnable() {
    auto task = _channel->isEnabled();
    const std::optional<bool> enabled = co_await std::move(task);
    if (!enabled)
        throw std::runtime_error("The host did not say whether the app launches at login");
    co_return *enabled;
}

QCoro::Task<bool> AutoLaunch::enable() {
    auto read = isEnable();
    const bool enabled = co_await std::move(read);
    if (!enabled) {
        auto task = _channel->setEnabled(true);
        co_await std::move(task);
    }
    co_return true;
}

QCoro::Task<bool> AutoLaunch::disable() {
    auto read = isEnable();
    const bool enabled = co_await std::move(read);
    if (enabled) {
        auto task = _channel->setEnabled(false);
        co_await std::move(task);
    }
    co_return true;
}

QCoro::Task<> AutoLaunch::updateStatus(bool wanted) {
    auto read = isEnable();
    const bool enabled = co_await std::move(read);
    if (enabled == wanted)
        co_return;
    // Takes the instance and the flag as parameters, not captures: parameters live in the
    // coroutine's own frame, while captures would vanish with the lambda when updateStatus
    // returns.
    auto change = [](AutoLaunch* self, bool on) -> QCoro::Task<> {
        auto task = on ? self->enable() : self->disable();
        co_await std::move(task);
    };
    // The detached task still uses this object, which therefore has to outlive it.
    detach(change(this, wanted), QStringLiteral("autoLaunch.updateStatus"));
}

namespace {
AutoLaunch* installedAutoLaunch = nullptr;
}  // namespace

AutoLaunch& autoLaunch() {
    if (!installedAutoLaunch)
        throw std::logic_error("Launch at login is used before the host installed it");
    return *installedAutoLaunch;
}

void setAutoLaunch(AutoLaunch* service) {
    installedAutoLaunch = service;
}

}  // namespace ostrune
