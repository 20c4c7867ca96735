#include "theme/app_theme.h"

#include <QWidget>

namespace ostrune {

AppTheme AppTheme::fromScheme(const ColorScheme& scheme) {
    AppTheme theme;
    theme.colorScheme = scheme;
    theme.brightness = scheme.brightness;
    theme.textTheme = TextTheme::material3().apply(scheme.color(&ColorRoles::onSurface));
    return theme;
}

const AppTheme& AppTheme::of(const QWidget* widget) {
    if (const AppTheme* theme = maybeOf(widget))
        return *theme;
    static const AppTheme fallback = fromScheme(ColorScheme::fromSeed(
        static_cast<QRgb>(defaultPrimaryColor), Brightness::light, DynamicSchemeVariant::content));
    return fallback;
}

const AppTheme* AppTheme::maybeOf(const QWidget* widget) {
    return InheritedScope<AppTheme>::maybeOf(widget);
}

void AppTheme::provideScope(QWidget* root, const AppTheme& theme) {
    InheritedScope<AppTheme>::provide(root, theme);
}

bool AppTheme::dependOn(QWidget* dependant, std::function<void()> onChange) {
    return InheritedScope<AppTheme>::dependOn(dependant, std::move(onChange));
}

namespace BuildContextExtension {

const ColorScheme& colorScheme(const QWidget* widget) {
    return AppTheme::of(widget).colorScheme;
}

const TextTheme& textTheme(const QWidget* widget) {
    return AppTheme::of(widget).textTheme;
}

}  // namespace BuildContextExtension

}  // namespace ostrune
