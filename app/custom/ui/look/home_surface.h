#pragma once

// The card the whole beginner home sits on: at most 1180 wide, rounded, a gradient of the
// palette, caustic light in the dark variant and a fixed grain.

#include <QWidget>

#include "custom/ui/look/grain_painter.h"
#include "custom/ui/look/ostrune_theme.h"

class QPainter;

namespace ostrune {

namespace rx {
class Container;
}

class OstruneCaustics;

class OstruneHomeSurface final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1180;
    static constexpr double kRadius = 22;

    // container gives the system's request to reduce animations.
    OstruneHomeSurface(rx::Container& container, QWidget* child, int spacing, bool editing = false,
                       QWidget* parent = nullptr);

    void setEditing(bool editing);
    bool editing() const { return _editing; }
    QWidget* child() const { return _child; }
    OstruneCaustics* caustics() const { return _caustics; }
    // The box the surface is drawn in.
    QRect box() const;
    // Whether the caustics take part now (dark variant, not editing).
    bool causticsShown() const;

    // The background gradient's colour at a height (0..1) for the dark variant, or along the
    // diagonal for the light one.
    static QColor backgroundAt(const OstruneTheme& theme, double t);
    // Bands of the background this surface has drawn (the others came from the shared cache).
    int backgroundBandsMade() const { return _bandsMade; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Grain;

    void restyle();
    void place();
    void paintBackground(QPainter& painter) const;

    QWidget* _child;
    int _spacing;
    bool _editing;
    OstruneTheme _theme;
    OstruneCaustics* _caustics;
    Grain* _grain;
    int _bandsMade = 0;
    QSize _pictureSize;
};

}  // namespace ostrune
