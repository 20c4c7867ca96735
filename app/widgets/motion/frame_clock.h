#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "common/frame_control.h"
#include "common/scheduler.h"

class QWidget;

namespace ostrune {

class AnimationController;

// The frames of one top-level window. A frame (a tick, about every 16 ms on the scheduler, only
// while something needs one; the first one at once) advances the running controllers, lays out what
// is pending and then runs the callbacks waiting for the end of the frame. While frames are stopped
// nothing advances and frame time stands still, so animations go on where they were.
class FrameClock final : public QObject, public FrameControl {
    Q_OBJECT
public:
    static constexpr Duration kFrameInterval{16};

    // The clock of the widget's window, made on first use and owned by that window.
    static FrameClock* of(QWidget* widget);

    ~FrameClock() override;

    void stopFrames() override;
    void startFrames() override;
    // Draws a frame soon: a tick that also repaints the whole window.
    void requestFrame() override;
    bool framesStopped() const { return _stopped; }

    // Runs fn once, after the layout pass of the next frame, which it asks for. A hidden window
    // has frames too, only nothing is painted. Callbacks added while the callbacks of a frame
    // run wait for the frame after.
    void addPostFrameCallback(std::function<void()> fn);

    // Frame time in ms: the scheduler's monotonic clock less the time frames were stopped.
    qint64 now() const;
    QWidget* window() const { return _window; }

private:
    friend class AnimationController;
    explicit FrameClock(QWidget* window);

    void attach(AnimationController* controller);
    void detach(AnimationController* controller);
    bool hasWork() const;
    void scheduleTick();
    void handOver();
    void tick();
    void layoutPass();

    QWidget* _window;
    std::vector<AnimationController*> _controllers;
    std::vector<std::function<void()>> _postFrameCallbacks;
    std::optional<Scheduler::TimerId> _tickTimer;
    bool _ticked = false;
    bool _stopped = false;
    bool _repaintRequested = false;
    qint64 _stoppedAt = 0;
    qint64 _stoppedTotal = 0;
};

// A subtree whose tickers are off keeps its controllers running in time but not ticking: they
// neither move nor report until the subtree is enabled again.
void setTickersEnabled(QWidget* subtree, bool enabled);
bool tickersEnabled(const QWidget* widget);

}  // namespace ostrune
