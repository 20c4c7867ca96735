/*
 * Draws small line icons from paths given as fractions of the side, so one description serves all
 * sizes. OstruneGlyphPainter holds the type, colours and phase; its paint() wraps the caller's
 * painter in a GlyphCanvas, which knows the kinds of stroke and dot, and drawGlyph picks the
 * shapes. The OstruneGlyph widget keeps the result as an image. Its setters and theme changes all
 * end in refresh(), which drops that image when the look has changed, and the next paintEvent
 * draws it again.
 */
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/look_paint.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "custom/ui/look/ostrune_theme.h"
#include "theme/app_theme.h"

namespace ostrune {

namespace {

using ostrune_look::withAlpha;
using ostrune_look::withOpacity;

constexpr double kPi = std::numbers::pi;

// Samples a sine as straight segments s / 22 apart. The last x is clamped, so the wave ends
// exactly at x1: with s = 22, x0 = 0 and x1 = 2.5 the points lie at 0, 1, 2 and 2.5. A step of 0
// would never reach an x1 above x0; paint() rules that out by returning for sizes that are not
// positive.
QPainterPath glyphWave(double s, double x0, double x1, double y, double amplitude,
                       double periods = 1.0, double shift = 0.0) {
    QPainterPath path;
    const double step = s / 22.0;
    const double width = x1 - x0;
    for (double x = x0;; x += step) {
        const double clamped = std::min(x, x1);
        // A wave without width keeps t at 0 instead of dividing by zero.
        const double t = width > 0 ? (clamped - x0) / width : 0;
        const QPointF p(clamped, y + amplitude * std::sin(2 * kPi * periods * t + shift));
        // An exact comparison works here because x is still x0 itself on the first pass.
        if (x == x0)
            path.moveTo(p);
        else
            path.lineTo(p);
        if (clamped >= x1)
            break;
    }
    return path;
}

// A tear: pointed at the top, round below, from two curves.
QPainterPath glyphDrop(double cx, double cy, double r) {
    QPainterPath path;
    // The tip lies 1.5 r above the centre and the bottom r below it. For the daily glyph at s =
    // 100, with r = 25 and the centre at 60, the drop runs from 22.5 to 85.
    const QPointF top(cx, cy - 1.5 * r);
    path.moveTo(top);
    // The last control point is level with the bottom, and the mirrored curve starts the same way,
    // so the two halves join without a corner there.
    path.cubicTo(cx + 1.25 * r, cy - 0.4 * r, cx + 1.1 * r, cy + r, cx, cy + r);
    path.cubicTo(cx - 1.1 * r, cy + r, cx - 1.25 * r, cy - 0.4 * r, top.x(), top.y());
    return path;
}

QPainterPath glyphSpark(double cx, double cy, double r) {
    QPainterPath path;
    // Sets how far the sides cave in between the four tips. At 0.5 the control points would lie on
    // the straight lines between the tips and give a plain diamond; smaller values make a thinner
    // star.
    const double waist = r * 0.28;
    path.moveTo(cx, cy - r);
    path.quadTo(cx + waist, cy - waist, cx + r, cy);
    path.quadTo(cx + waist, cy + waist, cx, cy + r);
    path.quadTo(cx - waist, cy + waist, cx - r, cy);
    path.quadTo(cx - waist, cy - waist, cx, cy - r);
    return path;
}

QPainterPath glyphArc(double cx, double cy, double r, double startDeg, double spanDeg) {
    QPainterPath path;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    // Angles are in degrees, counter-clockwise from three o'clock. Without this move, arcTo would
    // first draw a line from the path's origin to the start of the arc.
    path.arcMoveTo(box, startDeg);
    path.arcTo(box, startDeg, spanDeg);
    return path;
}

QPainterPath glyphRing(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// The drawing tools for one glyph. It keeps references to the painter and the glyph, so it must
// not outlive the paint() call that made it. Each method sets its own pen and brush, so the order
// of calls decides only what lies on top.
class GlyphCanvas {
public:
    GlyphCanvas(QPainter& p, const OstruneGlyphPainter& g, double s) : _p(p), _g(g), _s(s) {}

    // A main stroke; an active glyph softens it with a wider faint copy beneath.
    void main(const QPainterPath& path, double opacity = 1.0) {
        stroke(path, _g.color, OstruneGlyphPainter::mainStroke(_s), opacity, _g.active);
    }
    void outline(const QPainterPath& path) {
        stroke(path, _g.color, OstruneGlyphPainter::outlineStroke(_s), 1.0, _g.active);
    }
    void secondary(const QPainterPath& path, double opacity = 1.0) {
        stroke(path, withAlpha(_g.aqua, 204), OstruneGlyphPainter::secondaryStroke(_s), opacity,
               false);
    }
    void dot(double x, double y, double r, const QColor& colour) {
        _p.setPen(Qt::NoPen);
        _p.setBrush(colour);
        _p.drawEllipse(QPointF(x, y), r, r);
    }
    void brassDot(double x, double y, double r) { dot(x, y, r, _g.brass); }
    void highlight(double x, double y, double r) {
        dot(x, y, r, OstruneGlyphPainter::highlightOf(_g.color, _g.active));
    }
    void spark(double cx, double cy, double r) {
        _p.setPen(Qt::NoPen);
        _p.setBrush(withOpacity(_g.brass, _g.active ? 0.95 : 0.7));
        _p.drawPath(glyphSpark(cx, cy, r));
    }
    void halo() {
        if (!_g.active)
            return;
        // A blur of about a seventh of the side, as a gradient that fades the same way.
        const double c = _s / 2;
        QRadialGradient gradient(QPointF(c, c), _s / 2);
        const QColor aqua = withOpacity(_g.aqua, 0.18);
        gradient.setColorAt(0, aqua);
        // The closing fade takes the outer 2/7 of the radius: for s = 70 that is the last 10 of
        // 35.
        gradient.setColorAt(1.0 - 1.0 / 7.0 * 2, withOpacity(aqua, 0.6));
        gradient.setColorAt(1, withOpacity(aqua, 0.0));
        _p.setPen(Qt::NoPen);
        _p.setBrush(gradient);
        _p.drawEllipse(QRectF(0, 0, _s, _s));
    }
    double s() const { return _s; }

private:
    void stroke(const QPainterPath& path, const QColor& colour, double width, double opacity,
                bool soften) {
        _p.setBrush(Qt::NoBrush);
        if (soften) {
            // Drawn first so that the sharp stroke covers its middle. The extra 1.2 shows as 0.6
            // on either side, whatever the glyph's size.
            QPen soft(withOpacity(colour, 0.35 * opacity), width + 1.2, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin);
            _p.setPen(soft);
            _p.drawPath(path);
        }
        _p.setPen(
            QPen(withOpacity(colour, opacity), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        _p.drawPath(path);
    }

    QPainter& _p;
    const OstruneGlyphPainter& _g;
    double _s;
};

// Later calls paint over earlier ones, which is why dots and sparks follow the strokes they sit
// on. Only the three lane glyphs use the phase.
void drawGlyph(GlyphCanvas& g, OstruneGlyphType type, double phase) {
    const double s = g.s();
    const double c = s / 2;
    // Keeps the growing rings inside the square. At phase 1 and s = 100 the outer ring of laneAi
    // reaches 43 plus half its stroke, 45.25, of the 50 there are; a larger phase would be cut off
    // at the image's edge.
    const double ph = std::clamp(phase, 0.0, 1.0);
    switch (type) {
        case OstruneGlyphType::daily:
            g.outline(glyphDrop(c, 0.6 * s, 0.25 * s));
            g.secondary(glyphWave(s, 0.36 * s, 0.64 * s, 0.68 * s, 0.035 * s));
            g.highlight(0.42 * s, 0.52 * s, 0.05 * s);
            break;
        case OstruneGlyphType::deep:
            // The three waves get narrower and flatter downwards: widths of 0.68, 0.56 and 0.44 of
            // the side.
            g.main(glyphWave(s, 0.16 * s, 0.84 * s, 0.3 * s, 0.06 * s));
            g.main(glyphWave(s, 0.22 * s, 0.78 * s, 0.52 * s, 0.05 * s));
            g.secondary(glyphWave(s, 0.28 * s, 0.72 * s, 0.72 * s, 0.04 * s));
            g.brassDot(c, 0.87 * s, 0.05 * s);
            break;
        case OstruneGlyphType::custom: {
            QPainterPath lines;
            lines.moveTo(0.18 * s, 0.36 * s);
            lines.lineTo(0.82 * s, 0.36 * s);
            lines.moveTo(0.18 * s, 0.66 * s);
            lines.lineTo(0.82 * s, 0.66 * s);
            g.main(lines);
            // The dots share their y with the two lines, 0.36 and 0.66, so they sit on them like
            // slider knobs.
            g.brassDot(0.38 * s, 0.36 * s, 0.085 * s);
            g.brassDot(0.64 * s, 0.66 * s, 0.085 * s);
            g.highlight(0.36 * s, 0.34 * s, 0.03 * s);
            g.highlight(0.62 * s, 0.64 * s, 0.03 * s);
            break;
        }
        case OstruneGlyphType::speed: {
            // From -20 the arc spans 220 degrees to 200, symmetric about the vertical, and leaves
            // the bottom open. The inner arc, 30 to 150, has the same axis.
            g.main(glyphArc(c, 0.6 * s, 0.33 * s, -20, 220));
            g.secondary(glyphArc(c, 0.6 * s, 0.2 * s, 30, 120));
            QPainterPath needle;
            needle.moveTo(c, 0.6 * s);
            // The sine is subtracted because y grows downwards; the needle points up and to the
            // right.
            needle.lineTo(c + 0.2 * s * std::cos(kPi / 4), 0.6 * s - 0.2 * s * std::sin(kPi / 4));
            g.main(needle);
            g.brassDot(c, 0.6 * s, 0.055 * s);
            break;
        }
        case OstruneGlyphType::country: {
            g.main(glyphRing(c, c, 0.34 * s));
            QPainterPath meridian;
            // As tall as the ring, so the ellipse touches it at the top and bottom.
            meridian.addEllipse(QPointF(c, c), 0.15 * s, 0.34 * s);
            g.secondary(meridian);
            g.secondary(glyphWave(s, 0.18 * s, 0.82 * s, c, 0.035 * s));
            g.highlight(0.36 * s, 0.3 * s, 0.045 * s);
            break;
        }
        case OstruneGlyphType::traffic: {
            QPainterPath up;
            up.moveTo(0.36 * s, 0.78 * s);
            up.lineTo(0.36 * s, 0.24 * s);
            // A second start within the same path lets shaft and head go out as one stroke, so a
            // translucent pen does not darken where they meet.
            up.moveTo(0.24 * s, 0.36 * s);
            up.lineTo(0.36 * s, 0.24 * s);
            up.lineTo(0.48 * s, 0.36 * s);
            g.main(up);
            QPainterPath down;
            // The first arrow turned by half a circle about the centre: (0.36, 0.78) becomes
            // (0.64, 0.22). Move a point in one and its partner has to move too.
            down.moveTo(0.64 * s, 0.22 * s);
            down.lineTo(0.64 * s, 0.76 * s);
            down.moveTo(0.52 * s, 0.64 * s);
            down.lineTo(0.64 * s, 0.76 * s);
            down.lineTo(0.76 * s, 0.64 * s);
            g.secondary(down);
            g.brassDot(0.36 * s, 0.86 * s, 0.045 * s);
            g.brassDot(0.64 * s, 0.14 * s, 0.045 * s);
            break;
        }
        case OstruneGlyphType::choose: {
            g.main(glyphRing(c, c, 0.34 * s));
            QPainterPath check;
            check.moveTo(0.34 * s, 0.52 * s);
            check.lineTo(0.46 * s, 0.63 * s);
            check.lineTo(0.67 * s, 0.39 * s);
            g.main(check);
            g.highlight(0.33 * s, 0.3 * s, 0.04 * s);
            break;
        }
        case OstruneGlyphType::diagnose: {
            g.main(glyphRing(0.44 * s, 0.44 * s, 0.26 * s));
            QPainterPath handle;
            // The ring's edge on the diagonal is at 0.44 + 0.26 * 0.707, about 0.624, so the
            // handle starts just outside it.
            handle.moveTo(0.63 * s, 0.63 * s);
            handle.lineTo(0.82 * s, 0.82 * s);
            g.main(handle);
            g.secondary(glyphWave(s, 0.28 * s, 0.6 * s, 0.46 * s, 0.05 * s));
            g.brassDot(0.86 * s, 0.86 * s, 0.04 * s);
            break;
        }
        case OstruneGlyphType::ping:
            g.brassDot(0.3 * s, 0.7 * s, 0.07 * s);
            // Quarter arcs from three o'clock to twelve, centred on the dot, so they spread to the
            // upper right.
            g.main(glyphArc(0.3 * s, 0.7 * s, 0.24 * s, 0, 90));
            g.secondary(glyphArc(0.3 * s, 0.7 * s, 0.44 * s, 0, 90));
            g.highlight(0.28 * s, 0.68 * s, 0.025 * s);
            break;
        case OstruneGlyphType::laneAi:
            g.halo();
            // The phase widens the rings and raises their opacity together. At 0.5 the inner ring
            // has radius 0.25 s and opacity 0.85, the outer one 0.38 s and 0.675.
            g.main(glyphRing(c, c, (0.22 + 0.06 * ph) * s), 0.7 + 0.3 * ph);
            g.secondary(glyphRing(c, c, (0.33 + 0.1 * ph) * s), 0.35 + 0.65 * ph);
            g.spark(c, c, 0.13 * s);
            break;
        case OstruneGlyphType::laneStreaming:
            g.halo();
            g.main(glyphWave(s, 0.16 * s, 0.84 * s, 0.66 * s, (0.04 + 0.03 * ph) * s),
                   0.7 + 0.3 * ph);
            // The shift of half a turn sets this wave against the one above: a crest here lies
            // under a trough there.
            g.secondary(glyphWave(s, 0.24 * s, 0.76 * s, 0.8 * s, (0.03 + 0.03 * ph) * s, 1.0, kPi),
                        0.35 + 0.65 * ph);
            g.spark(c, 0.36 * s, 0.14 * s);
            break;
        case OstruneGlyphType::laneDirect: {
            g.halo();
            QPainterPath arrow;
            arrow.moveTo(0.2 * s, c);
            arrow.lineTo(0.8 * s, c);
            arrow.moveTo(0.66 * s, 0.38 * s);
            arrow.lineTo(0.8 * s, c);
            arrow.lineTo(0.66 * s, 0.62 * s);
            g.main(arrow);
            // Centred on the arrow's tip; at phase 1 its radius is 0.16 s, so it reaches 0.96 of
            // the side before the stroke's width is added.
            g.secondary(glyphRing(0.8 * s, c, (0.08 + 0.08 * ph) * s), 0.35 + 0.65 * ph);
            g.spark(0.24 * s, 0.26 * s, 0.11 * s);
            break;
        }
    }
}

}  // namespace

double OstruneGlyphPainter::mainStroke(double size) {
    // The floor keeps small glyphs legible: below a size of 20 the width stays at 1.6, so 16 gives
    // 1.6 and not 1.28. The other two strokes have floors of their own, which take over below
    // about 28 and 27.
    return std::max(0.08 * size, 1.6);
}

double OstruneGlyphPainter::outlineStroke(double size) {
    return std::max(0.06 * size, 1.7);
}

double OstruneGlyphPainter::secondaryStroke(double size) {
    return std::max(0.045 * size, 1.2);
}

QColor OstruneGlyphPainter::highlightOf(const QColor& colour, bool active) {
    // White is given the colour's own alpha so that both ends of the mix are equally opaque; the
    // final opacity is set afterwards.
    const QColor mixed =
        ostrune_look::mix(colour, QColor(255, 255, 255, colour.alpha()), active ? 0.55 : 0.30);
    return withOpacity(mixed, active ? 0.9 : 0.55);
}

bool OstruneGlyphPainter::isLane(OstruneGlyphType type) {
    return type == OstruneGlyphType::laneAi || type == OstruneGlyphType::laneStreaming ||
           type == OstruneGlyphType::laneDirect;
}

void OstruneGlyphPainter::paint(QPainter& painter, double size) const {
    if (size <= 0)
        return;
    // The canvas changes pen, brush and render hint, and the caller gets its own back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    GlyphCanvas canvas(painter, *this, size);
    drawGlyph(canvas, type, phase);
    painter.restore();
}

OstruneGlyph::OstruneGlyph(OstruneGlyphType type, double size, std::optional<QColor> color,
                           bool active, double phase, QWidget* parent)
    : QWidget(parent), _size(size), _color(color), _type(type), _active(active), _phase(phase) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Needs _size, which the initialiser list has already set. The side is fixed from here on, as
    // no setter changes it.
    setFixedSize(sizeHint());
    ostrune_look::followTheme(this, [this] { refresh(); });
    refresh();
}

void OstruneGlyph::setType(OstruneGlyphType type) {
    _type = type;
    refresh();
}

void OstruneGlyph::setColor(std::optional<QColor> color) {
    _color = color;
    refresh();
}

void OstruneGlyph::setActive(bool active) {
    _active = active;
    refresh();
}

void OstruneGlyph::setPhase(double phase) {
    _phase = phase;
    refresh();
}

QColor OstruneGlyph::effectiveColor() const {
    // A colour that was set wins over the theme and over the active state; without one, the colour
    // follows both.
    if (_color)
        return *_color;
    const OstruneTheme theme = OstruneTheme::of(this);
    return _active ? theme.accent : theme.inkSoft;
}

QSize OstruneGlyph::sizeHint() const {
    const int side = static_cast<int>(std::ceil(_size));
    return {side, side};
}

void OstruneGlyph::refresh() {
    const OstruneTheme theme = OstruneTheme::of(this);
    OstruneGlyphPainter next;
    next.type = _type;
    next.active = _active;
    next.phase = _phase;
    next.color = effectiveColor();
    next.aqua = theme.aqua;
    next.brass = theme.brass;
    // An unchanged look keeps the image. While there is none yet, the call goes on and asks for a
    // paint even if nothing differs.
    if (!next.shouldRepaint(_painter) && !_picture.isNull())
        return;
    _painter = next;
    // An empty image is the sign to paintEvent that it must draw again.
    _picture = QImage();
    update();
}

void OstruneGlyph::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // The pixel ratio changes when the window moves to another screen, and an image made for the
    // old one would be scaled and blurred.
    if (_picture.isNull() || _pictureDpr != dpr) {
        // Rounded up so no part is cut off: 18.5 at a ratio of 1.25 is 23.125 and gets 24 pixels.
        const int side = static_cast<int>(std::ceil(_size * dpr));
        _picture = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        // Must come before the QPainter is opened, so that _size below is in logical units and not
        // in pixels.
        _picture.setDevicePixelRatio(dpr);
        _picture.fill(Qt::transparent);
        QPainter p(&_picture);
        _painter.paint(p, _size);
        _pictureDpr = dpr;
        ++_draws;
    }
    QPainter(this).drawImage(QPointF(0, 0), _picture);
}

}  // namespace ostrune
