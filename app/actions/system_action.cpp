/*
 * Carries out the actions that concern the whole process: the staged exit, the tray refresh, the
 * window toggle, a few setting switches and the local IP lookup. The exit arms a fallback timer,
 * writes waiting settings, runs its independent clean-ups side by side, and only then closes the
 * window, stops the core and ends the process. Those clean-ups share a counter and a completer, so
 * the last one to end lets the exit go on. The switches only change settings held in providers;
 * they call no platform service here.
 */
#include "actions/system_action.h"

#include <memory>

#include "actions/store_action.h"
#include "common/collection_ext.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/utils.h"
#include "core/core_controller.h"
#include "platform/macos/macos_dns.h"
#include "platform/system.h"
#include "platform/system_proxy.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "providers/manager_inputs.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "storage/preferences.h"

namespace ostrune {

namespace {

// One clean-up of the exit: its failure is logged, never passed on, and it marks itself done.
QCoro::Task<> exitStep(std::function<QCoro::Task<>()> step, QString what, std::shared_ptr<int> left,
                       Completer<Unit> allDone) {
    // The call to step() sits inside the try as well, so a step that throws before returning its
    // task is logged like one that fails while awaited.
    try {
        auto running = step();
        co_await std::move(running);
    } catch (...) {
        commonPrint().log(
            what + QStringLiteral(" failed at exit: ") + errorText(std::current_exception()),
            LogLevel::warning);
    }
    // Reached after a failure too, or the exit would wait on this step until the fallback fires.
    // With two steps the count goes 2, 1, 0, and whichever ends last completes allDone.
    if (--*left == 0)
        allDone.complete(Unit{});
}

QCoro::Task<> restoreDns() {
    auto restoring = macOS().updateDns(true);
    co_await std::move(restoring);
}

QCoro::Task<> clearSystemProxy() {
    auto stopping = proxy().stopProxy();
    co_await std::move(stopping);
}

QCoro::Task<> removeTray() {
    auto removing = tray().destroy();
    co_await std::move(removing);
}

// Runs the clean-ups together and completes when all have ended.
QCoro::Task<> runTogether(QList<std::pair<QString, std::function<QCoro::Task<>()>>> steps) {
    // With no steps nothing would complete allDone, and the wait below would never end.
    if (steps.isEmpty())
        co_return;
    Completer<Unit> allDone;
    // The full count is set before any step starts. Were it raised step by step, a first step that
    // ended at once would reach 0 and complete allDone with others yet to run.
    auto left = std::make_shared<int>(static_cast<int>(steps.size()));
    for (auto& [what, step] : steps)
        detach(exitStep(std::move(step), what, left, allDone), what);
    co_await allDone.future();
}

}  // namespace

// Each stage between the timer and the log line has its own guard, so a window that fails to
// close, for example, still leaves the core to be stopped.
QCoro::Task<> SystemAction::handleExit(bool savePending) {
    const rx::Ref r = ref();
    // Armed first: whatever hangs below, the core child and the process end on time. The
    // child goes first, so neither it nor the privileged copy outlives us holding the port
    // and TUN. The process-wide services are read when it fires: it is about this process.
    scheduler().schedule(exitFallback, [] {
        commonPrint().log(QStringLiteral("exit fallback"), LogLevel::warning);
        try {
            coreController().killNow();
        } catch (...) {
            // No core service was made: nothing to kill.
        }
        systemService().endProcess(0);
    });
    CoreController* core = r.read(coreControllerProvider);

    if (savePending) {
        try {
            auto saving = r.read(storeActionProvider.notifier())->savePendingPreferences();
            co_await std::move(saving);
        } catch (...) {
            commonPrint().log(QStringLiteral("Saving the settings at exit failed: ") +
                                  errorText(std::current_exception()),
                              LogLevel::warning);
        }
    }

    QList<std::pair<QString, std::function<QCoro::Task<>()>>> cleanUps{
        {QStringLiteral("DNS restore"), restoreDns},
        {QStringLiteral("system proxy"), clearSystemProxy},
    };
    // Asked first, so tray() is not called when there is no tray; the shared count then starts at
    // 2 instead of 3.
    if (hasTray())
        cleanUps.append({QStringLiteral("tray"), removeTray});
    co_await runTogether(std::move(cleanUps));

    try {
        if (hasWindow()) {
            auto closing = window().close();
            co_await std::move(closing);
        }
    } catch (...) {
        commonPrint().log(QStringLiteral("Closing the window at exit failed: ") +
                              errorText(std::current_exception()),
                          LogLevel::warning);
    }
    try {
        auto destroying = core->destroy();
        co_await std::move(destroying);
    } catch (...) {
        commonPrint().log(QStringLiteral("Stopping the core at exit failed: ") +
                              errorText(std::current_exception()),
                          LogLevel::warning);
    }
    commonPrint().log(QStringLiteral("exit"));
    auto exiting = systemService().exit();
    co_await std::move(exiting);
}

QCoro::Task<> SystemAction::handleBackOrExit() {
    const rx::Ref r = ref();
    if (r.read(backBlockProvider))
        co_return;
    if (r.read(appSettingProvider).minimizeOnExit) {
        // A failed write leaves the method here, so the window is not hidden with its settings
        // unsaved.
        auto saving = preferences().saveConfig(r.read(configProvider));
        co_await std::move(saving);
        auto hiding = systemService().back();
        co_await std::move(hiding);
        co_return;
    }
    co_await handleExit();
}

QCoro::Task<> SystemAction::updateTray() {
    if (!hasTray())
        co_return;
    const rx::Ref r = ref();
    // The newest sample is the last in the list; an empty Traffic is the fallback when there is
    // none.
    const Traffic newest = ListExt::safeLast(r.read(trafficsProvider).list(), Traffic{});
    auto updating = tray().update(r.read(trayStateProvider), newest);
    co_await std::move(updating);
}

void SystemAction::updateAutoLaunch() {
    // Flips whatever the setting holds when the update runs, so two calls cancel out; the other
    // fields are carried over.
    ref().read(appSettingProvider.notifier())->update([](AppSettingProps props) {
        props.autoLaunch = !props.autoLaunch;
        return props;
    });
}

void SystemAction::updateSystemProxy() {
    ref().read(networkSettingProvider.notifier())->update([](NetworkProps props) {
        props.systemProxy = !props.systemProxy;
        return props;
    });
}

void SystemAction::updateTun() {
    ref().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig config) {
        config.tun.enable = !config.tun.enable;
        return config;
    });
}

QCoro::Task<> SystemAction::updateVisible() {
    if (!hasWindow())
        co_return;
    Window& win = window();
    bool visible = true;
    try {
        auto asking = win.isVisible();
        visible = co_await std::move(asking);
    } catch (...) {
        // No answer counts as visible: the window hides.
        visible = true;
    }
    if (visible) {
        auto hiding = win.hide();
        co_await std::move(hiding);
    } else {
        auto showing = win.show();
        co_await std::move(showing);
    }
}

QCoro::Task<> SystemAction::updateLocalIp() {
    const rx::Ref r = ref();
    // Held across the wait so that mounted() can still be asked afterwards.
    const std::shared_ptr<SystemAction> self = r.read(systemActionProvider.notifier());
    r.read(localIpProvider.notifier())->set(std::nullopt);
    // Calls are not merged: two made 100 ms apart each wait their own 300 ms, so the lookups come
    // at about 300 and 400 ms.
    co_await sleepFor(localIpDelay);
    if (self->mounted())
        r.read(localIpProvider.notifier())->set(utils().getLocalIpAddress());
}

}  // namespace ostrune
