/*
 * Builds a scheme's palettes from a seed colour, each variant having its own hue turns and
 * chromas. create picks the variant's function, which describes five palettes through byHue, and
 * make joins them with the source, the settings and a fixed error palette. Fidelity and content
 * take a longer path: tertiaryFromRing finds their tertiary by colour temperature, then
 * createWithTertiary adds the rest. Brightness and contrast are only stored here and do not change
 * any palette.
 */
#include "theme/color/dynamic_scheme.h"

#include <algorithm>
#include <array>

#include "theme/color/color_math.h"
#include "theme/color/dislike.h"
#include "theme/color/temperature_cache.h"

namespace ostrune {

using namespace color;

namespace {

using Palette = TonalPalette;

// Filled by position with five values of one type, so the compiler cannot notice two that are
// swapped.
struct Palettes {
    Palette primary;
    Palette secondary;
    Palette tertiary;
    Palette neutral;
    Palette neutralVariant;
};

DynamicScheme make(DynamicSchemeVariant variant, const Hct& source, bool isDark,
                   double contrastLevel, const Palettes& palettes) {
    // The values follow the declaration order of DynamicScheme's fields and must move with it. The
    // error palette ignores the seed, so even a monochrome scheme has a coloured one.
    return DynamicScheme{source,
                         variant,
                         isDark,
                         contrastLevel,
                         palettes.primary,
                         palettes.secondary,
                         palettes.tertiary,
                         palettes.neutral,
                         palettes.neutralVariant,
                         Palette::fromHueAndChroma(25.0, 84.0)};
}

// The seed's hue turned by the amount of the band [hues[i], hues[i + 1]) it falls in.
template <std::size_t N>
double rotatedHue(const Hct& source, const std::array<double, N>& hues,
                  const std::array<double, N>& rotations) {
    const double hue = source.hue();
    // The last rotation is never read; it only makes the arrays equally long. The bounds must
    // ascend, and a hue outside them comes back unturned.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (hues[i] <= hue && hue < hues[i + 1])
            return sanitizeDegrees(hue + rotations[i]);
    }
    return hue;
}

Palette byHue(double hue, double chroma) {
    return Palette::fromHueAndChroma(hue, chroma);
}

}  // namespace

// A new variant built through createWithTertiary must be listed here, or the assertion there fails
// in debug builds.
bool DynamicScheme::usesHueRing(DynamicSchemeVariant variant) {
    return variant == DynamicSchemeVariant::fidelity || variant == DynamicSchemeVariant::content;
}

DynamicScheme DynamicScheme::create(DynamicSchemeVariant variant, const Hct& source, bool isDark,
                                    double contrastLevel) {
    switch (variant) {
        case DynamicSchemeVariant::tonalSpot:
            return tonalSpot(source, isDark, contrastLevel);
        case DynamicSchemeVariant::fidelity:
            return fidelity(source, isDark, contrastLevel);
        case DynamicSchemeVariant::monochrome:
            return monochrome(source, isDark, contrastLevel);
        case DynamicSchemeVariant::neutral:
            return neutral(source, isDark, contrastLevel);
        case DynamicSchemeVariant::vibrant:
            return vibrant(source, isDark, contrastLevel);
        case DynamicSchemeVariant::expressive:
            return expressive(source, isDark, contrastLevel);
        case DynamicSchemeVariant::content:
            return content(source, isDark, contrastLevel);
        case DynamicSchemeVariant::rainbow:
            return rainbow(source, isDark, contrastLevel);
        case DynamicSchemeVariant::fruitSalad:
            return fruitSalad(source, isDark, contrastLevel);
    }
    // Reached only by a value that is none of the enumerators, such as a number cast to the type;
    // it gets the default variant.
    return tonalSpot(source, isDark, contrastLevel);
}

// Only the seed's hue counts here: a dull and a vivid seed of one hue give the same palettes. Hues
// wrap, so a seed at 330 puts the tertiary at 30.
DynamicScheme DynamicScheme::tonalSpot(const Hct& source, bool isDark, double contrastLevel) {
    const double hue = source.hue();
    return make(DynamicSchemeVariant::tonalSpot, source, isDark, contrastLevel,
                {byHue(hue, 36.0), byHue(hue, 16.0), byHue(sanitizeDegrees(hue + 60.0), 24.0),
                 byHue(hue, 6.0), byHue(hue, 8.0)});
}

DynamicScheme DynamicScheme::fidelity(const Hct& source, bool isDark, double contrastLevel) {
    return createWithTertiary(DynamicSchemeVariant::fidelity, source, isDark, contrastLevel,
                              tertiaryFromRing(DynamicSchemeVariant::fidelity, source));
}

// Takes neither brightness nor contrast, so one result can serve the light and the dark scheme of
// a seed. Every variant but fidelity gets the analogous colour. The disliked check comes before
// the palette is built, so the palette starts from the corrected colour.
TonalPalette DynamicScheme::tertiaryFromRing(DynamicSchemeVariant variant, const Hct& source,
                                             const HueRing* ring) {
    const TemperatureCache temperatures(source, ring);
    const Hct tertiary =
        fixIfDisliked(variant == DynamicSchemeVariant::fidelity ? temperatures.complement()
                                                                : temperatures.analogous(3, 6)[2]);
    return Palette::fromArgb(tertiary.toArgb());
}

DynamicScheme DynamicScheme::createWithTertiary(DynamicSchemeVariant variant, const Hct& source,
                                                bool isDark, double contrastLevel,
                                                const TonalPalette& tertiary) {
    // Fidelity and content differ only in how the tertiary comes from the ring.
    Q_ASSERT(usesHueRing(variant));
    const double hue = source.hue();
    const double chroma = source.chroma();
    // The secondary loses 32 chroma or half, whichever leaves more; the two meet at 64. A chroma
    // of 80 gives 48, with 10 and 14 for the neutrals; 40 gives 20, with 5 and 9.
    return make(variant, source, isDark, contrastLevel,
                {byHue(hue, chroma), byHue(hue, std::max(chroma - 32.0, chroma * 0.5)), tertiary,
                 byHue(hue, chroma / 8.0), byHue(hue, chroma / 8.0 + 4.0)});
}

DynamicScheme DynamicScheme::monochrome(const Hct& source, bool isDark, double contrastLevel) {
    const double hue = source.hue();
    return make(
        DynamicSchemeVariant::monochrome, source, isDark, contrastLevel,
        {byHue(hue, 0.0), byHue(hue, 0.0), byHue(hue, 0.0), byHue(hue, 0.0), byHue(hue, 0.0)});
}

// All five palettes share the seed's hue and differ only in chroma, with the tertiary the
// strongest at 16.
DynamicScheme DynamicScheme::neutral(const Hct& source, bool isDark, double contrastLevel) {
    const double hue = source.hue();
    return make(
        DynamicSchemeVariant::neutral, source, isDark, contrastLevel,
        {byHue(hue, 12.0), byHue(hue, 8.0), byHue(hue, 16.0), byHue(hue, 2.0), byHue(hue, 2.0)});
}

DynamicScheme DynamicScheme::vibrant(const Hct& source, bool isDark, double contrastLevel) {
    static constexpr std::array<double, 9> hues = {0, 41, 61, 101, 131, 181, 251, 301, 360};
    static constexpr std::array<double, 9> secondaryRotations = {18, 15, 10, 12, 15,
                                                                 18, 15, 12, 12};
    static constexpr std::array<double, 9> tertiaryRotations = {35, 30, 20, 25, 30, 35, 30, 25, 25};
    const double hue = source.hue();
    // A seed hue of 200 falls in the band from 181 to 251, so the secondary turns by 18 to 218 and
    // the tertiary by 35 to 235.
    return make(DynamicSchemeVariant::vibrant, source, isDark, contrastLevel,
                {byHue(hue, 200.0), byHue(rotatedHue(source, hues, secondaryRotations), 24.0),
                 byHue(rotatedHue(source, hues, tertiaryRotations), 32.0), byHue(hue, 10.0),
                 byHue(hue, 12.0)});
}

DynamicScheme DynamicScheme::expressive(const Hct& source, bool isDark, double contrastLevel) {
    static constexpr std::array<double, 9> hues = {0, 21, 51, 121, 151, 191, 271, 321, 360};
    static constexpr std::array<double, 9> secondaryRotations = {45, 95, 45, 20, 45,
                                                                 90, 45, 45, 45};
    static constexpr std::array<double, 9> tertiaryRotations = {120, 120, 20,  45, 20,
                                                                15,  20,  120, 120};
    const double hue = source.hue();
    // A seed hue of 130 puts the primary at 370, wrapped to 10, and both neutrals at 145. Its
    // band, 121 to 151, turns the secondary by 20 to 150 and the tertiary by 45 to 175.
    return make(
        DynamicSchemeVariant::expressive, source, isDark, contrastLevel,
        {byHue(sanitizeDegrees(hue + 240.0), 40.0),
         byHue(rotatedHue(source, hues, secondaryRotations), 24.0),
         byHue(rotatedHue(source, hues, tertiaryRotations), 32.0),
         byHue(sanitizeDegrees(hue + 15.0), 8.0), byHue(sanitizeDegrees(hue + 15.0), 12.0)});
}

// Passes no ring; a caller that already has one calls tertiaryFromRing and createWithTertiary
// itself.
DynamicScheme DynamicScheme::content(const Hct& source, bool isDark, double contrastLevel) {
    return createWithTertiary(DynamicSchemeVariant::content, source, isDark, contrastLevel,
                              tertiaryFromRing(DynamicSchemeVariant::content, source));
}

// Shares its secondary and tertiary with tonalSpot; only the stronger primary and the neutrals
// without chroma set it apart.
DynamicScheme DynamicScheme::rainbow(const Hct& source, bool isDark, double contrastLevel) {
    const double hue = source.hue();
    return make(DynamicSchemeVariant::rainbow, source, isDark, contrastLevel,
                {byHue(hue, 48.0), byHue(hue, 16.0), byHue(sanitizeDegrees(hue + 60.0), 24.0),
                 byHue(hue, 0.0), byHue(hue, 0.0)});
}

// The neutrals keep the seed's hue rather than the primary's. A seed at 20 gives -30, wrapped to
// 330, for primary and secondary.
DynamicScheme DynamicScheme::fruitSalad(const Hct& source, bool isDark, double contrastLevel) {
    const double hue = source.hue();
    return make(DynamicSchemeVariant::fruitSalad, source, isDark, contrastLevel,
                {byHue(sanitizeDegrees(hue - 50.0), 48.0), byHue(sanitizeDegrees(hue - 50.0), 36.0),
                 byHue(hue, 36.0), byHue(hue, 10.0), byHue(hue, 16.0)});
}

}  // namespace ostrune
