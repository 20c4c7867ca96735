#pragma once

// The theme a widget subtree draws with, provided on the subtree's root.

#include <QPalette>

#include "theme/color_scheme.h"
#include "theme/inherited_scope.h"
#include "theme/text_theme.h"

class QWidget;

namespace ostrune {

enum class ButtonShapeKind { stadium, roundedSuperellipse };
enum class PageTransitionKind { sharedAxisHorizontal };

struct FloatingButtonShape {
    ButtonShapeKind kind = ButtonShapeKind::stadium;
    double radius = 16;
    bool operator==(const FloatingButtonShape&) const = default;
};

struct AppTheme {
    ColorScheme colorScheme;
    // Coloured for the scheme: on-surface text.
    TextTheme textTheme = TextTheme::material3();
    Brightness brightness = Brightness::light;
    FloatingButtonShape floatingButtonShape;
    PageTransitionKind pageTransition = PageTransitionKind::sharedAxisHorizontal;

    bool operator==(const AppTheme&) const = default;

    // The theme of a scheme: its brightness, and the type scale in its on-surface colour.
    static AppTheme fromScheme(const ColorScheme& scheme);
    // The scheme in Qt's terms, for what paints with the palette: plain labels, scroll area
    // contents, editors and tooltips.
    QPalette palette() const;

    // The nearest theme above widget; the default light theme where none is provided.
    static const AppTheme& of(const QWidget* widget);
    static const AppTheme* maybeOf(const QWidget* widget);
    static void provideScope(QWidget* root, const AppTheme& theme);
    // Runs onChange whenever the theme above dependant changes.
    static bool dependOn(QWidget* dependant, std::function<void()> onChange);
};

namespace BuildContextExtension {

const ColorScheme& colorScheme(const QWidget* widget);
const TextTheme& textTheme(const QWidget* widget);

}  // namespace BuildContextExtension

}  // namespace ostrune
