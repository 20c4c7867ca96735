#pragma once

// The small drawn glyphs of the beginner home: waves, drops, rings and dots in the palette.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

#include "enum/enum_info.h"

class QPainter;

namespace ostrune {

OSTRUNE_ENUM(OstruneGlyphType, daily, deep, custom, speed, country, traffic, choose, diagnose, ping,
             laneAi, laneStreaming, laneDirect);

// Paints one glyph into a square; a plain value, so two painters compare.
class OstruneGlyphPainter {
public:
    OstruneGlyphType type = OstruneGlyphType::daily;
    QColor color;
    QColor aqua;
    QColor brass;
    bool active = false;
    double phase = 0;

    bool operator==(const OstruneGlyphPainter&) const = default;
    bool shouldRepaint(const OstruneGlyphPainter& old) const { return !(old == *this); }

    void paint(QPainter& painter, double size) const;

    // Main strokes, drop outlines and secondary arcs at a side of size.
    static double mainStroke(double size);
    static double outlineStroke(double size);
    static double secondaryStroke(double size);
    // The highlight: the colour mixed towards white, brighter when active.
    static QColor highlightOf(const QColor& colour, bool active);
    static bool isLane(OstruneGlyphType type);
};

class OstruneGlyph final : public QWidget {
    Q_OBJECT
public:
    OstruneGlyph(OstruneGlyphType type, double size, std::optional<QColor> color = std::nullopt,
                 bool active = false, double phase = 0, QWidget* parent = nullptr);

    void setType(OstruneGlyphType type);
    void setColor(std::optional<QColor> color);
    void setActive(bool active);
    void setPhase(double phase);

    // The colour it draws in: its own when given, else accent when active and inkSoft when not.
    QColor effectiveColor() const;
    const OstruneGlyphPainter& painter() const { return _painter; }
    // How often the picture itself was drawn again.
    int pictureDraws() const { return _draws; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    double _size;
    std::optional<QColor> _color;
    OstruneGlyphType _type;
    bool _active;
    double _phase;
    OstruneGlyphPainter _painter;
    QImage _picture;
    qreal _pictureDpr = 0;
    int _draws = 0;
};

}  // namespace ostrune
