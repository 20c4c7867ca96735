#pragma once

// Drawing helpers the beginner home's pieces share: plain one-line texts, rounded and stadium
// outlines, soft shadows cached as small images, and pictures kept in bounded caches.

#include <QCache>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <algorithm>
#include <functional>

#include "theme/measure.h"
#include "theme/text_theme.h"

class QWidget;

namespace ostrune::ostrune_look {

// Outside text laid out as plain text, its emoji in the emoji font, cut with an ellipsis after
// maxLines at width.
LaidOutText layOutText(const QString& text, const TextStyle& style, int maxLines, double width);
// Draws the text in style's colour with its top left at topLeft.
void paintText(QPainter& painter, const LaidOutText& text, const QPointF& topLeft);
// One line vertically centred in box, aligned left, right or centred.
void paintLine(QPainter& painter, const QRectF& box, const QString& text, const TextStyle& style,
               Qt::Alignment alignment = Qt::AlignLeft);
double lineHeightOf(const TextStyle& style);
double textWidthOf(const QString& text, const TextStyle& style);

QPainterPath roundedPath(const QRectF& box, double radius);
QPainterPath stadiumPath(const QRectF& box);

// Runs onChange whenever the theme above widget changes. A widget made before it is placed has
// no theme above it yet: it starts listening when first shown, and runs onChange then.
void followTheme(QWidget* widget, std::function<void()> onChange);

// A blurred copy of the rounded box (spread grows it, offset moves it) in colour, drawn around
// the box and not under it. Images are kept per size, radius, colour, blur and spread.
void paintSoftShadow(QPainter& painter, const QRectF& box, double radius, const QColor& colour,
                     double blur, double spread, const QPointF& offset = {});
// How many shadow images were made so far (for tests of the cache).
int shadowImagesMade();

// The picture of key from cache, or one of size at dpr painted by paint and kept there, costed in
// KiB. Null when a picture that large cannot be kept: the caller draws without one.
template <typename Key, typename Paint>
const QImage* keptPicture(QCache<Key, QImage>& cache, const Key& key, const QSizeF& size, qreal dpr,
                          Paint&& paint) {
    if (const QImage* kept = cache.object(key))
        return kept;
    auto* made = new QImage((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    made->setDevicePixelRatio(dpr);
    made->fill(Qt::transparent);
    {
        QPainter painter(made);
        paint(painter);
    }
    const int cost = static_cast<int>(std::max<qsizetype>(1, made->sizeInBytes() / 1024));
    // The cache deletes what it cannot take.
    return cache.insert(key, made, cost) ? cache.object(key) : nullptr;
}

// Called by a widget at each paint with the size it last kept pictures for: when it has left that
// size (its layout settled, the window was resized), the pictures of that size go, so the cache
// keeps what is on screen rather than every size a layout passed through. Another widget still
// at that size makes its picture again.
template <typename Key>
void leavePictureSize(QCache<Key, QImage>& cache, QSize& shown, const QSize& now) {
    if (shown.isValid() && shown != now) {
        const QList<Key> keys = cache.keys();
        for (const Key& key : keys) {
            if (key.size == shown)
                cache.remove(key);
        }
    }
    shown = now;
}

}  // namespace ostrune::ostrune_look
