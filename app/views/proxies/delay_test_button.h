#pragma once

// The floating "Delay Test" button: it shrinks and fades away while its batch runs and comes
// back when the batch ends; a press while it moves or is away does nothing.

#include <QCoro/QCoroTask>
#include <functional>

#include "widgets/motion/snapshot_transform_host.h"

namespace ostrune {

class AnimationController;
class CommonFloatingActionButton;

class DelayTestButton final : public SnapshotTransformHost {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 400;

    explicit DelayTestButton(std::function<QCoro::Task<>()> onPressed, QWidget* parent = nullptr);

    CommonFloatingActionButton* button() const { return _button; }
    AnimationController* animation() const { return _animation; }
    // Away or on its way: a press is ignored.
    bool isBusy() const;
    // The press, as the button's click runs it.
    void healthcheck();

protected:
    bool event(QEvent* event) override;

private:
    static QCoro::Task<> run(DelayTestButton* self);

    std::function<QCoro::Task<>()> _onPressed;
    CommonFloatingActionButton* _button;
    AnimationController* _animation;
};

}  // namespace ostrune
