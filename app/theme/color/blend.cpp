/*
 * Shifts a colour's hue part of the way towards another's.
 */
#include "theme/color/blend.h"

#include <algorithm>

#include "theme/color/color_math.h"
#include "theme/color/hct.h"

namespace ostrune {

using namespace color;

QRgb harmonize(QRgb design, QRgb source) {
    const Hct from = Hct::fromArgb(design);
    const Hct to = Hct::fromArgb(source);
    // Hues 100 and 140 differ by 40; half is 20, capped at 15, giving 115.
    const double rotation = std::min(differenceDegrees(from.hue(), to.hue()) * 0.5, 15.0);
    const double hue =
        sanitizeDegrees(from.hue() + rotation * rotationDirection(from.hue(), to.hue()));
    return Hct::from(hue, from.chroma(), from.tone()).toArgb();
}

}  // namespace ostrune
