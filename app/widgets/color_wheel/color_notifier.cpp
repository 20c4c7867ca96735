/*
 * Stores a colour as RGB and emits changed only when its 8-bit channels, alpha included, differ.
 */
#include "widgets/color_wheel/color_notifier.h"

namespace ostrune {

void ColorNotifier::setValue(const QColor& value) {
    const QColor rgb = value.toRgb();
    if (rgb.rgba() == _value.rgba())
        return;
    _value = rgb;
    emit changed();
}

}  // namespace ostrune
