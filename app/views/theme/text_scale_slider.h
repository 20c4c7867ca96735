#pragma once

#include <QWidget>
#include <functional>

namespace ostrune {

// The continuous slider of the text scale, drawn as the newer Material 3 slider: a track 16
// high cut by a gap on each side of a 4 × 44 handle (2 × 44 while focused or pressed), the
// active part in the primary colour and the rest in the secondary container, with a stop dot at
// the inactive end. Arrow keys move it by a twentieth of the range.
class TextScaleSlider final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMin = 0.8;
    static constexpr double kMax = 1.4;
    static constexpr int kTrackHeight = 16;
    static constexpr int kHandleHeight = 44;
    static constexpr int kHandleWidth = 4;
    static constexpr int kPressedHandleWidth = 2;
    // Free room on each side of the handle.
    static constexpr int kGap = 6;
    // The handle's centre stays this far inside either end.
    static constexpr int kInset = 8;

    explicit TextScaleSlider(double value, QWidget* parent = nullptr);

    double value() const { return _value; }
    // No onChanged call.
    void setValue(double value);
    // Called with every new value a user moves it to.
    void setOnChanged(std::function<void(double)> onChanged) { _onChanged = std::move(onChanged); }
    // The handle's centre on the x axis.
    double handleX() const;
    // The value at x on the track.
    double valueAt(double x) const;
    int handleWidth() const;

    QSize sizeHint() const override { return {200, kHandleHeight}; }
    QSize minimumSizeHint() const override { return {64, kHandleHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void moveTo(double value);

    double _value;
    bool _pressed = false;
    std::function<void(double)> _onChanged;
};

}  // namespace ostrune
