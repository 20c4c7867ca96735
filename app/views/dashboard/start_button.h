#pragma once

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>

namespace ostrune {

class AnimationController;

// The play/pause glyph: two shapes that morph from a play triangle (0) to two pause bars (1).
class PlayPausePainter {
public:
    // The glyph at progress in rect.
    static QPainterPath path(const QRectF& rect, double progress);
};

// The dashboard's floating button: switches the proxy on and off and, while it runs, stretches
// out to show the run time. It follows a press at once and hands the request to the set-up
// action 300 ms after the last press.
class StartButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 56;
    static constexpr int kMaxWidth = 200;
    static constexpr int kHeight = 56;

    explicit StartButton(QWidget* parent = nullptr);

    bool isStarted() const { return _isStart; }
    // The curved progress: 0 stopped, 1 running (it overshoots on the way).
    double progress() const;
    AnimationController* controller() const { return _controller; }
    // The label shown while expanded and the width it is given: the reference text's width
    // plus the gap.
    QString labelText() const;
    double labelSlotWidth() const;
    // The width for the progress now.
    int currentWidth() const;

    void handleSwitchStart();
    void updateController();
    // The state in force after a finished request; the animation follows.
    void handleStateInForce(bool started);

    void setVisible(bool visible) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setStarted(bool started);
    void refit();

    bool _isStart = false;
    bool _hasProfile = false;
    bool _suspended = false;
    std::optional<qint64> _runTime;
    AnimationController* _controller;
};

}  // namespace ostrune
