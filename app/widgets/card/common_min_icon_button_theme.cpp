/*
 * Wraps a child in a layout without margins and pushes compact settings onto the icon buttons in
 * it, at construction and again on each show and layout request.
 */
#include "widgets/card/common_min_icon_button_theme.h"

#include <QEvent>
#include <QVBoxLayout>

#include "theme/num_ext_scale.h"
#include "widgets/material/icon_button.h"

namespace ostrune {

CommonMinIconButtonTheme::CommonMinIconButtonTheme(QWidget* child, QWidget* parent)
    : QWidget(parent), _child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_child);
    applyToButtons();
}

void CommonMinIconButtonTheme::applyToButtons() {
    QList<IconButton*> buttons = findChildren<IconButton*>();
    if (auto* own = qobject_cast<IconButton*>(_child))
        buttons.prepend(own);
    // This runs many times over the same buttons, so the values set must be absolute, not relative
    // to what a button already has.
    for (IconButton* button : buttons) {
        button->setCompact(true);
        button->setPadding(4, 0);
        button->setIconSize(NumExt::ap(20));
    }
}

bool CommonMinIconButtonTheme::event(QEvent* event) {
    // Buttons the child adds later get the same look before they show.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        applyToButtons();
    return QWidget::event(event);
}

}  // namespace ostrune
