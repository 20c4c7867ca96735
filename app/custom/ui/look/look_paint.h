#pragma once

// Drawing helpers the beginner home's pieces share: plain one-line texts, rounded and stadium
// outlines, and soft shadows cached as small images.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

#include "theme/measure.h"
#include "theme/text_theme.h"

class QPainter;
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

}  // namespace ostrune::ostrune_look
