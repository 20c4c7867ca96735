/*
 * Describes the scheme roles as rules: which palette a role draws from, its starting tone and,
 * where it needs them, the backgrounds, contrast ratios and partner role it must respect. The
 * constructor computes no colours; it stores small functions that run later with a DynamicScheme
 * and read its mode, variant, contrast level, palettes and source colour. The helpers at the top
 * build the common rules, and roles that treat the monochrome or fidelity variants differently
 * carry their own lambda. Roles refer to each other by address within the one object that
 * instance() returns, so they may be assigned in an order that names a role before it is filled
 * in.
 */
#include "theme/color/material_dynamic_colors.h"

#include <algorithm>
#include <cmath>

#include "theme/color/dislike.h"
#include "theme/color/dynamic_scheme.h"
#include "theme/color/tonal_palette.h"

namespace ostrune {

namespace {

using Scheme = DynamicScheme;
using ToneRule = DynamicColor::ToneRule;
using ColorRule = DynamicColor::ColorRule;

bool isMonochrome(const Scheme& s) {
    return s.variant == DynamicSchemeVariant::monochrome;
}

// The variants that keep the seed's own chroma place its tone in the containers.
bool isFidelity(const Scheme& s) {
    return s.variant == DynamicSchemeVariant::fidelity ||
           s.variant == DynamicSchemeVariant::content;
}

double byMode(const Scheme& s, double lightTone, double darkTone) {
    return s.isDark ? darkTone : lightTone;
}

ToneRule at(double tone) {
    return [tone](const Scheme&) { return tone; };
}

// The mode is looked up each time the rule runs, not when it is built, so one stored rule serves
// light and dark schemes alike.
ToneRule modes(double lightTone, double darkTone) {
    return [=](const Scheme& s) { return byMode(s, lightTone, darkTone); };
}

// A tone that follows the contrast level, given for levels -1, 0, 0.5 and 1.
ToneRule byLevel(ContrastCurve curve) {
    return [curve](const Scheme& s) { return curve.get(s.contrastLevel); };
}

// Chosen over the overload above when the arguments are rules rather than numbers, which lets one
// mode follow the contrast level while the other stays put.
ToneRule modes(ToneRule lightRule, ToneRule darkRule) {
    return [=](const Scheme& s) { return s.isDark ? darkRule(s) : lightRule(s); };
}

// The monochrome variant's own tone, else the usual one.
ToneRule mono(double tone, double monoTone) {
    return [=](const Scheme& s) { return isMonochrome(s) ? monoTone : tone; };
}

// Keeps the address, not the role: the role may still be empty when this is called, but it has to
// stay at that address for as long as the rule is used.
ColorRule on(const DynamicColor* color) {
    return [color](const Scheme&) { return color; };
}

// The tone near `tone` at which the palette's hue comes closest to `chroma`, stepping one tone
// at a time while chroma still rises.
double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone) {
    double answer = tone;
    Hct closest = Hct::from(hue, chroma, tone);
    // If the hue already holds the chroma at the starting tone, that tone is returned unchanged.
    // Otherwise each turn tries the next tone: from 90 with byDecreasingTone that is 89, 88 and so
    // on.
    if (closest.chroma() < chroma) {
        double chromaPeak = closest.chroma();
        while (closest.chroma() < chroma) {
            answer += byDecreasingTone ? -1.0 : 1.0;
            const Hct candidate = Hct::from(hue, chroma, answer);
            // A tone with less chroma than the highest seen so far lies past the peak, where
            // further steps would only lose more. This ends the walk for a chroma that the hue
            // reaches at no tone.
            if (chromaPeak > candidate.chroma())
                break;
            // Near enough counts as reached: with 48 wanted, a candidate of 47.7 ends the search
            // at its tone.
            if (std::abs(candidate.chroma() - chroma) < 0.4)
                break;
            // The closest candidate only steers the loop's condition; what is returned is the tone
            // tried last.
            if (std::abs(candidate.chroma() - chroma) < std::abs(closest.chroma() - chroma))
                closest = candidate;
            chromaPeak = std::max(chromaPeak, candidate.chroma());
        }
    }
    return answer;
}

// These functions hand out references into the scheme instead of copies. A palette remembers the
// tones it has worked out, and a copy would take that memory away with it, so the reference must
// not outlive the scheme.
const TonalPalette& primaryOf(const Scheme& s) {
    return s.primaryPalette;
}
const TonalPalette& secondaryOf(const Scheme& s) {
    return s.secondaryPalette;
}
const TonalPalette& tertiaryOf(const Scheme& s) {
    return s.tertiaryPalette;
}
const TonalPalette& neutralOf(const Scheme& s) {
    return s.neutralPalette;
}
const TonalPalette& neutralVariantOf(const Scheme& s) {
    return s.neutralVariantPalette;
}
const TonalPalette& errorOf(const Scheme& s) {
    return s.errorPalette;
}

// Contrast ratios to reach, in the same order of levels as byLevel(). Main text asks for 7 at
// level 0 and for 21 at level 1, which is the ratio of black on white and the highest there is.
constexpr ContrastCurve textCurve{4.5, 7.0, 11.0, 21.0};
constexpr ContrastCurve variantTextCurve{3.0, 4.5, 7.0, 11.0};
// Level 0.5 already asks for the full 7, so raising the contrast further demands nothing more of
// an accent.
constexpr ContrastCurve accentCurve{3.0, 4.5, 7.0, 7.0};
// Two equal tones have a ratio of 1, so up to level 0 a container may blend into the surface
// behind it. Only raised contrast forces it to stand out, by 3 at level 0.5 and 4.5 at level 1.
constexpr ContrastCurve containerCurve{1.0, 1.0, 3.0, 4.5};

}  // namespace

const MaterialDynamicColors& MaterialDynamicColors::instance() {
    // Built on the first call, and the language makes that safe when several threads call at once.
    // The object then stays where it is, which keeps the addresses held by the rules valid.
    static const MaterialDynamicColors colors;
    return colors;
}

MaterialDynamicColors::MaterialDynamicColors() {
    // Text on surfaces contrasts with the surface furthest from it: the dimmest in light
    // schemes, the brightest in dark ones.
    const ColorRule highestSurface = [this](const Scheme& s) {
        return s.isDark ? &surfaceBright : &surfaceDim;
    };

    // Surfaces.
    background = {.palette = neutralOf, .tone = modes(98, 6), .isBackground = true};
    // Measured against background alone, and with lower ratios than onSurface, although both start
    // from the same tones.
    onBackground = {.palette = neutralOf,
                    .tone = modes(10, 90),
                    .background = on(&background),
                    .contrastCurve = ContrastCurve{3.0, 3.0, 4.5, 7.0}};
    surface = {.palette = neutralOf, .tone = modes(98, 6), .isBackground = true};
    // In light schemes the surfaces drift away from white as contrast rises, here from 87 to 75,
    // so that the steps between them grow; the lightest stay at their tone. In dark schemes this
    // one is the fixed end at 6 and the brighter surfaces move instead.
    surfaceDim = {.palette = neutralOf,
                  .tone = modes(byLevel({87, 87, 80, 75}), at(6)),
                  .isBackground = true};
    surfaceBright = {.palette = neutralOf,
                     .tone = modes(at(98), byLevel({24, 24, 29, 34})),
                     .isBackground = true};
    // In dark schemes this goes against the other containers: it sinks from 4 to 0 with rising
    // contrast while they get lighter, which widens the range at both ends.
    surfaceContainerLowest = {
        .palette = neutralOf, .tone = modes(at(100), byLevel({4, 4, 2, 0})), .isBackground = true};
    surfaceContainerLow = {.palette = neutralOf,
                           .tone = modes(byLevel({96, 96, 96, 95}), byLevel({10, 10, 11, 12})),
                           .isBackground = true};
    surfaceContainer = {.palette = neutralOf,
                        .tone = modes(byLevel({94, 94, 92, 90}), byLevel({12, 12, 16, 20})),
                        .isBackground = true};
    surfaceContainerHigh = {.palette = neutralOf,
                            .tone = modes(byLevel({92, 92, 88, 85}), byLevel({17, 17, 21, 25})),
                            .isBackground = true};
    surfaceContainerHighest = {.palette = neutralOf,
                               .tone = modes(byLevel({90, 90, 84, 80}), byLevel({22, 22, 26, 30})),
                               .isBackground = true};
    onSurface = {.palette = neutralOf,
                 .tone = modes(10, 90),
                 .background = highestSurface,
                 .contrastCurve = textCurve};
    surfaceVariant = {.palette = neutralVariantOf, .tone = modes(90, 30), .isBackground = true};
    onSurfaceVariant = {.palette = neutralVariantOf,
                        .tone = modes(30, 80),
                        .background = highestSurface,
                        .contrastCurve = variantTextCurve};
    // The modes are swapped here, dark in a light scheme and light in a dark one. What is drawn on
    // it, onInverseSurface and inversePrimary, must therefore be measured against this role and
    // not against highestSurface.
    inverseSurface = {.palette = neutralOf, .tone = modes(20, 90), .isBackground = true};
    onInverseSurface = {.palette = neutralOf,
                        .tone = modes(95, 20),
                        .background = on(&inverseSurface),
                        .contrastCurve = textCurve};
    outline = {.palette = neutralVariantOf,
               .tone = modes(50, 60),
               .background = highestSurface,
               .contrastCurve = ContrastCurve{1.5, 3.0, 4.5, 7.0}};
    outlineVariant = {.palette = neutralVariantOf,
                      .tone = modes(80, 30),
                      .background = highestSurface,
                      .contrastCurve = containerCurve};
    // Black in both modes, with no background or curve, as there is nothing that these two have to
    // be read against.
    shadow = {.palette = neutralOf, .tone = at(0)};
    scrim = {.palette = neutralOf, .tone = at(0)};
    // Starts from the usual tones of primary, 40 and 80, but has neither a contrast curve nor a
    // partner.
    surfaceTint = {.palette = primaryOf, .tone = modes(40, 80), .isBackground = true};

    // Accents and their containers, kept 10 tones apart.
    const auto accentPair = [](DynamicColor* container, DynamicColor* accent) {
        return ToneDeltaPair{container, accent, 10, TonePolarity::nearer, false};
    };

    // Monochrome has no hue to set an accent apart, so primary takes the extremes instead, black
    // in light schemes and white in dark ones.
    primary = {
        .palette = primaryOf,
        .tone =
            [](const Scheme& s) { return isMonochrome(s) ? byMode(s, 0, 100) : byMode(s, 40, 80); },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = accentCurve,
        .toneDeltaPair = accentPair(&primaryContainer, &primary)};
    onPrimary = {.palette = primaryOf,
                 .tone =
                     [](const Scheme& s) {
                         return isMonochrome(s) ? byMode(s, 90, 10) : byMode(s, 100, 20);
                     },
                 .background = on(&primary),
                 .contrastCurve = textCurve};
    primaryContainer = {.palette = primaryOf,
                        .tone =
                            [](const Scheme& s) {
                                // The seed's tone is used in both modes, so a seed of tone 55
                                // starts at 55 whether the scheme is light or dark. The contrast
                                // curve and the pair with primary still apply to it.
                                if (isFidelity(s))
                                    return s.sourceColorHct.tone();
                                return isMonochrome(s) ? byMode(s, 25, 85) : byMode(s, 90, 30);
                            },
                        .isBackground = true,
                        .background = highestSurface,
                        .contrastCurve = containerCurve,
                        .toneDeltaPair = accentPair(&primaryContainer, &primary)};
    onPrimaryContainer = {.palette = primaryOf,
                          .tone =
                              [this](const Scheme& s) {
                                  // A seed can have any tone, so no constant would be readable on
                                  // it. The text's tone is derived from the container's own
                                  // starting tone for a ratio of 4.5, and must follow if the rule
                                  // above changes.
                                  if (isFidelity(s))
                                      return DynamicColor::foregroundTone(
                                          primaryContainer.initialTone(s), 4.5);
                                  return isMonochrome(s) ? byMode(s, 100, 0) : byMode(s, 30, 90);
                              },
                          .background = on(&primaryContainer),
                          .contrastCurve = variantTextCurve};
    inversePrimary = {.palette = primaryOf,
                      .tone = modes(80, 40),
                      .background = on(&inverseSurface),
                      .contrastCurve = accentCurve};

    secondary = {.palette = secondaryOf,
                 .tone = modes(40, 80),
                 .isBackground = true,
                 .background = highestSurface,
                 .contrastCurve = accentCurve,
                 .toneDeltaPair = accentPair(&secondaryContainer, &secondary)};
    onSecondary = {.palette = secondaryOf,
                   .tone =
                       [](const Scheme& s) {
                           return isMonochrome(s) ? byMode(s, 100, 10) : byMode(s, 100, 20);
                       },
                   .background = on(&secondary),
                   .contrastCurve = textCurve};
    secondaryContainer = {.palette = secondaryOf,
                          .tone =
                              [](const Scheme& s) {
                                  if (isMonochrome(s))
                                      return byMode(s, 85, 30);
                                  // The search starts from the usual tone. A light scheme tries
                                  // 89, 88 and so on down from 90, a dark one 31, 32 and so on up
                                  // from 30, until the palette's chroma is met or starts to fall.
                                  const double initialTone = byMode(s, 90, 30);
                                  if (!isFidelity(s))
                                      return initialTone;
                                  // Keep the seed's colourfulness: light schemes look darker for
                                  // it, dark lighter.
                                  return findDesiredChromaByTone(s.secondaryPalette.hue(),
                                                                 s.secondaryPalette.chroma(),
                                                                 initialTone, !s.isDark);
                              },
                          .isBackground = true,
                          .background = highestSurface,
                          .contrastCurve = containerCurve,
                          .toneDeltaPair = accentPair(&secondaryContainer, &secondary)};
    onSecondaryContainer = {.palette = secondaryOf,
                            .tone =
                                [this](const Scheme& s) {
                                    if (isMonochrome(s))
                                        return byMode(s, 10, 90);
                                    if (!isFidelity(s))
                                        return byMode(s, 30, 90);
                                    return DynamicColor::foregroundTone(
                                        secondaryContainer.initialTone(s), 4.5);
                                },
                            .background = on(&secondaryContainer),
                            .contrastCurve = variantTextCurve};

    tertiary = {
        .palette = tertiaryOf,
        .tone =
            [](const Scheme& s) { return isMonochrome(s) ? byMode(s, 25, 90) : byMode(s, 40, 80); },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = accentCurve,
        .toneDeltaPair = accentPair(&tertiaryContainer, &tertiary)};
    onTertiary = {.palette = tertiaryOf,
                  .tone =
                      [](const Scheme& s) {
                          return isMonochrome(s) ? byMode(s, 90, 10) : byMode(s, 100, 20);
                      },
                  .background = on(&tertiary),
                  .contrastCurve = textCurve};
    tertiaryContainer = {
        .palette = tertiaryOf,
        .tone =
            [](const Scheme& s) {
                if (isMonochrome(s))
                    return byMode(s, 49, 60);
                if (!isFidelity(s))
                    return byMode(s, 90, 30);
                // Only the tone of the corrected colour is kept, since hue and chroma come from
                // the tertiary palette whatever fixIfDisliked returns. The check is made on the
                // palette's colour at the seed's tone, which is the colour the container would
                // otherwise start from.
                return fixIfDisliked(s.tertiaryPalette.getHct(s.sourceColorHct.tone())).tone();
            },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = containerCurve,
        .toneDeltaPair = accentPair(&tertiaryContainer, &tertiary)};
    onTertiaryContainer = {.palette = tertiaryOf,
                           .tone =
                               [this](const Scheme& s) {
                                   if (isMonochrome(s))
                                       return byMode(s, 100, 0);
                                   if (!isFidelity(s))
                                       return byMode(s, 30, 90);
                                   return DynamicColor::foregroundTone(
                                       tertiaryContainer.initialTone(s), 4.5);
                               },
                           .background = on(&tertiaryContainer),
                           .contrastCurve = variantTextCurve};

    error = {.palette = errorOf,
             .tone = modes(40, 80),
             .isBackground = true,
             .background = highestSurface,
             .contrastCurve = accentCurve,
             .toneDeltaPair = accentPair(&errorContainer, &error)};
    onError = {.palette = errorOf,
               .tone = modes(100, 20),
               .background = on(&error),
               .contrastCurve = textCurve};
    errorContainer = {.palette = errorOf,
                      .tone = modes(90, 30),
                      .isBackground = true,
                      .background = highestSurface,
                      .contrastCurve = containerCurve,
                      .toneDeltaPair = accentPair(&errorContainer, &error)};
    // The error accents have no monochrome tones of their own; only this text does, going from 30
    // to a darker 10 in light schemes.
    onErrorContainer = {
        .palette = errorOf,
        .tone =
            [](const Scheme& s) { return isMonochrome(s) ? byMode(s, 10, 90) : byMode(s, 30, 90); },
        .background = on(&errorContainer),
        .contrastCurve = variantTextCurve};

    // Fixed roles: the same tones in light and dark schemes; the pair keeps the fixed colour
    // lighter than its dim form, and text on them contrasts with both.
    struct FixedTones {
        // Filled by position in the calls below, so the order of these fields matters: {90, 80,
        // 10, 30} means fixed 90, fixedDim 80, onFixed 10 and onFixedVariant 30.
        double fixed, fixedDim, onFixed, onFixedVariant;
    };
    // Capturing by reference is fine because this runs only inside the constructor. The rules it
    // stores hold copies of the tones and addresses of members, nothing that ends with the
    // constructor.
    const auto fixedRoles = [&](DynamicColor::PaletteRule palette, DynamicColor& fixed,
                                DynamicColor& fixedDim, DynamicColor& onFixed,
                                DynamicColor& onFixedVariant, FixedTones tones,
                                FixedTones monoTones) {
        const ToneDeltaPair pair{&fixed, &fixedDim, 10, TonePolarity::lighter, true};
        // mono() looks at the variant and never at the mode, which is what makes the starting tone
        // the same in light and dark schemes.
        fixed = {.palette = palette,
                 .tone = mono(tones.fixed, monoTones.fixed),
                 .isBackground = true,
                 .background = highestSurface,
                 .contrastCurve = containerCurve,
                 .toneDeltaPair = pair};
        fixedDim = {.palette = palette,
                    .tone = mono(tones.fixedDim, monoTones.fixedDim),
                    .isBackground = true,
                    .background = highestSurface,
                    .contrastCurve = containerCurve,
                    .toneDeltaPair = pair};
        // The same text may lie on either form of the colour, so both are named as backgrounds.
        onFixed = {.palette = palette,
                   .tone = mono(tones.onFixed, monoTones.onFixed),
                   .background = on(&fixedDim),
                   .secondBackground = on(&fixed),
                   .contrastCurve = textCurve};
        onFixedVariant = {.palette = palette,
                          .tone = mono(tones.onFixedVariant, monoTones.onFixedVariant),
                          .background = on(&fixedDim),
                          .secondBackground = on(&fixed),
                          .contrastCurve = variantTextCurve};
    };
    // The second set is for monochrome, where primary and tertiary turn dark with light text while
    // secondary stays light. In each set fixed lies 10 above fixedDim, the distance the pair asks
    // for; keep that when changing a tone.
    fixedRoles(primaryOf, primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant,
               {90, 80, 10, 30}, {40, 30, 100, 90});
    fixedRoles(secondaryOf, secondaryFixed, secondaryFixedDim, onSecondaryFixed,
               onSecondaryFixedVariant, {90, 80, 10, 30}, {80, 70, 10, 25});
    fixedRoles(tertiaryOf, tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant,
               {90, 80, 10, 30}, {40, 30, 100, 90});
}

}  // namespace ostrune
