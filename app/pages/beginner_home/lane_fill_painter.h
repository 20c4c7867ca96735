#pragma once

// The water of a lane tile: the tile's fill, a surface that rises to 30 % of its height as the
// lane comes on, the glow on that surface, and the border with its top highlight.

#include <QColor>
#include <QSizeF>

class QPainter;

namespace ostrune {

class LaneFillPainter {
public:
    static constexpr double kCornerRadius = 18;
    // How high a full tile is filled, as a share of its height.
    static constexpr double kFullShare = 0.3;

    // 0 to 1.
    double fill = 0;
    bool hover = false;
    QColor background;
    QColor fillColor;
    QColor glowColor;
    QColor sheenColor;
    QColor borderColor;

    bool operator==(const LaneFillPainter&) const = default;
    // Only what changes the picture in practice: the level, hover, the background and border.
    bool shouldRepaint(const LaneFillPainter& old) const;

    // The surface's y in a tile of height h.
    double surfaceY(double h) const { return (1 - kFullShare * fill) * h; }
    void paint(QPainter& painter, const QSizeF& size) const;
};

}  // namespace ostrune
