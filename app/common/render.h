#pragma once

#include "common/frame_control.h"

namespace ostrune {

// Stops frame production while the window is hidden; a pause takes effect after a 5 s window
// in which any resume cancels it.
class Render {
public:
    // The frames the pause stops: the main window's clock, installed by the root (none: the
    // pause is only a flag).
    void setFrameControl(FrameControl* control) { _control = control; }
    FrameControl* frameControl() const { return _control; }

    void pause();
    void resume();
    // Frames come back at once and stop again 5 s later unless something resumes them.
    void active();

    bool isPaused() const { return _paused; }

private:
    void doPause();
    void doResume();

    FrameControl* _control = nullptr;
    bool _paused = false;
};

Render& render();

}  // namespace ostrune
