#include "custom/ui/look/look_line.h"

#include <QPainter>
#include <cmath>

#include "custom/ui/look/look_paint.h"
#include "theme/app_theme.h"

namespace ostrune {

OstruneLine::OstruneLine(StyleOf style, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), _styleOf(std::move(style)), _alignment(alignment) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ostrune_look::followTheme(this, [this] {
        updateGeometry();
        update();
    });
}

void OstruneLine::setText(const QString& text) {
    if (_text == text)
        return;
    _text = text;
    updateGeometry();
    update();
}

void OstruneLine::setColor(const QColor& color) {
    if (_color == color)
        return;
    _color = color;
    update();
}

TextStyle OstruneLine::style() const {
    TextStyle s = _styleOf(this);
    if (_color.isValid())
        s.color = _color;
    return s;
}

QSize OstruneLine::sizeHint() const {
    const TextStyle s = style();
    return {static_cast<int>(std::ceil(ostrune_look::textWidthOf(_text, s))) + 2,
            static_cast<int>(std::ceil(ostrune_look::lineHeightOf(s)))};
}

QSize OstruneLine::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void OstruneLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ostrune_look::paintLine(painter, QRectF(rect()), _text, style(), _alignment);
}

}  // namespace ostrune
