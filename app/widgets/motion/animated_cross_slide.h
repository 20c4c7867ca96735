#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "theme/motion/animation.h"
#include "widgets/motion/snapshot_transform_host.h"

namespace ostrune {

class AnimationController;

enum class CrossSlideState { showFirst, showSecond };

QString toString(CrossSlideState state);

// Switches between two children by sliding them sideways by one child width: the first leaves
// to the left fading linearly, the second comes from the right fading in on ease-out, 250 ms
// each way. Switching back midway turns round where it is. The child on top decides the size,
// which follows in 250 ms, anchored top-centre; the child underneath is inert and out of the
// focus chain, and its tickers run only while the slide runs. Both children stay the same
// widgets throughout.
class AnimatedCrossSlide final : public QWidget {
    Q_OBJECT
public:
    AnimatedCrossSlide(QWidget* firstChild, QWidget* secondChild, CrossSlideState state,
                       QWidget* parent = nullptr);
    ~AnimatedCrossSlide() override;

    void setCrossSlideState(CrossSlideState state);
    CrossSlideState crossSlideState() const { return _state; }

    QWidget* firstChild() const { return _firstHost->child(); }
    QWidget* secondChild() const { return _secondHost->child(); }
    SnapshotTransformHost* firstHost() const { return _firstHost; }
    SnapshotTransformHost* secondHost() const { return _secondHost; }
    AnimationController* controller() const { return _controller; }
    bool secondOnTop() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ReverseLinear;
    void applyTransforms();
    void restack();
    void layoutChildren();
    QSize targetSize() const;
    void followTargetSize();

    CrossSlideState _state;
    SnapshotTransformHost* _firstHost;
    SnapshotTransformHost* _secondHost;
    AnimationController* _controller;
    std::unique_ptr<Animation> _firstAnimation;
    std::unique_ptr<CurvedAnimation> _secondAnimation;
    AnimationController* _sizeController;
    QSize _sizeFrom;
    QSize _sizeTo;
    bool _topIsSecond = false;
};

}  // namespace ostrune
