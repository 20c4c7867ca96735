#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "theme/motion/curve.h"

namespace ostrune {

enum class AnimationStatus { dismissed, forward, reverse, completed };

// A value that changes over time, with its direction. Listeners are told of every new value
// and of every new status; a listener may remove itself or others while being told.
class Animation {
public:
    using ListenerId = quint64;

    Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    virtual ~Animation() { *_alive = false; }

    virtual double value() const = 0;
    virtual AnimationStatus status() const = 0;

    bool isDismissed() const { return status() == AnimationStatus::dismissed; }
    bool isCompleted() const { return status() == AnimationStatus::completed; }
    bool isRunning() const {
        return status() == AnimationStatus::forward || status() == AnimationStatus::reverse;
    }

    ListenerId addListener(std::function<void()> listener);
    ListenerId addStatusListener(std::function<void(AnimationStatus)> listener);
    // Unknown ids are ignored.
    void removeListener(ListenerId id);

protected:
    // Both stop when a listener destroys the animation.
    void notifyListeners();
    void notifyStatusListeners(AnimationStatus status);
    // False once the animation is destroyed; lets a caller notice that a listener deleted it.
    std::shared_ptr<const bool> aliveToken() const { return _alive; }

private:
    struct Entry {
        ListenerId id;
        std::function<void()> value;
        std::function<void(AnimationStatus)> status;
    };
    std::vector<Entry> _listeners;
    ListenerId _nextId = 1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// A parent animation seen through a curve, and through reverseCurve while it runs backwards.
// A run keeps the curve of the direction it started in until it ends, so reversing midway
// does not jump. The parent must outlive it.
class CurvedAnimation final : public Animation {
public:
    CurvedAnimation(Animation& parent, CurvePtr curve, CurvePtr reverseCurve = nullptr);
    ~CurvedAnimation() override;

    double value() const override;
    AnimationStatus status() const override { return _parent.status(); }

private:
    void updateCurveDirection(AnimationStatus status);

    Animation& _parent;
    CurvePtr _curve;
    CurvePtr _reverseCurve;
    // The direction the current run started in; none between runs.
    std::optional<AnimationStatus> _curveDirection;
    ListenerId _valueListener = 0;
    ListenerId _statusListener = 0;
};

}  // namespace ostrune
