#pragma once

#include <QWidget>

namespace ostrune {

class AnimationController;

// The "expand more" chevron, turned half a turn when expanded; turning takes 200 ms on a
// fast-out slow-in curve.
class CommonExpandIcon final : public QWidget {
    Q_OBJECT
public:
    explicit CommonExpandIcon(bool expanded, QWidget* parent = nullptr);

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    // The chevron's turn, 0 to 0.5.
    double iconTurns() const;
    bool isAnimating() const;

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _expanded;
    AnimationController* _animationController;
};

}  // namespace ostrune
