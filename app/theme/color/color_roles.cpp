#include "theme/color/color_roles.h"

#include <QMutex>
#include <QMutexLocker>

#include "theme/color/dynamic_color.h"
#include "theme/color/dynamic_scheme.h"
#include "theme/color/hct.h"
#include "theme/color/material_dynamic_colors.h"

namespace ostrune {

// Each role once; ColorRoles and the rules share the names.
#define OSTRUNE_COLOR_ROLES(X) \
    X(primary)                 \
    X(onPrimary)               \
    X(primaryContainer)        \
    X(onPrimaryContainer)      \
    X(primaryFixed)            \
    X(primaryFixedDim)         \
    X(onPrimaryFixed)          \
    X(onPrimaryFixedVariant)   \
    X(secondary)               \
    X(onSecondary)             \
    X(secondaryContainer)      \
    X(onSecondaryContainer)    \
    X(secondaryFixed)          \
    X(secondaryFixedDim)       \
    X(onSecondaryFixed)        \
    X(onSecondaryFixedVariant) \
    X(tertiary)                \
    X(onTertiary)              \
    X(tertiaryContainer)       \
    X(onTertiaryContainer)     \
    X(tertiaryFixed)           \
    X(tertiaryFixedDim)        \
    X(onTertiaryFixed)         \
    X(onTertiaryFixedVariant)  \
    X(error)                   \
    X(onError)                 \
    X(errorContainer)          \
    X(onErrorContainer)        \
    X(surface)                 \
    X(onSurface)               \
    X(surfaceDim)              \
    X(surfaceBright)           \
    X(surfaceContainerLowest)  \
    X(surfaceContainerLow)     \
    X(surfaceContainer)        \
    X(surfaceContainerHigh)    \
    X(surfaceContainerHighest) \
    X(onSurfaceVariant)        \
    X(outline)                 \
    X(outlineVariant)          \
    X(shadow)                  \
    X(scrim)                   \
    X(inverseSurface)          \
    X(onInverseSurface)        \
    X(inversePrimary)          \
    X(surfaceTint)             \
    X(background)              \
    X(onBackground)            \
    X(surfaceVariant)

const std::array<ColorRoles::Field, 49>& ColorRoles::fields() {
#define OSTRUNE_FIELD_OF(name) Field{#name, &ColorRoles::name},
    static const std::array<Field, 49> table = {OSTRUNE_COLOR_ROLES(OSTRUNE_FIELD_OF)};
#undef OSTRUNE_FIELD_OF
    return table;
}

ColorRoles ColorRoles::fromScheme(const DynamicScheme& scheme) {
    const MaterialDynamicColors& rules = MaterialDynamicColors::instance();
    const ToneMemo memo(scheme);
    ColorRoles roles;
#define OSTRUNE_RESOLVE(name) roles.name = rules.name.getArgb(scheme);
    OSTRUNE_COLOR_ROLES(OSTRUNE_RESOLVE)
#undef OSTRUNE_RESOLVE
    return roles;
}

#undef OSTRUNE_COLOR_ROLES

namespace {

struct CacheEntry {
    QRgb rgb = 0;
    Brightness brightness = Brightness::light;
    DynamicSchemeVariant variant = DynamicSchemeVariant::tonalSpot;
    ColorRoles roles;
};

// Enough for the theme page's tiles in both brightnesses; the oldest entry goes first.
constexpr int cacheSize = 32;

struct SchemeCache {
    QMutex mutex;
    std::array<CacheEntry, cacheSize> entries;
    int used = 0;
    int next = 0;
};

SchemeCache& schemeCache() {
    static SchemeCache cache;
    return cache;
}

}  // namespace

ColorRoles schemeFromSeed(QRgb seed, Brightness brightness, DynamicSchemeVariant variant) {
    const QRgb rgb = seed | 0xFF000000u;
    SchemeCache& cache = schemeCache();
    {
        QMutexLocker lock(&cache.mutex);
        for (int i = 0; i < cache.used; ++i) {
            const CacheEntry& entry = cache.entries[i];
            if (entry.rgb == rgb && entry.brightness == brightness && entry.variant == variant)
                return entry.roles;
        }
    }
    // Computed unlocked: two threads may both compute the same scheme, which costs only time.
    const ColorRoles roles = ColorRoles::fromScheme(
        DynamicScheme::create(variant, Hct::fromArgb(rgb), brightness == Brightness::dark));
    QMutexLocker lock(&cache.mutex);
    cache.entries[cache.next] = {rgb, brightness, variant, roles};
    cache.next = (cache.next + 1) % cacheSize;
    if (cache.used < cacheSize)
        ++cache.used;
    return roles;
}

void clearSchemeCache() {
    SchemeCache& cache = schemeCache();
    QMutexLocker lock(&cache.mutex);
    cache.used = 0;
    cache.next = 0;
}

}  // namespace ostrune
