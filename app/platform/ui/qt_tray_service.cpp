/*
 * Draws the tray from values it stores, so title, tooltip and menu may be set before an icon
 * exists. setIcon creates the status icon through ensureIcon when the desktop has a tray, and
 * updateToolTip gives it the texts. The menu is not attached to the icon: a right press goes to
 * the listeners, and popUpContextMenu shows the menu. A chosen action leads to clicked(), which
 * finds its item in the model and passes it to the listeners.
 */
#include "platform/ui/qt_tray_service.h"

#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace ostrune {

QtTrayService::QtTrayService() = default;

QtTrayService::~QtTrayService() = default;

void QtTrayService::setIcon(const QString& path, const QByteArray& base64, bool, int size) {
    QPixmap pixmap;
    // The bytes are tried first and the file only when they do not decode; if both fail, the throw
    // leaves the stored icon as it was.
    if (!pixmap.loadFromData(QByteArray::fromBase64(base64)) && !pixmap.load(path))
        throw std::runtime_error(
            QStringLiteral("Cannot read the tray icon %1").arg(path).toStdString());
    // The longer side becomes size: with 18, a 36 by 18 image turns into 18 by 9.
    _icon = QIcon(pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ensureIcon();
    if (_trayIcon)
        _trayIcon->setIcon(_icon);
}

void QtTrayService::setToolTip(const QString& toolTip) {
    _toolTip = toolTip;
    updateToolTip();
}

void QtTrayService::setTitle(const QString& title) {
    _title = title;
    updateToolTip();
}

void QtTrayService::updateToolTip() {
    if (!_trayIcon)
        return;
    // Tooltip "App" and title " 5 KB/s" give "App" above "5 KB/s".
    _trayIcon->setToolTip(_title.isEmpty() ? _toolTip
                                           : _toolTip + QLatin1Char('\n') + _title.trimmed());
}

bool QtTrayService::hasIcon() const {
    return _trayIcon && _trayIcon->isVisible();
}

// Runs on each setIcon, so an icon is still made later if the tray host was missing before or
// destroy() removed the last one.
void QtTrayService::ensureIcon() {
    if (_trayIcon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    _trayIcon = std::make_unique<QSystemTrayIcon>();
    connect(_trayIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Works on a copy because a listener may add or remove others; one removed
                // meanwhile may be gone, so it is skipped.
                const QList<TrayListener*> listeners = _listeners;
                for (TrayListener* listener : listeners) {
                    if (!_listeners.contains(listener))
                        continue;
                    if (reason == QSystemTrayIcon::Trigger)
                        listener->onTrayIconMouseDown();
                    else if (reason == QSystemTrayIcon::Context)
                        listener->onTrayIconRightMouseDown();
                }
            });
    updateToolTip();
    _trayIcon->show();
}

// A click's action may set a new menu while the old one is still emitting, so the old menu is
// deleted later from the event loop, not here.
void QtTrayService::setContextMenu(MenuModel model) {
    auto shared = std::make_shared<const MenuModel>(std::move(model));
    auto menu = std::make_unique<QMenu>();
    fillMenu(menu.get(), shared->items(), shared);
    // An open older menu closes; its items keep the model they came from.
    if (_menu)
        _menu.release()->deleteLater();
    _menu = std::move(menu);
}

void QtTrayService::fillMenu(QMenu* menu, const QList<MenuItem>& items,
                             const std::shared_ptr<const MenuModel>& model) {
    for (const MenuItem& item : items) {
        switch (item.type) {
            case MenuItem::Type::separator:
                menu->addSeparator();
                break;
            case MenuItem::Type::submenu: {
                QMenu* submenu = menu->addMenu(item.label);
                fillMenu(submenu, item.submenu, model);
                break;
            }
            case MenuItem::Type::normal:
            case MenuItem::Type::checkbox: {
                QAction* action = menu->addAction(item.label);
                if (item.type == MenuItem::Type::checkbox) {
                    action->setCheckable(true);
                    action->setChecked(item.checked);
                }
                action->setEnabled(!item.disabled);
                // The id is captured together with the model, which keeps the item alive even
                // after a newer menu has replaced this one.
                const qint64 id = item.id;
                connect(action, &QAction::triggered, this,
                        [this, model, id] { clicked(model, id); });
                break;
            }
        }
    }
}

void QtTrayService::clicked(const std::shared_ptr<const MenuModel>& model, qint64 id) {
    const MenuItem* item = model->find(id);
    if (!item)
        return;
    const QList<TrayListener*> listeners = _listeners;
    for (TrayListener* listener : listeners) {
        if (_listeners.contains(listener))
            listener->onTrayMenuItemClick(*item);
    }
}

void QtTrayService::popUpContextMenu() {
    if (_menu)
        _menu->popup(QCursor::pos());
}

// Only the icon goes; texts, menu and listeners stay for the next setIcon.
void QtTrayService::destroy() {
    _trayIcon.reset();
}

void QtTrayService::addListener(TrayListener* listener) {
    if (!_listeners.contains(listener))
        _listeners.append(listener);
}

void QtTrayService::removeListener(TrayListener* listener) {
    _listeners.removeAll(listener);
}

}  // namespace ostrune
