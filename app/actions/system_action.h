#pragma once

#include <QCoro/QCoroTask>

#include "common/async.h"
#include "common/scheduler.h"
#include "rx/notifier.h"

namespace ostrune {

// The exit, back-or-exit, the tray, the switches of launch at login, system proxy and TUN, the
// local IP address and the window's visibility.
class SystemAction : public rx::Notifier<Unit> {
public:
    // However the exit's steps fare, the process ends this long after the exit began.
    static constexpr Duration exitFallback = std::chrono::seconds(3);
    static constexpr Duration localIpDelay = std::chrono::milliseconds(300);

    Unit build() override { return {}; }

    // Writes a settings save still waiting (savePending), restores DNS, clears the system
    // proxy and removes the tray together, closes the window, stops the core, logs "exit" and
    // ends the process, also after a step failed. Completes only where ending the process does
    // not end it (tests).
    QCoro::Task<> handleExit(bool savePending = true);
    // Nothing while back is blocked; with minimise-on-exit the settings are written at once and
    // the window hides; otherwise the exit.
    QCoro::Task<> handleBackOrExit();
    // Hands the tray the tray state and the newest traffic sample; nothing without a tray.
    QCoro::Task<> updateTray();
    void updateAutoLaunch();
    void updateSystemProxy();
    void updateTun();
    // Hides the window when it is visible or cannot tell, shows it otherwise.
    QCoro::Task<> updateVisible();
    // The address reads as none while it is looked up again.
    QCoro::Task<> updateLocalIp();
};

extern const rx::NotifierProvider<SystemAction> systemActionProvider;

}  // namespace ostrune
