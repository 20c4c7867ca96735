/*
 * Stands in for the desktop tray in tests: it stores the last icon, texts and menu it was given
 * and passes simulated presses and clicks to the listeners. Icon, title and menu changes also
 * leave a line in calls, so a test can check their order. Nothing is shown; popUpContextMenu and
 * destroy only add their line.
 */
#pragma once

#include <QStringList>
#include <optional>

#include "platform/tray_service.h"

namespace ostrune::test {

// Keeps what the tray was given and fires presses and item clicks as the desktop would.
class FakeTrayService : public TrayService {
public:
    QStringList calls;
    QString title;
    QString toolTip;
    QString iconPath;
    QByteArray iconBase64;
    std::optional<MenuModel> menu;
    // The listeners are not owned and have to stay alive while listed. One added twice is called
    // twice, and a single removeListener takes out both entries.
    QList<TrayListener*> listeners;

    void setIcon(const QString& path, const QByteArray& base64, bool isTemplate,
                 int size) override {
        iconPath = path;
        iconBase64 = base64;
        calls << QStringLiteral("icon template=%1 size=%2").arg(isTemplate).arg(size);
    }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setTitle(const QString& text) override {
        title = text;
        calls << "title";
    }
    void setContextMenu(MenuModel model) override {
        menu = std::move(model);
        calls << "menu";
    }
    void popUpContextMenu() override { calls << "popUp"; }
    void destroy() override { calls << "destroy"; }
    void addListener(TrayListener* l) override { listeners.append(l); }
    void removeListener(TrayListener* l) override { listeners.removeAll(l); }

    void pressLeft() {
        for (TrayListener* l : listeners) {
            l->onTrayIconMouseDown();
            l->onTrayIconMouseUp();
        }
    }
    void pressRight() {
        for (TrayListener* l : listeners) {
            l->onTrayIconRightMouseDown();
            l->onTrayIconRightMouseUp();
        }
    }
    void click(const MenuItem& item) {
        for (TrayListener* l : listeners)
            l->onTrayMenuItemClick(item);
    }
};

}  // namespace ostrune::test
