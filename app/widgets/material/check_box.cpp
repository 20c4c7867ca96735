/*
 * Passes the look of a check box to the shared style through dynamic properties on the widget, so
 * the class has no fields.
 */
#include "widgets/material/check_box.h"

#include "widgets/material/material_props.h"
#include "widgets/material/material_style.h"

namespace ostrune {

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setStyle(MaterialStyle::shared());
    setAttribute(Qt::WA_Hover);
}

void CheckBox::setCircular(bool circular) {
    setProperty(kCircularProperty, circular);
    update();
}

bool CheckBox::isCircular() const {
    return property(kCircularProperty).toBool();
}

void CheckBox::setCompact(bool compact) {
    setProperty(kCompactProperty, compact);
    // Compact may change the size hint, so layouts must ask again.
    updateGeometry();
    update();
}

}  // namespace ostrune
