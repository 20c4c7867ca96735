/*
 * Sets up a push button for the shared style, handing it kind and density as dynamic properties.
 */
#include "widgets/material/material_button.h"

#include "theme/theme_font.h"
#include "widgets/material/material_colors.h"
#include "widgets/material/material_props.h"

namespace ostrune {

MaterialButton::MaterialButton(ButtonKind kind, const QString& text, QWidget* parent)
    : QPushButton(text, parent), _kind(kind) {
    setProperty(kButtonKindProperty, static_cast<int>(kind));
    // setStyle does not take ownership, so many buttons can use the one shared style.
    setStyle(MaterialStyle::shared());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    followThemeFont(this, &TextTheme::labelLarge);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MaterialButton::setCompact(bool compact) {
    setProperty(kCompactProperty, compact);
    updateGeometry();
    update();
}

bool MaterialButton::isCompact() const {
    // An unset property reads as false, so buttons start out not compact.
    return property(kCompactProperty).toBool();
}

}  // namespace ostrune
