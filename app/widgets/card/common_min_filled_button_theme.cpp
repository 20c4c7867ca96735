/*
 * Wraps a button in a layout without margins and with a fixed size policy, so the wrapper takes
 * just the size the compact button asks for.
 */
#include "widgets/card/common_min_filled_button_theme.h"

#include <QHBoxLayout>

#include "widgets/material/material_button.h"

namespace ostrune {

CommonMinFilledButtonTheme::CommonMinFilledButtonTheme(MaterialButton* button, QWidget* parent)
    : QWidget(parent), _button(button) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_button);
    _button->setCompact(true);
}

}  // namespace ostrune
