#pragma once

// The beginner home's stadium-shaped main button: filled in the accent, or, while its choice is
// in force, a soft accent outline; disabled without an action.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "custom/ui/look/glyph.h"
#include "custom/ui/look/ostrune_theme.h"

namespace ostrune {

class AnimationController;

struct PrimaryActionLook {
    QColor fill;
    QColor border;
    QColor content;

    bool operator==(const PrimaryActionLook&) const = default;

    static PrimaryActionLook of(const OstruneTheme& theme, bool active, bool enabled);
};

class OstrunePrimaryAction final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 240;
    static constexpr int kHeight = 44;

    OstrunePrimaryAction(bool active, std::function<void()> onPressed, OstruneGlyphType icon,
                         QString label, QWidget* parent = nullptr);

    void setActive(bool active);
    void setOnPressed(std::function<void()> onPressed);
    void setLabel(const QString& label);
    void setIcon(OstruneGlyphType icon);
    // Leaves the glyph's place empty, for a progress indicator the caller lays over it.
    void setIconHidden(bool hidden);
    QString label() const { return _label; }
    bool iconHidden() const { return _iconHidden; }
    // Where the glyph is drawn at the current size.
    QRectF iconRect() const;

    PrimaryActionLook targetLook() const { return _target; }
    PrimaryActionLook shownLook() const;
    AnimationController* controller() const { return _controller; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void retarget(bool animate);

    bool _active;
    std::function<void()> _onPressed;
    OstruneGlyphType _icon;
    QString _label;
    AnimationController* _controller;
    PrimaryActionLook _from;
    PrimaryActionLook _target;
    OstruneGlyphPainter _glyph;
    bool _hovered = false;
    bool _pressed = false;
    bool _iconHidden = false;
};

}  // namespace ostrune
