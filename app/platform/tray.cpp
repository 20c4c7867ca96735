/*
 * Fills the system tray: icon, tooltip, context menu and a speed title. update rereads the icon,
 * rebuilds the whole menu from a TrayState snapshot and then refreshes the title, which
 * updateTrayTitle can also do alone. Menu entries call back through the optional TrayActions, and
 * _title remembers the last title sent so that equal ones are skipped.
 */
#include "platform/tray.h"

#include <QFile>
#include <stdexcept>

#include "common/num_ext.h"
#include "common/traffic_show.h"
#include "l10n/app_localizations.h"

namespace ostrune {

namespace {

Tray* installedTray = nullptr;

// Runs a possibly empty action.
template <typename F, typename... Args>
void runTrayAction(const F& action, Args&&... args) {
    // Calling an empty std::function would throw std::bad_function_call, so an action left unset
    // makes its entry do nothing.
    if (action)
        action(std::forward<Args>(args)...);
}

}  // namespace

Tray::Tray(TrayService& service, TrayActions actions, QString iconPath,
           std::function<void(const QString&)> clipboard)
    : _service(service),
      _actions(std::move(actions)),
      _iconPath(std::move(iconPath)),
      _clipboard(std::move(clipboard)) {}

void Tray::_updateSystemTray() {
    QFile file(_iconPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read the tray icon %1: %2")
                                     .arg(_iconPath, file.errorString())
                                     .toStdString());
    // The icon is ours and small; a damaged install must not make us read a huge file.
    constexpr qint64 maxIconBytes = 4 * 1024 * 1024;
    // Checked before readAll so that an oversized file is never loaded; exactly 4194304 bytes
    // still passes.
    if (file.size() > maxIconBytes)
        throw std::runtime_error(
            QStringLiteral("The tray icon %1 is too large").arg(_iconPath).toStdString());
    _service.setIcon(_iconPath, file.readAll().toBase64(), false, iconSize);
    _service.setToolTip(QStringLiteral("Ostrune"));
}

MenuModel Tray::buildMenu(const TrayState& state) {
    const AppLocalizations& texts = currentAppLocalizations();
    // Each entry captures its own copy of the actions, so those callbacks do not depend on this
    // object or on the state passed in.
    const TrayActions actions = _actions;
    MenuModel menu;
    menu.addItem(texts.show(), [actions] { runTrayAction(actions.show); });
    // Never ticked: the label alone shows the state, offering stop while running and start
    // otherwise.
    menu.addCheckItem(state.isStart ? texts.stop() : texts.start(), false,
                      [actions] { runTrayAction(actions.updateStart); });
    menu.addCheckItem(texts.speedStatistics(), state.showTrayTitle,
                      [actions] { runTrayAction(actions.updateSpeedStatistics); });
    menu.addSeparator();
    for (const Mode mode : {Mode::rule, Mode::global, Mode::direct}) {
        // Exactly the entry equal to state.mode is ticked: with Mode::global the three ticks are
        // off, on, off.
        menu.addCheckItem(texts.byKey(enumName(mode)), state.mode == mode,
                          [actions, mode] { runTrayAction(actions.changeMode, mode); });
    }
    menu.addSeparator();
    for (const Group& group : state.groups) {
        // Without the action, or when it returns no name, selected stays empty; an empty optional
        // equals no proxy name, so no member of the group is ticked.
        const std::optional<QString> selected =
            actions.selectedProxyName ? actions.selectedProxyName(group.name) : std::nullopt;
        MenuModel members;
        for (const Proxy& proxy : group.all) {
            const QString groupName = group.name;
            const QString proxyName = proxy.name;
            members.addCheckItem(proxyName, selected == proxyName, [actions, groupName, proxyName] {
                // One click runs both actions with the same pair, in this order; either may be
                // unset without stopping the other.
                runTrayAction(actions.updateCurrentSelectedMap, groupName, proxyName);
                runTrayAction(actions.changeProxy, groupName, proxyName);
            });
        }
        menu.addSubmenu(group.name, std::move(members));
    }
    // The mode entries already ended with a separator, so with no groups a second one would follow
    // it directly.
    if (!state.groups.isEmpty())
        menu.addSeparator();
    // These two switches and their separator appear only while running; when stopped, the
    // auto-launch entry comes next.
    if (state.isStart) {
        menu.addCheckItem(texts.tun(), state.tunEnable,
                          [actions] { runTrayAction(actions.updateTun); });
        menu.addCheckItem(texts.systemProxy(), state.systemProxy,
                          [actions] { runTrayAction(actions.updateSystemProxy); });
        menu.addSeparator();
    }
    menu.addCheckItem(texts.autoLaunch(), state.autoLaunch,
                      [actions] { runTrayAction(actions.updateAutoLaunch); });
    // Fixed when the menu is built: the entry copies this port until a later update builds a new
    // menu.
    const qint64 port = state.port;
    // Straight to the clipboard, so its failure reaches the click handler.
    menu.addItem(texts.copyEnvVar(), [this, port] { copyEnvText(port); });
    menu.addSeparator();
    menu.addItem(texts.exit(), [actions] { runTrayAction(actions.handleExit); });
    return menu;
}

QCoro::Task<> Tray::update(TrayState state, Traffic traffic) {
    // Comes first and may throw, in which case the menu and the title stay as they were.
    _updateSystemTray();
    _service.setContextMenu(buildMenu(state));
    co_await updateTrayTitle(state.showTrayTitle, traffic);
}

QString Tray::trayTitle(bool show, const Traffic& traffic) {
    if (!show)
        return QString();
    // Upload comes first and download after the line break: short texts U and D give "U/s \n D/s".
    return TrafficShowExt::show(NumExt::shortTraffic(traffic.up)) + QStringLiteral("/s \n ") +
           TrafficShowExt::show(NumExt::shortTraffic(traffic.down)) + QStringLiteral("/s");
}

QCoro::Task<> Tray::updateTrayTitle(bool show, Traffic traffic) {
    // The speed changes every second, its rounded text far less often.
    QString title = trayTitle(show, traffic);
    // _title starts out unset, which differs from any string, so the first call sends even an
    // empty title. It is stored only after setTitle returns, so a throwing call leaves the old
    // value and the next one tries again.
    if (_title != title) {
        _service.setTitle(title);
        _title = std::move(title);
    }
    co_return;
}

QCoro::Task<> Tray::destroy() {
    _service.destroy();
    // Forgets the sent title, so the next updateTrayTitle passes its text on even if it is
    // unchanged.
    _title.reset();
    co_return;
}

void Tray::copyEnvText(qint64 port) {
    // With no clipboard function the click has no effect; an exception from the function passes
    // straight to the caller.
    if (_clipboard)
        _clipboard(QStringLiteral("export all_proxy=http://127.0.0.1:%1").arg(port));
}

QCoro::Task<> Tray::_copyEnv(qint64 port) {
    // Same work as a task: here an exception is kept in the task and reaches whoever awaits it.
    copyEnvText(port);
    co_return;
}

Tray& tray() {
    if (!installedTray)
        throw std::logic_error("The tray is used before start-up installed it");
    return *installedTray;
}

bool hasTray() {
    return installedTray != nullptr;
}

void setTray(Tray* tray) {
    installedTray = tray;
}

}  // namespace ostrune
