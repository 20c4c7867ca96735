/*
 * Keeps a label's font and colour in step with its surroundings: restyle reads the font from the
 * text theme through a member pointer and prefers the card's foreground to the style's own colour.
 */
#include "widgets/card/card_label.h"

#include "theme/app_theme.h"
#include "widgets/card/common_card.h"

namespace ostrune {

CardLabel::CardLabel(const QString& text, TextStyle TextTheme::*style, QWidget* parent)
    : QLabel(parent), _style(style) {
    // Labels often come from profiles: never markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    restyle();
}

void CardLabel::restyle() {
    const TextStyle& style = BuildContextExtension::textTheme(this).*_style;
    setFont(style.toFont());
    QPalette palette = this->palette();
    const CommonCardContentStyle* card = CommonCardContentStyle::of(this);
    palette.setColor(QPalette::WindowText,
                     card ? card->foreground : style.color.value_or(QColor(Qt::black)));
    setPalette(palette);
}

void CardLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    if (_listening)
        return;
    // Subscribing waits for the first show, when the label sits among its parents; the restyle
    // below then replaces the constructor's provisional look.
    _listening = true;
    AppTheme::dependOn(this, [this] { restyle(); });
    CommonCardContentStyle::dependOn(this, this, [this] { restyle(); });
    restyle();
}

}  // namespace ostrune
