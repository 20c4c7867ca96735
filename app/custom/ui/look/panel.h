#pragma once

// A rounded panel of the beginner home: normal, alternate or active, with animated changes and
// an optional tap.

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>

#include "custom/ui/look/ostrune_theme.h"

namespace ostrune {

class AnimationController;

struct PanelDecoration {
    QColor border;
    QColor fill;
    // Transparent when there is no shadow.
    QColor shadow;
    double shadowBlur = 0;
    double shadowSpread = 0;

    bool operator==(const PanelDecoration&) const = default;

    // Active wins over alternate.
    static PanelDecoration of(const OstruneTheme& theme, bool active, bool alternate);
    static PanelDecoration lerp(const PanelDecoration& a, const PanelDecoration& b, double t);
};

class OstrunePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 20;
    static constexpr int kChangeMs = 260;

    // child may be null (a panel painted under widgets placed by the caller).
    OstrunePanel(QWidget* child, bool active = false, bool alternate = false,
                 QMargins insets = {16, 16, 16, 16}, std::function<void()> onTap = {},
                 QWidget* parent = nullptr);

    void setActive(bool active);
    void setAlternate(bool alternate);
    void setOnTap(std::function<void()> onTap);
    // Room around the box for its shadow; the content is inset by it too.
    void setShadowMargin(int margin);
    bool isActive() const { return _active; }

    QWidget* child() const { return _child; }
    // The decoration the panel is heading to, and the one drawn now.
    PanelDecoration targetDecoration() const { return _target; }
    PanelDecoration shownDecoration() const;
    AnimationController* controller() const { return _controller; }
    // Pictures this panel drew for the shared cache (the others it found there).
    int picturesMade() const { return _picturesMade; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void retarget(bool animate);
    QRectF box() const;

    QWidget* _child;
    bool _active;
    bool _alternate;
    QMargins _insets;
    int _shadowMargin = 0;
    int _picturesMade = 0;
    QSize _pictureSize;
    std::function<void()> _onTap;
    AnimationController* _controller;
    PanelDecoration _from;
    PanelDecoration _target;
    QColor _ink;
    bool _hovered = false;
    bool _pressed = false;
};

}  // namespace ostrune
