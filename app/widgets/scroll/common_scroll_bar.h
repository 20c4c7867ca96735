#pragma once

#include <QScrollBar>
#include <optional>

#include "common/scheduler.h"

namespace ostrune {

class AnimationController;

// The application's scroll bar: 6 thick with round ends and a draggable thumb. Unless forced
// visible, the thumb shows while the view scrolls or the pointer is over the bar, and fades
// out a moment after.
class CommonScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kThickness = 6;
    static constexpr double kRadius = 6;

    explicit CommonScrollBar(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
    ~CommonScrollBar() override;

    void setTrackVisibility(bool always);
    void setThumbVisibility(bool always);
    // How visible the thumb is now, 0 to 1.
    double thumbOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void sliderChange(SliderChange change) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void reveal();
    void scheduleFade();

    bool _trackAlways = false;
    bool _thumbAlways = false;
    AnimationController* _fade;
    std::optional<Scheduler::TimerId> _fadeTimer;
};

}  // namespace ostrune
