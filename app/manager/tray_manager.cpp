/*
 * Lends the tray a set of actions that work on the container and takes them back on destruction.
 * Clicks run those actions, while two listeners carry state the other way, one to the menu and one
 * to the title. Slow calls are detached under a name, so no menu handler blocks on them. Without a
 * tray the constructor stops early and the members stay empty.
 */
#include "manager/tray_manager.h"

#include "actions/common_action.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "actions/system_action.h"
#include "common/async.h"
#include "models/tray_state.h"
#include "models/tray_title_state.h"
#include "platform/tray_container_handlers.h"
#include "platform/window.h"
#include "providers/manager_inputs.h"
#include "providers/proxy_selection.h"
#include "rx/rx.h"

namespace ostrune {

namespace {

// The shared pointer lives in the coroutine's frame, which keeps the set-up action alive until the
// mode change has finished, even if the container lets go of it meanwhile.
QCoro::Task<> changeTrayMode(std::shared_ptr<SetupAction> setup, Mode mode) {
    auto changing = setup->changeMode(mode);
    co_await std::move(changing);
}

QCoro::Task<> showMainWindow() {
    auto showing = window().show();
    co_await std::move(showing);
}

// Every action that needs state captures only the container pointer and reads its notifier when
// clicked. The container must therefore outlive the time these actions spend in the tray, which
// ends in the manager's destructor.
TrayActions trayActionsFor(rx::Container* c) {
    const auto system = [c] { return c->read(systemActionProvider.notifier()); };
    const auto common = [c] { return c->read(commonActionProvider.notifier()); };
    TrayActions actions;
    actions.show = [] { detach(showMainWindow(), QStringLiteral("show")); };
    actions.updateStart = [common] { common()->updateStart(); };
    actions.updateSpeedStatistics = [common] { common()->updateSpeedStatistics(); };
    actions.changeMode = [c](Mode mode) {
        detach(changeTrayMode(c->read(setupActionProvider.notifier()), mode),
               QStringLiteral("changeMode"));
    };
    actions.updateCurrentSelectedMap = [c](const QString& group, const QString& proxy) {
        c->read(profilesActionProvider.notifier())->updateCurrentSelectedMap(group, proxy);
    };
    actions.changeProxy = [c](const QString& group, const QString& proxy) {
        detach(c->read(proxiesActionProvider.notifier())->changeProxy(group, proxy),
               QStringLiteral("changeProxy"));
    };
    actions.updateTun = [system] { system()->updateTun(); };
    actions.updateSystemProxy = [system] { system()->updateSystemProxy(); };
    actions.updateAutoLaunch = [system] { system()->updateAutoLaunch(); };
    actions.handleExit = [system] { detach(system()->handleExit(), QStringLiteral("handleExit")); };
    // Read while the menu is built, so every tick shows the member the group really uses.
    actions.selectedProxyName = [c](const QString& group) {
        return c->read(selectedProxyNameProvider(group));
    };
    return actions;
}

}  // namespace

// hasTray() is asked first, so tray() is not called where there is none.
TrayManager::TrayManager(rx::Container& container, QWidget* child, QWidget* parent)
    : TrayManager(container, hasTray() ? &tray() : nullptr, child, parent) {}

TrayManager::TrayManager(rx::Container& container, Tray* tray, QWidget* child, QWidget* parent)
    : ManagerFrame(child, parent), _tray(tray) {
    if (!_tray)
        return;
    rx::Container* c = &container;
    // Copied before setActions overwrites them; after that call the earlier actions could no
    // longer be given back.
    _previousActions = _tray->actions();
    _tray->setActions(trayActionsFor(c));
    _handlers = std::make_unique<TrayContainerHandlers>(
        _tray->service(), [] { detach(showMainWindow(), QStringLiteral("show")); });

    // The menu follows the tray state alone, so the running speed never rebuilds it.
    rx::listen(this, container, trayStateProvider, [c](const TrayState&) {
        detach(c->read(systemActionProvider.notifier())->updateTray(),
               QStringLiteral("updateTray"));
    });
    // A copy of the pointer lets the listener capture the tray itself instead of the manager.
    Tray* target = _tray;
    rx::listen(this, container, trayTitleStateProvider, [target](const TrayTitleState& title) {
        detach(target->updateTrayTitle(title.showTrayTitle, title.traffic),
               QStringLiteral("updateTrayTitle"));
    });
}

// The early return in the constructor leaves both conditions false, so nothing is restored without
// a tray. Otherwise the old actions go back before the members are destroyed, and the tray no
// longer holds lambdas pointing at the container.
TrayManager::~TrayManager() {
    if (_tray && _previousActions)
        _tray->setActions(std::move(*_previousActions));
}

}  // namespace ostrune
