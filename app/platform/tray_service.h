#pragma once

#include <QByteArray>
#include <QString>

#include "platform/menu_model.h"

namespace ostrune {

class TrayListener {
public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() {}
    virtual void onTrayIconMouseUp() {}
    virtual void onTrayIconRightMouseDown() {}
    virtual void onTrayIconRightMouseUp() {}
    virtual void onTrayMenuItemClick(const MenuItem& item) { (void)item; }
};

// The status icon of the desktop, its title, tooltip and context menu.
class TrayService {
public:
    virtual ~TrayService() = default;
    // The image both as the file's path and as the Base64 text of its bytes.
    virtual void setIcon(const QString& path, const QByteArray& base64, bool isTemplate,
                         int size) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    // The text beside the icon; where the desktop shows none, in the tooltip.
    virtual void setTitle(const QString& title) = 0;
    virtual void setContextMenu(MenuModel menu) = 0;
    virtual void popUpContextMenu() = 0;
    virtual void destroy() = 0;
    virtual void addListener(TrayListener* listener) = 0;
    virtual void removeListener(TrayListener* listener) = 0;
};

}  // namespace ostrune
