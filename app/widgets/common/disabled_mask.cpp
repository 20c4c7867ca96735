/*
 * Greys out a wrapped widget with a graphics effect that takes the rendered pixels, converts them
 * one by one and draws the result in their place.
 */
#include "widgets/common/disabled_mask.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ostrune {

QRgb disabledGrey(QRgb pixel) {
    // Pure red gives 0.2126 * 255 + 30 = 84.2, cut to 84; white gives 285, which the clamp holds
    // at 255.
    const double luminance =
        0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel) + 30;
    const int grey = std::clamp(static_cast<int>(luminance), 0, 255);
    return qRgba(grey, grey, grey, qAlpha(pixel));
}

QImage disabledGrey(const QImage& image) {
    // ARGB32 stores unpremultiplied 32-bit pixels, so a scan line can be read as QRgb and the
    // weights apply to the true colours.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = disabledGrey(line[x]);
    }
    return out;
}

namespace {

class DisabledGreyEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset);
        if (source.isNull())
            return;
        QImage grey = disabledGrey(source.toImage());
        grey.setDevicePixelRatio(source.devicePixelRatio());
        const QTransform restore = painter->worldTransform();
        // The pixmap and its offset are in device coordinates, so the painter's own transform must
        // not be applied to them again.
        painter->setWorldTransform(QTransform());
        painter->drawImage(offset, grey);
        painter->setWorldTransform(restore);
    }
};

}  // namespace

DisabledMask::DisabledMask(QWidget* child, bool disabled, QWidget* parent)
    : QWidget(parent), _child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_child);
    setMaskDisabled(disabled);
}

void DisabledMask::setMaskDisabled(bool disabled) {
    // _disabled starts false, so a mask built enabled installs no effect. Setting a null effect
    // later deletes the installed one.
    if (disabled == _disabled)
        return;
    _disabled = disabled;
    // Only the drawing changes: the child stays where it is.
    setGraphicsEffect(disabled ? new DisabledGreyEffect(this) : nullptr);
}

}  // namespace ostrune
