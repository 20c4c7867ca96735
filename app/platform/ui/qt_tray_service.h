#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/tray_service.h"

class QMenu;
class QSystemTrayIcon;

namespace ostrune {

// The tray on a Linux desktop: a status icon with the title in its tooltip and a menu drawn
// from the model. Without a tray host there is no icon, and no error.
class QtTrayService : public QObject, public TrayService {
    Q_OBJECT
public:
    QtTrayService();
    ~QtTrayService() override;

    void setIcon(const QString& path, const QByteArray& base64, bool isTemplate, int size) override;
    void setToolTip(const QString& toolTip) override;
    void setTitle(const QString& title) override;
    void setContextMenu(MenuModel menu) override;
    void popUpContextMenu() override;
    void destroy() override;
    void addListener(TrayListener* listener) override;
    void removeListener(TrayListener* listener) override;

    // The menu drawn from the last model; nullptr before the first.
    QMenu* menu() const { return _menu.get(); }
    // Whether an icon is on show.
    bool hasIcon() const;

private:
    void ensureIcon();
    void updateToolTip();
    void fillMenu(QMenu* menu, const QList<MenuItem>& items,
                  const std::shared_ptr<const MenuModel>& model);
    void clicked(const std::shared_ptr<const MenuModel>& model, qint64 id);

    QList<TrayListener*> _listeners;
    QIcon _icon;
    QString _toolTip;
    QString _title;
    std::unique_ptr<QSystemTrayIcon> _trayIcon;
    std::unique_ptr<QMenu> _menu;
};

}  // namespace ostrune
