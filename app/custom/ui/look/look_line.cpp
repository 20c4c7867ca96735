/*
 * Shows one line of text and keeps its resolved style and its size hint until something they
 * depend on changes. Setters and theme changes drop just what has become stale, and style and
 * sizeHint fill it again on demand. A setter must therefore clear the right cache before it asks
 * for a repaint.
 */
#include "custom/ui/look/look_line.h"

#include <QPainter>
#include <cmath>

#include "custom/ui/look/look_paint.h"
#include "theme/app_theme.h"

namespace ostrune {

OstruneLine::OstruneLine(StyleOf style, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), _styleOf(std::move(style)), _alignment(alignment) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height always comes from the hint; only the width may give way.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ostrune_look::followTheme(this, [this] { restyle(); });
}

void OstruneLine::restyle() {
    _style.reset();
    _hint.reset();
    updateGeometry();
    update();
}

bool OstruneLine::event(QEvent* event) {
    // Another parent may sit under another theme.
    if (event->type() == QEvent::ParentChange) {
        _style.reset();
        _hint.reset();
    }
    return QWidget::event(event);
}

void OstruneLine::setText(const QString& text) {
    if (_text == text)
        return;
    _text = text;
    // The text has no part in the style, so only the hint goes.
    _hint.reset();
    updateGeometry();
    update();
}

void OstruneLine::setColor(const QColor& color) {
    if (_color == color)
        return;
    _color = color;
    // A colour does not alter the measurements, so the hint stays and no new layout is asked for.
    _style.reset();
    update();
}

TextStyle OstruneLine::style() const {
    // Layouts ask for the size many times and every paint needs the style: read the theme once
    // per change, not by walking up the parents each time.
    if (!_style) {
        TextStyle s = _styleOf(this);
        // An invalid colour means the style keeps its own.
        if (_color.isValid())
            s.color = _color;
        _style = std::move(s);
    }
    return *_style;
}

QSize OstruneLine::sizeHint() const {
    if (!_hint) {
        const TextStyle s = style();
        // Rounded up to whole pixels, with two to spare across.
        _hint = QSize(static_cast<int>(std::ceil(ostrune_look::textWidthOf(_text, s))) + 2,
                      static_cast<int>(std::ceil(ostrune_look::lineHeightOf(s))));
    }
    return *_hint;
}

QSize OstruneLine::minimumSizeHint() const {
    // A layout may squeeze the line to nothing in width, and paintLine then lays it out in what is
    // left.
    return {0, sizeHint().height()};
}

void OstruneLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ostrune_look::paintLine(painter, QRectF(rect()), _text, style(), _alignment);
}

}  // namespace ostrune
