#pragma once

#include <QCoro/QCoroTask>
#include <functional>

#include "models/window_props.h"
#include "platform/window_control.h"

namespace ostrune {

class SingleInstanceLock;

// The main window's service: start-up options, show and hide (which pause and resume frame
// rendering), close and visibility.
class Window {
public:
    static constexpr QSizeF minimumSize{380, 400};

    // endProcess ends the process when another copy holds the lock.
    Window(WindowControl& control, SingleInstanceLock& lock, std::function<void(int)> endProcess);

    // Takes the lock first: a second copy ends with code 0, silently. Other lock failures throw.
    QCoro::Task<> init(int version, WindowProps props);
    QCoro::Task<> show();
    QCoro::Task<> hide();
    QCoro::Task<> close();
    QCoro::Task<bool> isVisible();

    WindowControl& control() { return _control; }

private:
    WindowControl& _control;
    SingleInstanceLock& _lock;
    std::function<void(int)> _endProcess;
};

// The process's window service; using it before start-up installs one fails.
Window& window();
bool hasWindow();
// Installs the process's window service (nullptr removes it). The caller keeps ownership.
void setWindow(Window* window);

}  // namespace ostrune
