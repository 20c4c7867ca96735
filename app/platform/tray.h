#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <utility>

#include "enum/enum.h"
#include "models/traffic.h"
#include "models/tray_state.h"
#include "platform/tray_service.h"

namespace ostrune {

// What the tray's menu items do. Every member may be left empty.
struct TrayActions {
    std::function<void()> show;
    std::function<void()> updateStart;
    std::function<void()> updateSpeedStatistics;
    std::function<void(Mode)> changeMode;
    // A member chosen in a group's submenu: first recorded in the current profile, then
    // switched on the core.
    std::function<void(const QString& group, const QString& proxy)> updateCurrentSelectedMap;
    std::function<void(const QString& group, const QString& proxy)> changeProxy;
    std::function<void()> updateTun;
    std::function<void()> updateSystemProxy;
    std::function<void()> updateAutoLaunch;
    std::function<void()> handleExit;
    // The member a group really uses, resolved through nested groups; none when unknown.
    std::function<std::optional<QString>(const QString& group)> selectedProxyName;
};

// Builds the tray's icon, tooltip, menu and speed title.
class Tray {
public:
    static constexpr int iconSize = 18;

    // iconPath: the tray image in the application's assets. clipboard receives copied text.
    Tray(TrayService& service, TrayActions actions, QString iconPath,
         std::function<void(const QString&)> clipboard);

    QCoro::Task<> update(TrayState state, Traffic traffic);
    QCoro::Task<> updateTrayTitle(bool show, Traffic traffic);
    QCoro::Task<> destroy();
    QCoro::Task<> _copyEnv(qint64 port);

    // The menu items built from then on do these; a menu already set keeps what it was built
    // with.
    void setActions(TrayActions actions) { _actions = std::move(actions); }
    const TrayActions& actions() const { return _actions; }

    // The menu for a state, as update hands it to the service.
    MenuModel buildMenu(const TrayState& state);
    static QString trayTitle(bool show, const Traffic& traffic);

    TrayService& service() { return _service; }

private:
    void _updateSystemTray();
    void copyEnvText(qint64 port);

    TrayService& _service;
    TrayActions _actions;
    QString _iconPath;
    std::function<void(const QString&)> _clipboard;
    // The title last set, so an equal one is not set again.
    std::optional<QString> _title;
};

// The process's tray; hasTray() is false where there is none.
Tray& tray();
bool hasTray();
// Installs the process's tray (nullptr removes it). The caller keeps ownership.
void setTray(Tray* tray);

}  // namespace ostrune
