/*
 * Keeps a radio button independent of its siblings and lets a click clear it when toggleable.
 */
#include "widgets/material/radio_button.h"

#include "widgets/material/material_props.h"
#include "widgets/material/material_style.h"

namespace ostrune {

RadioButton::RadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    // Auto-exclusion, on by default for radios, would uncheck siblings and stop a click from
    // clearing this one.
    setAutoExclusive(false);
    setStyle(MaterialStyle::shared());
    setAttribute(Qt::WA_Hover);
}

void RadioButton::setCompact(bool compact) {
    setProperty(kCompactProperty, compact);
    // The indicator metric depends on the property, so layouts must ask for the size again.
    updateGeometry();
    update();
}

void RadioButton::nextCheckState() {
    if (isChecked() && !_toggleable)
        return;
    QRadioButton::nextCheckState();
}

}  // namespace ostrune
