/*
 * Builds a theme from a colour scheme, translates it into a Qt palette and finds the theme in
 * force for a widget. A theme is handed to InheritedScope on a subtree's root, and lookups and
 * change callbacks go through that same scope. The free accessors return references into the theme
 * that AppTheme::of finds, or into its fallback.
 */
#include "theme/app_theme.h"

#include <QWidget>
#include <utility>

namespace ostrune {

// The button shape and page transition are not derived from the scheme and keep their defaults.
AppTheme AppTheme::fromScheme(const ColorScheme& scheme) {
    AppTheme theme;
    theme.colorScheme = scheme;
    theme.brightness = scheme.brightness;
    theme.textTheme = TextTheme::material3().apply(scheme.color(&ColorRoles::onSurface));
    return theme;
}

QPalette AppTheme::palette() const {
    const ColorRoles& r = colorScheme.roles;
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    const auto c = [](QRgb role) { return QColor::fromRgba(role); };
    QPalette p;
    const std::pair<QPalette::ColorRole, QRgb> roles[] = {
        {QPalette::Window, r.surface},
        {QPalette::WindowText, r.onSurface},
        {QPalette::Base, r.surface},
        {QPalette::AlternateBase, r.surfaceContainer},
        {QPalette::Text, r.onSurface},
        {QPalette::PlaceholderText, r.onSurfaceVariant},
        {QPalette::Button, r.surfaceContainerHigh},
        {QPalette::ButtonText, r.onSurface},
        {QPalette::BrightText, r.error},
        {QPalette::Light, r.surfaceContainerHighest},
        {QPalette::Midlight, r.surfaceContainerHigh},
        {QPalette::Mid, r.outlineVariant},
        {QPalette::Dark, r.outline},
        {QPalette::Shadow, r.shadow},
        {QPalette::Highlight, r.primary},
        {QPalette::HighlightedText, r.onPrimary},
        {QPalette::Link, r.primary},
        {QPalette::LinkVisited, r.tertiary},
        {QPalette::ToolTipBase, r.inverseSurface},
        {QPalette::ToolTipText, r.onInverseSurface},
    };
    // setColor without a group fills the active, inactive and disabled groups alike, so the
    // disabled colours below must be set afterwards or they would be overwritten.
    for (const auto& [role, colour] : roles)
        p.setColor(role, c(colour));
    // Disabled content is on-surface at 38 %, as the controls draw it.
    QColor disabled = c(r.onSurface);
    disabled.setAlphaF(0.38f);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::PlaceholderText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

const AppTheme& AppTheme::of(const QWidget* widget) {
    if (const AppTheme* theme = maybeOf(widget))
        return *theme;
    // Built the first time no theme is found and kept from then on, so the returned reference
    // stays valid.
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
