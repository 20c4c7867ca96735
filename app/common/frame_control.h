#pragma once

namespace ostrune {

// How the interface stops and restarts producing frames; the window implements it.
class FrameControl {
public:
    virtual ~FrameControl() = default;
    virtual void stopFrames() = 0;
    virtual void startFrames() = 0;
    // Draws a frame as soon as possible.
    virtual void requestFrame() = 0;
};

}  // namespace ostrune
