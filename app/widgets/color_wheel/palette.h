#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "widgets/color_wheel/color_notifier.h"
#include "widgets/color_wheel/palette_painters.h"

namespace ostrune {

// The colour picker: a hue ring around a saturation-value square. Its start colour comes from
// the notifier once; every change is written back at once, keeping the notifier's alpha.
class Palette final : public QWidget {
    Q_OBJECT
public:
    explicit Palette(ColorNotifier* notifier, QWidget* parent = nullptr);

    double colorHue() const { return _hue; }
    double colorSaturation() const { return _saturation; }
    double colorValue() const { return _value; }
    bool startedInSquare() const { return _inSquare; }
    bool startedOnRing() const { return _onRing; }

    QSize sizeHint() const override { return {250, 250}; }

    // One frame as the widget paints it, for benchmarks: the ring comes from its picture.
    void paintFrame(QPainter& painter);
    const QPixmap& trackPicture();
    // The square drawn for the present hue and size, as large as the square only.
    const QPixmap& shadePicture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect shadeArea() const;
    QPointF vectorFrom(QPointF globalPos) const;
    void setShade(QPointF v, double half);
    void gestureStart(QPointF globalPos);
    void gestureUpdate(QPointF globalPos);
    void gestureEnd();
    void handleChange();
    void rebuildPainters();

    QPointer<ColorNotifier> _notifier;
    double _hue = 0;
    double _saturation = 0;
    double _value = 0;
    bool _inSquare = false;
    bool _onRing = false;
    bool _pressed = false;

    ShadePainter _shade{0, 0, 0};
    ShadeThumbPainter _shadeThumb{0, 0};
    TrackPainter _track;
    TrackThumbPainter _trackThumb{0};
    QPixmap _trackPicture;
    QPixmap _shadePicture;
    double _shadePictureHue = -1;
    QSize _shadePictureBox;
    ThumbSprite _shadeThumbSprite{ShadeThumbPainter::kRadius};
    ThumbSprite _trackThumbSprite{TrackThumbPainter::kRadius};
};

}  // namespace ostrune
