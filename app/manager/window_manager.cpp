/*
 * Hands the window's event handlers a set of actions that read and write the container, so
 * closing, exiting and geometry changes end in the system action, the store or the window
 * settings. Separately, it passes the auto-launch setting on to the system's login item after a
 * short quiet period.
 */
#include "manager/window_manager.h"

#include "actions/store_action.h"
#include "actions/system_action.h"
#include "common/async.h"
#include "common/debouncer.h"
#include "platform/auto_launch.h"
#include "platform/window.h"
#include "platform/window_container_handlers.h"
#include "platform/window_ext_manager.h"
#include "providers/settings.h"
#include "rx/rx.h"

namespace ostrune {

namespace {

// Switching the setting on, off and on again within this time leads to one update, with the last
// value.
constexpr Duration kAutoLaunchDebounce = std::chrono::milliseconds(600);

QCoro::Task<> updateLoginItem(bool wanted) {
    auto updating = autoLaunch().updateStatus(wanted);
    co_await std::move(updating);
}

}  // namespace

// The qualification is needed: inside a QWidget subclass, a plain window() would find
// QWidget::window().
WindowManager::WindowManager(rx::Container& container, QWidget* child, QWidget* parent)
    : WindowManager(container, ostrune::window().control(), windowExtManager(), child, parent) {}

WindowManager::WindowManager(rx::Container& container, WindowControl& control,
                             WindowExtManager& ext, QWidget* child, QWidget* parent)
    : ManagerFrame(child, parent) {
    rx::Container* c = &container;
    const auto system = [c] { return c->read(systemActionProvider.notifier()); };
    WindowContainerActions actions;
    actions.handleBackOrExit = [system] {
        detach(system()->handleBackOrExit(), QStringLiteral("handleBackOrExit"));
    };
    actions.handleExit = [system] { detach(system()->handleExit(), QStringLiteral("handleExit")); };
    actions.savePreferencesDebounce = [c] {
        c->read(storeActionProvider.notifier())->savePreferencesDebounce();
    };
    actions.windowSettings = [c] { return c->read(windowSettingProvider); };
    actions.setWindowSettings = [c](const WindowProps& props) {
        c->read(windowSettingProvider.notifier())->set(props);
    };
    _handlers = std::make_unique<WindowContainerHandlers>(control, ext, std::move(actions));

    // Selecting the one field keeps changes to other app settings from restarting the wait.
    rx::listen(this, container, appSettingProvider.select([](const AppSettingProps& props) {
        return props.autoLaunch;
    }),
               [](bool wanted) {
                   debouncer().call(
                       FunctionTag::autoLaunch,
                       [wanted] { detach(updateLoginItem(wanted), QStringLiteral("autoLaunch")); },
                       kAutoLaunchDebounce);
               });
}

// Cancelling stops only an update still waiting. One already started runs on, which works because
// its coroutine holds just the wanted value and nothing of the manager.
WindowManager::~WindowManager() {
    // Not left to fire for a manager that is gone.
    debouncer().cancel(FunctionTag::autoLaunch);
}

}  // namespace ostrune
