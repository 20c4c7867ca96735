/*
 * Turns a delay, given as a number or as a band, into a colour: fixed values for measured results,
 * roles of the scheme for failed or absent ones. The widget overloads look up the scheme in the
 * widget's theme and hand over to the scheme overloads, so the bounds are kept in one place.
 */
#include "custom/ui/look/beginner_colors.h"

#include "theme/app_theme.h"
#include "theme/color_scheme.h"

namespace ostrune::beginner {

QColor delayColor(const ColorScheme& scheme, std::optional<qint64> delay) {
    // Tested before the bound below, which 0 would otherwise pass and turn green.
    if (!delay || *delay == 0)
        return scheme.color(&ColorRoles::onSurfaceVariant);
    if (*delay < 0)
        return scheme.color(&ColorRoles::error);
    return QColor::fromRgba(*delay < 600 ? kDelayGreen : kDelayAmber);
}

QColor delayColor(const QWidget* widget, std::optional<qint64> delay) {
    return delayColor(AppTheme::of(widget).colorScheme, delay);
}

QColor delayBandColor(const ColorScheme& scheme, SmartProxyDelayBand band) {
    switch (band) {
        case SmartProxyDelayBand::fast:
            return QColor::fromRgba(kDelayGreen);
        case SmartProxyDelayBand::normal:
            return QColor::fromRgba(kDelayAmber);
        case SmartProxyDelayBand::slow:
            return QColor::fromRgba(kDelayOrange);
        case SmartProxyDelayBand::hidden:
            return scheme.color(&ColorRoles::error);
        case SmartProxyDelayBand::unknown:
            // Leaves the switch so that a value outside the enumerators gets the neutral colour
            // too.
            break;
    }
    return scheme.color(&ColorRoles::onSurfaceVariant);
}

QColor delayBandColor(const QWidget* widget, SmartProxyDelayBand band) {
    return delayBandColor(AppTheme::of(widget).colorScheme, band);
}

}  // namespace ostrune::beginner
