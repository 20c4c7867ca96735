#pragma once

// A scheme's palettes: the seed colour read through one variant's rules, for one brightness.
// The colours of the roles are resolved from it by DynamicColor.

#include "models/theme_props.h"
#include "theme/color/hct.h"
#include "theme/color/tonal_palette.h"

namespace ostrune {

struct HueRing;

struct DynamicScheme {
    Hct sourceColorHct;
    DynamicSchemeVariant variant = DynamicSchemeVariant::tonalSpot;
    bool isDark = false;
    // -1 (least) to 1 (most); 0 is the standard design.
    double contrastLevel = 0.0;
    TonalPalette primaryPalette;
    TonalPalette secondaryPalette;
    TonalPalette tertiaryPalette;
    TonalPalette neutralPalette;
    TonalPalette neutralVariantPalette;
    TonalPalette errorPalette;

    static DynamicScheme create(DynamicSchemeVariant variant, const Hct& source, bool isDark,
                                double contrastLevel = 0.0);
    // Whether the variant measures the temperature of the source's whole ring of hues.
    static bool usesHueRing(DynamicSchemeVariant variant);
    // The tertiary palette of such a variant, from the ring when given.
    static TonalPalette tertiaryFromRing(DynamicSchemeVariant variant, const Hct& source,
                                         const HueRing* ring = nullptr);
    // As create() for such a variant, with the tertiary palette given: only the tertiary roles
    // read it.
    static DynamicScheme createWithTertiary(DynamicSchemeVariant variant, const Hct& source,
                                            bool isDark, double contrastLevel,
                                            const TonalPalette& tertiary);

    // Calm: a muted primary of the seed's hue, a tertiary 60 degrees on.
    static DynamicScheme tonalSpot(const Hct& source, bool isDark, double contrastLevel = 0.0);
    // The seed's own chroma in primary; tertiary its temperature complement.
    static DynamicScheme fidelity(const Hct& source, bool isDark, double contrastLevel = 0.0);
    // Greys only.
    static DynamicScheme monochrome(const Hct& source, bool isDark, double contrastLevel = 0.0);
    // Near-greys tinted with the seed's hue.
    static DynamicScheme neutral(const Hct& source, bool isDark, double contrastLevel = 0.0);
    // Primary at the most chroma the seed's hue has; the others turned by hue band.
    static DynamicScheme vibrant(const Hct& source, bool isDark, double contrastLevel = 0.0);
    // Primary turned 240 degrees away from the seed.
    static DynamicScheme expressive(const Hct& source, bool isDark, double contrastLevel = 0.0);
    // The seed's own chroma in primary; tertiary an analogous colour by temperature.
    static DynamicScheme content(const Hct& source, bool isDark, double contrastLevel = 0.0);
    // Colourful accents on grey surfaces.
    static DynamicScheme rainbow(const Hct& source, bool isDark, double contrastLevel = 0.0);
    // Primary and secondary turned 50 degrees back, tertiary the seed's hue.
    static DynamicScheme fruitSalad(const Hct& source, bool isDark, double contrastLevel = 0.0);
};

}  // namespace ostrune
