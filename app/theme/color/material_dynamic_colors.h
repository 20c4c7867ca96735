/*
 * Gathers the scheme roles in one object, each as a DynamicColor that holds rules and gives a
 * colour only for a particular scheme. Code reaches them through instance(), since the constructor
 * is private.
 */
#pragma once

// The rules of every scheme role in the 2021 colour system.

#include "theme/color/dynamic_color.h"

namespace ostrune {

struct MaterialDynamicColors {
    DynamicColor background, onBackground, surface, surfaceDim, surfaceBright;
    DynamicColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    DynamicColor surfaceContainerHigh, surfaceContainerHighest;
    DynamicColor onSurface, surfaceVariant, onSurfaceVariant, inverseSurface, onInverseSurface;
    DynamicColor outline, outlineVariant, shadow, scrim, surfaceTint;
    DynamicColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
    DynamicColor primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
    DynamicColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    DynamicColor secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
    DynamicColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    DynamicColor tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
    DynamicColor error, onError, errorContainer, onErrorContainer;

    // Built once; the roles point at each other.
    static const MaterialDynamicColors& instance();

    // A copy's rules would still point at the roles of the object it came from. Deleting these
    // also rules out moving, which would leave the same stale addresses.
    MaterialDynamicColors(const MaterialDynamicColors&) = delete;
    MaterialDynamicColors& operator=(const MaterialDynamicColors&) = delete;

private:
    MaterialDynamicColors();
};

}  // namespace ostrune
