#pragma once

// The entry of the application library. The host calls it once the Qt application, the hidden
// main window and the platform services exist, then runs the event loop.

#include <QCoro/QCoroTask>

namespace ostrune {

struct HostContext;

// Takes what it needs out of context at once and returns; start-up goes on on the event loop.
// Nothing escapes: a failing start-up ends on the failure page in the main window.
void appMain(HostContext& context);

// The same as a task that completes once the root is mounted or the failure page shows; for the
// host's own checks and the tests.
QCoro::Task<> runAppMain(HostContext context);

}  // namespace ostrune
