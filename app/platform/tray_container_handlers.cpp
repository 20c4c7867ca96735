#include "platform/tray_container_handlers.h"

#include "common/render.h"

namespace ostrune {

TrayContainerHandlers::TrayContainerHandlers(TrayService& service, std::function<void()> showWindow)
    : _service(service), _showWindow(std::move(showWindow)) {
    _service.addListener(this);
}

TrayContainerHandlers::~TrayContainerHandlers() {
    _service.removeListener(this);
}

void TrayContainerHandlers::onTrayIconMouseDown() {
    if (_showWindow)
        _showWindow();
}

void TrayContainerHandlers::onTrayIconRightMouseDown() {
    _service.popUpContextMenu();
}

void TrayContainerHandlers::onTrayMenuItemClick(const MenuItem& item) {
    // A copy: the action may rebuild the menu the item lives in.
    const std::function<void()> onClick = item.onClick;
    if (onClick)
        onClick();
    // Frames come back for the click and stop again 5 s later while the window is hidden.
    render().active();
}

}  // namespace ostrune
