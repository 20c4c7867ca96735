#pragma once

#include <QPointer>
#include <QWindow>
#include <Qt>

#include "manager/manager_frame.h"

namespace ostrune {

namespace rx {
class Container;
}
class PlatformColours;

// Ties derived state and the application's lifecycle to their effects: saves the settings,
// refreshes the groups the proxies page needs, stops and restarts the core's inbound listeners
// on excluded Wi-Fi networks, applies or restores the DNS override, starts the exit-IP check,
// checks permissions and resumes rendering on returning to the foreground, follows the system's
// appearance, and resumes rendering when the mouse moves over the window. It also hands
// start-up its permission check.
class AppStateManager final : public ManagerFrame {
    Q_OBJECT
public:
    // colours outlives the manager; nullptr where the platform has none.
    AppStateManager(rx::Container& container, PlatformColours* colours, QWidget* child,
                    QWidget* parent = nullptr);
    ~AppStateManager() override;

    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void didChangePlatformBrightness();

    // The window whose mouse moves resume rendering; none until the manager is first shown.
    QWindow* hoverWindow() const { return _hoverWindow; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listenToState();
    void followHoverWindow();

    rx::Container& _container;
    QPointer<QWindow> _hoverWindow;
};

}  // namespace ostrune
