#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

class QScrollArea;

namespace ostrune {

class AnimationController;

namespace BottomSheetLayout {

constexpr int kMaxWidth = 640;
constexpr double kCornerRadius = 28;
// Below this share of its height a released drag closes the sheet.
constexpr double kCloseProgressThreshold = 0.5;
// Pixels per second downwards that close the sheet whatever its position.
constexpr double kMinFlingVelocity = 700;

// At most 640 wide and centred; at most 9/16 of the area high, or the whole height when scroll
// controlled; pulled up from the bottom edge by progress.
QRect panelRect(QSize area, int contentHeight, bool scrollControlled, double progress);
int maxHeight(QSize area, bool scrollControlled);
// Whether a released drag closes the sheet: a fast downward fling, or a sheet pulled below
// half its height.
bool shouldDismiss(double value, double downwardVelocity);

}  // namespace BottomSheetLayout

// The surface of a bottom sheet: top corners of 28, the given background (the theme's low
// surface container when none), the content scrolling inside when it is higher than the sheet.
// Dragging it down moves the route's animation with the pointer; on release it either springs
// back or asks to be dismissed.
class BottomSheetPanel final : public QWidget {
    Q_OBJECT
public:
    BottomSheetPanel(QWidget* content, std::optional<QColor> backgroundColor,
                     QWidget* parent = nullptr);

    QWidget* content() const { return _content; }
    QScrollArea* scrollArea() const { return _scroll; }
    QColor backgroundColor() const;
    // The height the content asks for at a width.
    int preferredHeight(int width) const;

    // The animation a drag moves; 1 is fully open.
    void setController(AnimationController* controller);
    // Called when a released drag decides to close; the handler asks the route (its guards
    // may refuse, and then the sheet springs back).
    void setDismissHandler(std::function<void()> handler) { _dismiss = std::move(handler); }
    bool isDragging() const { return _dragging; }

signals:
    void dragStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double releaseVelocity() const;

    QPointer<QWidget> _content;
    QScrollArea* _scroll;
    std::optional<QColor> _backgroundColor;
    QPointer<AnimationController> _controller;
    std::function<void()> _dismiss;
    bool _dragging = false;
    double _lastY = 0;
    // (monotonic ms, global y) of the recent pointer positions.
    std::deque<std::pair<qint64, double>> _samples;
};

// What a bottom sheet route shows above its barrier: the panel placed by the route's animation,
// on the legacy-decelerate curve, and linearly once the user has dragged it (so the sheet stays
// under the pointer and springs back without a jump).
class ModalBottomSheet final : public QWidget {
    Q_OBJECT
public:
    ModalBottomSheet(AnimationController* animation, QWidget* content,
                     std::optional<QColor> backgroundColor, bool scrollControlled,
                     QWidget* parent = nullptr);

    void setAnimation(AnimationController* animation);
    // A press and release above the sheet: the barrier's tap, which the route handles.
    void setOutsideTapHandler(std::function<void()> handler) { _outsideTap = std::move(handler); }
    BottomSheetPanel* panel() const { return _panel; }
    bool scrollControlled() const { return _scrollControlled; }
    double progress() const;
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<AnimationController> _animation;
    BottomSheetPanel* _panel;
    bool _scrollControlled;
    bool _linear = false;
    std::function<void()> _outsideTap;
    bool _pressedOutside = false;
};

}  // namespace ostrune
