/*
 * Lays out an optional icon and a label in a row, puts the row in a plain card and fills the
 * widget with that card. The order matters: the icon takes its colour from the card around it, so
 * the lookup comes after the card has been given the row.
 */
#include "widgets/card/setting_info_card.h"

#include <QHBoxLayout>

#include "theme/material_icon.h"
#include "widgets/card/card_label.h"
#include "widgets/card/common_card.h"

namespace ostrune {

SettingInfoCard::SettingInfoCard(Info info, bool isSelected, std::function<void()> onPressed,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);
    MaterialIcon* icon = nullptr;
    if (info.iconName) {
        icon = new MaterialIcon(*info.iconName, CommonCard::kIconSize);
        icon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        row->addWidget(icon);
        row->addSpacing(8);
    }
    auto* label = new CardLabel(info.label, &TextTheme::bodyMedium);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(label);
    // The stretch soaks up spare width, keeping the icon and label at the left.
    row->addStretch(1);

    _card = new CommonCard(CommonCardType::plain, content,
                           {.onPressed = std::move(onPressed), .isSelected = isSelected}, this);
    if (icon) {
        const auto recolour = [icon] {
            // Outside any card the lookup gives null and the icon keeps the colour it has.
            if (const auto* style = CommonCardContentStyle::of(icon))
                icon->setColor(style->iconColor);
        };
        CommonCardContentStyle::dependOn(icon, icon, recolour);
        // Sets the first colour at once instead of waiting for a change to be reported.
        recolour();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_card);
}

}  // namespace ostrune
