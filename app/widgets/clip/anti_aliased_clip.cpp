/*
 * Draws a widget by way of a pixmap that is painted back through an anti-aliased clip path. The
 * shape is a function called at each draw with the current bounds, so it follows a resize without
 * being set again.
 */
#include "widgets/clip/anti_aliased_clip.h"

#include <QPainter>
#include <QWidget>

namespace ostrune {

AntiAliasedClip::AntiAliasedClip(Shape shape, QObject* parent)
    : QGraphicsEffect(parent), _shape(std::move(shape)) {}

AntiAliasedClip* AntiAliasedClip::apply(QWidget* widget, Shape shape) {
    auto* clip = new AntiAliasedClip(std::move(shape));
    // The widget deletes the effect it had before, so a clip cannot be combined with another
    // effect on the same widget.
    widget->setGraphicsEffect(clip);
    return clip;
}

AntiAliasedClip::Shape AntiAliasedClip::roundedRect(double radius) {
    return [radius](const QRectF& rect) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    };
}

void AntiAliasedClip::draw(QPainter* painter) {
    QPoint offset;
    // Offset and bounds are both asked for in logical coordinates, so the picture and the shape
    // line up.
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    // The raster engine keeps the coverage of an anti-aliased clip path: edges blend.
    painter->setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the clip already set on the painter, such as the region being repainted.
    painter->setClipPath(_shape(bounds), Qt::IntersectClip);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace ostrune
