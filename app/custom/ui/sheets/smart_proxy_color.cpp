/*
 * Maps the stability of a recommendation to a colour of the scheme; the widget overload only looks
 * up the scheme of the theme around it and passes it on.
 */
#include "custom/ui/sheets/smart_proxy_color.h"

#include "custom/beginner/smart_proxy_advice.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"

namespace ostrune {

QColor smartProxyColor(const ColorScheme& scheme,
                       const std::optional<SmartProxyRecommendation>& recommendation) {
    // A recommendation without a stability counts as untested and so gets the neutral colour of
    // the default case.
    switch (beginner::recommendationStability(recommendation)
                .value_or(SmartProxyStabilityLevel::untested)) {
        case SmartProxyStabilityLevel::down:
        case SmartProxyStabilityLevel::risky:
            return scheme.color(&ColorRoles::error);
        case SmartProxyStabilityLevel::excellent:
        case SmartProxyStabilityLevel::stable:
            return scheme.color(&ColorRoles::primary);
        default:
            return scheme.color(&ColorRoles::onSurfaceVariant);
    }
}

QColor smartProxyColor(const QWidget* context,
                       const std::optional<SmartProxyRecommendation>& recommendation) {
    return smartProxyColor(AppTheme::of(context).colorScheme, recommendation);
}

}  // namespace ostrune
