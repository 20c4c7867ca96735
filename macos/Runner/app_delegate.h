#pragma once

#include <QList>
#include <functional>

class QGuiApplication;
class QWidget;

namespace ostrune {

// Where the system asks the application to bring its windows back: on macOS a click on the Dock
// icon while the application runs. Linux has none (the tray's left click shows the window).
class ReopenSource {
public:
    // Gets whether the system sees a visible window; answers whether the request was handled.
    using Handler = std::function<bool(bool hasVisibleWindows)>;
    virtual ~ReopenSource() = default;
    virtual void setHandler(Handler handler) = 0;
};

// The host's answers to the application-wide questions of the system. Quit requests never reach
// it: the quit request source refuses each and hands it to the application as "shouldTerminate".
class AppDelegate {
public:
    // Closing or hiding the last window never quits: the process keeps running with its tray.
    explicit AppDelegate(QGuiApplication& app);

    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

    // Nothing when a window is visible; otherwise shows each window, raises it and activates it.
    bool applicationShouldHandleReopen(bool hasVisibleWindows, const QList<QWidget*>& windows);

    // Connects the system's reopen requests to the application's top-level windows.
    void listenForReopen(ReopenSource& source);
};

}  // namespace ostrune
