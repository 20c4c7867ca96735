#pragma once

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace ostrune {

// Where the parts of the colour wheel sit in a box: a hue ring 20 wide along the edge of the
// largest centred square, and a saturation-value square whose corners lie 8 inside the ring.
struct PaletteGeometry {
    static constexpr double kTrackWidth = 20;
    static constexpr double kSquareRadius = 4;
    static constexpr double kGap = 8;

    explicit PaletteGeometry(QSizeF size);

    QPointF centre;
    double side;         // the smaller of width and height
    double ringRadius;   // of the ring's centre line
    double innerRadius;  // of the ring's inner edge
    double half;         // half the side of the square
    QRectF square() const;
};

// Hue angles: 0 at 3 o'clock, growing clockwise on screen.
namespace PaletteComputer {
double vectorToHue(QPointF v);
QPointF hueToVector(QPointF centre, double radians, double radius);
}  // namespace PaletteComputer

// A thumb: a white circle over a wider black one. Drawn once into a picture and then placed
// on whole device pixels, since stroking two circles per frame costs more than the whole ring.
class ThumbSprite {
public:
    explicit ThumbSprite(double radius) : _radius(radius) {}
    void draw(QPainter& painter, QPointF centre);

private:
    double _radius;
    QPixmap _picture;
};

// The square: white to the pure hue from left to right, darkening to black downwards.
class ShadePainter {
public:
    ShadePainter(double hue, double saturation, double value)
        : _hue(hue), _saturation(saturation), _value(value) {}
    // Draws the square at its place in a box of the given size.
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const ShadePainter& old) const {
        return old._hue != _hue || old._saturation != _saturation || old._value != _value;
    }

private:
    double _hue, _saturation, _value;
};

class ShadeThumbPainter {
public:
    static constexpr double kRadius = 12;
    ShadeThumbPainter(double saturation, double value) : _saturation(saturation), _value(value) {}
    void paint(QPainter& painter, QSizeF size, ThumbSprite& sprite) const;
    QPointF centre(QSizeF size) const;
    bool shouldRepaint(const ShadeThumbPainter& old) const {
        return old._saturation != _saturation || old._value != _value;
    }

private:
    double _saturation, _value;
};

// The ring of 360 hues; it never changes, so it is drawn once into a picture per size.
class TrackPainter {
public:
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const TrackPainter&) const { return false; }
};

class TrackThumbPainter {
public:
    static constexpr double kRadius = 14;
    explicit TrackThumbPainter(double hue) : _hue(hue) {}
    void paint(QPainter& painter, QSizeF size, ThumbSprite& sprite) const;
    QPointF centre(QSizeF size) const;
    bool shouldRepaint(const TrackThumbPainter& old) const { return old._hue != _hue; }

private:
    double _hue;
};

}  // namespace ostrune
