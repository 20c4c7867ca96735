#pragma once

// The proxies page's menu: "Settings" opens the style sheet; "Providers", offered only while
// the running configuration has providers, opens the providers sheet.

#include <QList>
#include <functional>

#include "models/popup_menu_item_data.h"

class QWidget;

namespace ostrune {

class CommonPopupBox;

// The entries; context is the widget the sheets open from.
QList<PopupMenuItemData> proxiesMenuItems(QWidget* context, bool hasProviders);
// The vertical-dots button and its menu, opened at (0, 0) in the mobile view and (0, 20)
// otherwise. hasProviders is asked at every opening.
CommonPopupBox* buildProxiesMenu(std::function<bool()> hasProviders);

void showProxiesSetting(QWidget* context);
void showProviders(QWidget* context);

}  // namespace ostrune
