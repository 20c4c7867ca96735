#pragma once

#include <functional>
#include <optional>

#include "common/scheduler.h"
#include "widgets/motion/snapshot_transform_host.h"

namespace ostrune {

class AnimationController;

// Press feedback for a choice that acts on a long press: the child shrinks to 0.95 while the
// press is held and returns to full size when it ends, each over 200 ms on an ease-out curve.
class EffectGestureDetector final : public SnapshotTransformHost {
    Q_OBJECT
public:
    // How long a press must be held to count as a long press.
    static constexpr Duration kLongPressDelay{500};

    EffectGestureDetector(QWidget* child, std::function<void()> onLongPress,
                          QWidget* parent = nullptr);
    ~EffectGestureDetector() override;

    // The scale the child is heading for: 0.95 during a long press, else 1.
    double targetScale() const { return _targetScale; }
    double scale() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setTargetScale(double scale);
    void cancelPending();

    std::function<void()> _onLongPress;
    AnimationController* _scale;
    double _targetScale = 1.0;
    double _fromScale = 1.0;
    std::optional<Scheduler::TimerId> _pressTimer;
};

}  // namespace ostrune
