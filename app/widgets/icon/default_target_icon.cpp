/*
 * Paints an SVG as a centred square in the theme's on-surface colour. Each paint renders the shape
 * into an off-screen image, recolours it there, where nothing lies behind it, and copies the
 * result to the widget.
 */
#include "widgets/icon/default_target_icon.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "theme/app_theme.h"

namespace ostrune {

DefaultTargetIcon::DefaultTargetIcon(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DefaultTargetIcon::paintEvent(QPaintEvent*) {
    static QSvgRenderer renderer{QString::fromLatin1(kAssetPath)};
    const int side = std::min(width(), height());
    if (side <= 0 || !renderer.isValid())
        return;
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels, so a side of 24 at a ratio of 1.5 gives 36 × 36, while
    // drawing stays in logical units.
    QImage mask(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, side, side));
        // The drawing is a shape; it takes the colour of the text around it.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, side, side),
                   AppTheme::of(this).colorScheme.color(&ColorRoles::onSurface));
    }
    QPainter painter(this);
    painter.drawImage(QPointF((width() - side) / 2.0, (height() - side) / 2.0), mask);
}

}  // namespace ostrune
