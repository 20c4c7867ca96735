/*
 * Turns mouse drags into hue, saturation and value, and writes the resulting colour to the
 * notifier. A press decides whether the drag belongs to the square or to the ring, and that choice
 * holds until release. Each step goes through handleChange, which refreshes the painters first and
 * the notifier second. The square and the ring are costly to draw, so they are kept as pictures,
 * while the thumbs are placed anew in each frame.
 */
#include "widgets/color_wheel/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ostrune {

// The notifier may be null, in which case the picker starts on black and keeps its colour to
// itself.
Palette::Palette(ColorNotifier* notifier, QWidget* parent) : QWidget(parent), _notifier(notifier) {
    const QColor start = notifier ? notifier->value().toHsv() : QColor(Qt::black).toHsv();
    // A grey has no hue of its own: it starts on red.
    _hue = std::max(0.0, static_cast<double>(start.hsvHueF()) * 360);
    _saturation = start.hsvSaturationF();
    _value = start.valueF();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    if (notifier) {
        // A change from outside redraws; the thumbs keep following the picker's own values.
        connect(notifier, &ColorNotifier::changed, this, qOverload<>(&QWidget::update));
    }
    rebuildPainters();
}

void Palette::rebuildPainters() {
    const ShadePainter shade(_hue, _saturation, _value);
    const ShadeThumbPainter shadeThumb(_saturation, _value);
    const TrackThumbPainter trackThumb(_hue);
    // The comparison needs the old painters, so it must come before the assignments below.
    const bool repaint = shade.shouldRepaint(_shade) || shadeThumb.shouldRepaint(_shadeThumb) ||
                         trackThumb.shouldRepaint(_trackThumb);
    _shade = shade;
    _shadeThumb = shadeThumb;
    _trackThumb = trackThumb;
    if (repaint)
        update();
}

const QPixmap& Palette::trackPicture() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Only the size and the pixel ratio matter here, since the ring looks the same for any hue. A
    // box of 250 at a ratio of 2 gives a picture of 500 pixels a side, still painted in logical
    // units.
    if (_trackPicture.size() != pixels || _trackPicture.devicePixelRatio() != ratio) {
        _trackPicture = QPixmap(pixels);
        _trackPicture.setDevicePixelRatio(ratio);
        _trackPicture.fill(Qt::transparent);
        QPainter p(&_trackPicture);
        _track.paint(p, size());
    }
    return _trackPicture;
}

// The extra pixel on each side holds the smooth edges of the square; the intersection keeps the
// area inside the widget.
QRect Palette::shadeArea() const {
    return PaletteGeometry(size()).square().adjusted(-1, -1, 1, 1).toAlignedRect() & rect();
}

const QPixmap& Palette::shadePicture() {
    const qreal ratio = devicePixelRatioF();
    // Saturation and value are left out because they move the thumb, not the square, so a drag
    // inside the square reuses the picture. The stored hue starts at -1, which no real hue equals.
    if (_shadePictureBox != size() || _shadePicture.devicePixelRatio() != ratio ||
        _shadePictureHue != _hue) {
        const QRect area = shadeArea();
        _shadePicture = QPixmap((QSizeF(area.size()) * ratio).toSize());
        _shadePicture.setDevicePixelRatio(ratio);
        _shadePicture.fill(Qt::transparent);
        QPainter p(&_shadePicture);
        // The painter works in widget coordinates, while the picture begins at the corner of the
        // square.
        p.translate(-area.topLeft());
        _shade.paint(p, size());
        _shadePictureHue = _hue;
        _shadePictureBox = size();
    }
    return _shadePicture;
}

// The order sets what lies on top. The ring's picture covers the whole widget but is transparent
// off the ring, so the square and its thumb show through.
void Palette::paintFrame(QPainter& painter) {
    painter.drawPixmap(shadeArea().topLeft(), shadePicture());
    _shadeThumb.paint(painter, size(), _shadeThumbSprite);
    painter.drawPixmap(0, 0, trackPicture());
    _trackThumb.paint(painter, size(), _trackThumbSprite);
}

void Palette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p);
}

// Gives the pointer's place relative to the centre of the wheel, with y growing downwards.
QPointF Palette::vectorFrom(QPointF globalPos) const {
    return globalPos - QPointF(mapToGlobal(QPoint(0, 0))) - PaletteGeometry(size()).centre;
}

// Maps -half..half to 0..1, with value growing upwards: for half = 80, v = (40, -80) gives
// saturation 0.75 and value 1. Clamping lets a drag leave the square and slide along its edge.
void Palette::setShade(QPointF v, double half) {
    _saturation = std::clamp(0.5 + v.x() * 0.5 / half, 0.0, 1.0);
    _value = std::clamp(0.5 - v.y() * 0.5 / half, 0.0, 1.0);
}

void Palette::gestureStart(QPointF globalPos) {
    const QPointF v = vectorFrom(globalPos);
    const PaletteGeometry g(size());
    const double distance = std::hypot(v.x(), v.y());
    // A press between the square and the ring, or outside the ring, sets neither flag, and the
    // whole drag then leaves hue, saturation and value alone.
    _inSquare = std::abs(v.x()) < g.half && std::abs(v.y()) < g.half;
    _onRing = g.innerRadius <= distance && distance <= g.innerRadius + PaletteGeometry::kTrackWidth;
    if (_inSquare) {
        setShade(v, g.half);
    } else if (_onRing) {
        _hue = PaletteComputer::vectorToHue(v);
    }
    handleChange();
}

void Palette::gestureUpdate(QPointF globalPos) {
    const QPointF v = vectorFrom(globalPos);
    if (_inSquare) {
        _onRing = false;
        setShade(v, PaletteGeometry(size()).half);
    } else if (_onRing) {
        // Once started on the ring, the hue follows the pointer at any distance.
        _inSquare = false;
        _hue = PaletteComputer::vectorToHue(v);
    }
    handleChange();
}

void Palette::gestureEnd() {
    _inSquare = false;
    _onRing = false;
}

void Palette::handleChange() {
    rebuildPainters();
    // The pointer is a QPointer and turns null when the notifier is destroyed, so the picker may
    // outlive it.
    if (!_notifier)
        return;
    QColor color = QColor::fromHsvF(static_cast<float>(_hue / 360), static_cast<float>(_saturation),
                                    static_cast<float>(_value))
                       .toRgb();
    // The picker has no alpha of its own, and the colour built from HSV is opaque. The alpha is
    // read afresh at each change, so one set from outside is kept.
    color.setAlphaF(_notifier->value().alphaF());
    _notifier->setValue(color);
}

void Palette::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _pressed = true;
    gestureStart(event->globalPosition());
}

void Palette::mouseMoveEvent(QMouseEvent* event) {
    // Moves also arrive while another button is held; only a drag begun with the left button may
    // change the colour.
    if (!_pressed) {
        event->ignore();
        return;
    }
    gestureUpdate(event->globalPosition());
}

void Palette::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a left drag must not end that drag.
    if (event->button() != Qt::LeftButton || !_pressed) {
        event->ignore();
        return;
    }
    _pressed = false;
    gestureEnd();
}

}  // namespace ostrune
