#pragma once

#include <memory>

#include "widgets/motion/snapshot_transform_host.h"

namespace ostrune {

class AnimationController;
class CurvedAnimation;
class Interval;
template <typename T>
class Tween;

// The child at entrance value t (0 to 1): grown from 0.7 on legacy-decelerate and faded in over
// the first 30 %, so it is fully opaque from 0.3 on.
class FadeScaleEnterTransition final : public SnapshotTransformHost {
    Q_OBJECT
public:
    explicit FadeScaleEnterTransition(QWidget* child = nullptr, QWidget* parent = nullptr);

    void setAnimationValue(double t);
    double animationValue() const { return _value; }

    static const Interval& _fadeInTransition();
    static const Tween<double>& _scaleInTransition();

private:
    double _value = 1.0;
};

// Brings its child in once, over 300 ms on ease-in-out, when first shown. Giving it new content
// does not restart the motion; only a new box does.
class FadeScaleEnterBox final : public QWidget {
    Q_OBJECT
public:
    explicit FadeScaleEnterBox(QWidget* child, QWidget* parent = nullptr);
    ~FadeScaleEnterBox() override;

    void setChild(QWidget* child);
    QWidget* child() const;
    FadeScaleEnterTransition* transition() const { return _transition; }
    AnimationController* controller() const { return _controller; }
    // The eased entrance value.
    double value() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    FadeScaleEnterTransition* _transition;
    AnimationController* _controller;
    std::unique_ptr<CurvedAnimation> _animation;
    bool _started = false;
};

}  // namespace ostrune
