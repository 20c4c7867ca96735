/*
 * Puts a label with 12 of padding into a plain card that fills the widget; the selected flag and
 * the press callback go straight to the card.
 */
#include "widgets/card/setting_text_card.h"

#include <QVBoxLayout>

#include "widgets/card/card_label.h"
#include "widgets/card/common_card.h"

namespace ostrune {

SettingTextCard::SettingTextCard(const QString& text, bool isSelected,
                                 std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent) {
    // Created without a parent, because it is handed to the card below as its child.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(new CardLabel(text, &TextTheme::bodyMedium));
    _card = new CommonCard(CommonCardType::plain, content,
                           {.onPressed = std::move(onPressed), .isSelected = isSelected}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_card);
}

}  // namespace ostrune
