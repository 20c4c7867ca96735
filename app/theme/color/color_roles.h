#pragma once

// Every colour of a scheme, resolved, and the one entry point the rest of the app uses.

#include <QRgb>
#include <array>

#include "models/brightness.h"
#include "models/theme_props.h"

namespace ostrune {

struct DynamicScheme;

struct ColorRoles {
    QRgb primary = 0;
    QRgb onPrimary = 0;
    QRgb primaryContainer = 0;
    QRgb onPrimaryContainer = 0;
    QRgb primaryFixed = 0;
    QRgb primaryFixedDim = 0;
    QRgb onPrimaryFixed = 0;
    QRgb onPrimaryFixedVariant = 0;
    QRgb secondary = 0;
    QRgb onSecondary = 0;
    QRgb secondaryContainer = 0;
    QRgb onSecondaryContainer = 0;
    QRgb secondaryFixed = 0;
    QRgb secondaryFixedDim = 0;
    QRgb onSecondaryFixed = 0;
    QRgb onSecondaryFixedVariant = 0;
    QRgb tertiary = 0;
    QRgb onTertiary = 0;
    QRgb tertiaryContainer = 0;
    QRgb onTertiaryContainer = 0;
    QRgb tertiaryFixed = 0;
    QRgb tertiaryFixedDim = 0;
    QRgb onTertiaryFixed = 0;
    QRgb onTertiaryFixedVariant = 0;
    QRgb error = 0;
    QRgb onError = 0;
    QRgb errorContainer = 0;
    QRgb onErrorContainer = 0;
    QRgb surface = 0;
    QRgb onSurface = 0;
    QRgb surfaceDim = 0;
    QRgb surfaceBright = 0;
    QRgb surfaceContainerLowest = 0;
    QRgb surfaceContainerLow = 0;
    QRgb surfaceContainer = 0;
    QRgb surfaceContainerHigh = 0;
    QRgb surfaceContainerHighest = 0;
    QRgb onSurfaceVariant = 0;
    QRgb outline = 0;
    QRgb outlineVariant = 0;
    QRgb shadow = 0;
    QRgb scrim = 0;
    QRgb inverseSurface = 0;
    QRgb onInverseSurface = 0;
    QRgb inversePrimary = 0;
    QRgb surfaceTint = 0;
    QRgb background = 0;
    QRgb onBackground = 0;
    QRgb surfaceVariant = 0;

    bool operator==(const ColorRoles&) const = default;

    struct Field {
        const char* name;
        QRgb ColorRoles::*member;
    };
    // Every role by name, in declaration order.
    static const std::array<Field, 49>& fields();

    // Which roles to resolve: the tertiary ones are all that read the tertiary palette.
    enum class Roles { all, allButTertiary, tertiary };
    static ColorRoles fromScheme(const DynamicScheme& scheme);
    // The roles asked for resolved from the scheme, the others kept from `others`.
    static ColorRoles fromScheme(const DynamicScheme& scheme, Roles which,
                                 const ColorRoles& others);
};

// The scheme of a seed colour for one brightness and variant, at the standard contrast. The
// seed's alpha is ignored (picked colours may be stored transparent). Recent results are
// cached; safe from any thread.
ColorRoles schemeFromSeed(QRgb seed, Brightness brightness, DynamicSchemeVariant variant);
// Starts computing a seed's schemes, light then dark, on the worker pool, so a page showing
// many seeds has them computed side by side. schemeFromSeed then takes the stored result, waits
// (on the GUI thread only) for one being computed, or computes it itself if it has not started.
void prepareSchemes(QRgb seed, DynamicSchemeVariant variant);
// Forgets the cached schemes: what a fresh process would compute, for measuring it.
void clearSchemeCache();

}  // namespace ostrune
