#pragma once

#include <functional>

#include "platform/tray_service.h"

namespace ostrune {

// The tray manager's reactions to presses on the icon and clicks in its menu; registered with
// the service for its lifetime.
class TrayContainerHandlers : public TrayListener {
public:
    TrayContainerHandlers(TrayService& service, std::function<void()> showWindow);
    ~TrayContainerHandlers() override;
    TrayContainerHandlers(const TrayContainerHandlers&) = delete;
    TrayContainerHandlers& operator=(const TrayContainerHandlers&) = delete;

    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const MenuItem& item) override;

private:
    TrayService& _service;
    std::function<void()> _showWindow;
};

}  // namespace ostrune
