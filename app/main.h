#pragma once

// The entry of the application library. The host calls it once the Qt application, the hidden
// main window and the platform services exist, then runs the event loop.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QMainWindow;

namespace ostrune {

struct HostContext;
class PlatformColours;
class WindowControl;

// Takes what it needs out of context at once and returns; start-up goes on on the event loop.
// Nothing escapes: a failing start-up ends on the failure page in the main window.
void appMain(HostContext& context);

// The same as a task that completes once the root is mounted or the failure page shows; for the
// host's own checks and the tests.
QCoro::Task<> runAppMain(HostContext context);

// What the failure frame needs of the host.
struct FailureFrameHost {
    QMainWindow* window = nullptr;
    WindowControl* windowControl = nullptr;
    PlatformColours* platformColours = nullptr;
    // Ends the process; none: at once.
    std::function<void(int)> endProcess;
};

// The failure page with error and stack as the window's only content, in English on the default
// theme; the window is shown, and a quit request or the close button ends the process with 0.
// For a start-up that failed, where nothing else runs.
void showFailureFrame(const FailureFrameHost& host, const QString& error, const QString& stack);

}  // namespace ostrune
