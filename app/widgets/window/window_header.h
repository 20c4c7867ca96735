#pragma once

#include <QColor>
#include <QWidget>

namespace ostrune {

class AnimationController;
class WindowControl;

// The title strip of the narrow layout: drag moves the window, a double click toggles
// maximised. Its colour follows the theme's secondary colour over 200 ms.
class WindowHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 28;
    static constexpr int kSurfaceAlpha = 38;

    WindowHeader(WindowControl& control, QWidget* parent = nullptr);

    bool isMaximized() const { return _isMaximized; }
    // The surface colour now drawn.
    QColor surfaceColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QColor targetColor() const;
    void followTheme();

    WindowControl& _control;
    bool _isMaximized = false;
    QColor _from;
    QColor _to;
    AnimationController* _colorAnimation = nullptr;
    bool _listening = false;
};

}  // namespace ostrune
