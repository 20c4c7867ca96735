/*
 * Resolves a role's rules against a scheme into a tone, and with its palette into a colour.
 * getArgb asks getTone, which looks in the thread's active ToneMemo and otherwise runs
 * resolveTone; that starts from the rule's own tone and moves it until the contrast with the
 * background is met, or hands paired roles to pairTone. Backgrounds are resolved through getTone
 * too, so the work recurses down the chain of backgrounds, which must therefore not loop.
 */
#include "theme/color/dynamic_color.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "theme/color/color_math.h"
#include "theme/color/contrast.h"
#include "theme/color/dynamic_scheme.h"
#include "theme/color/tonal_palette.h"

namespace ostrune {

using namespace color;

double ContrastCurve::get(double level) const {
    if (level <= -1.0)
        return low;
    if (level < 0.0)
        return lerp(low, normal, (level - -1.0) / 1.0);
    // Each stretch is scaled to run from 0 to 1: level 0.25 gives 0.5, so a normal of 4.5 and a
    // medium of 7 yield 5.75.
    if (level < 0.5)
        return lerp(normal, medium, (level - 0.0) / 0.5);
    if (level < 1.0)
        return lerp(medium, high, (level - 0.5) / 0.5);
    return high;
}

bool DynamicColor::tonePrefersLightForeground(double tone) {
    return roundHalfUp(tone) < 60.0;
}

bool DynamicColor::toneAllowsLightForeground(double tone) {
    return roundHalfUp(tone) <= 49.0;
}

double DynamicColor::enableLightForeground(double tone) {
    if (tonePrefersLightForeground(tone) && !toneAllowsLightForeground(tone))
        return 49.0;
    return tone;
}

// The Unsafe solvers may fall short, so both candidates are measured again before choosing. On
// tone 50 at ratio 4.5, white reaches only about 4.48 while a tone near 1.4 reaches about 4.54, so
// the dark one wins although light is preferred.
double DynamicColor::foregroundTone(double bgTone, double ratio) {
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // Light text on a mid tone even when both sides fall a little short: it reads better.
        const bool negligibleDifference = std::abs(lighterRatio - darkerRatio) < 0.1 &&
                                          lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference
                   ? lighterTone
                   : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

namespace {

thread_local ToneMemo* activeToneMemo = nullptr;

}  // namespace

// Memos form a stack through _outer, so they must end in reverse order on the thread that made
// them. Schemes are told apart by address alone: a different scheme placed at the same address
// would be given the old tones.
ToneMemo::ToneMemo(const DynamicScheme& scheme) : _scheme(&scheme), _outer(activeToneMemo) {
    activeToneMemo = this;
}

ToneMemo::~ToneMemo() {
    activeToneMemo = _outer;
}

std::optional<double> ToneMemo::find(const DynamicScheme& scheme, const void* rule) {
    const ToneMemo* memo = activeToneMemo;
    if (memo == nullptr || memo->_scheme != &scheme)
        return std::nullopt;
    for (int i = 0; i < memo->_used; ++i) {
        if (memo->_entries[i].rule == rule)
            return memo->_entries[i].tone;
    }
    return std::nullopt;
}

void ToneMemo::keep(const DynamicScheme& scheme, const void* rule, double tone) {
    ToneMemo* memo = activeToneMemo;
    // A full table only costs speed: the tone is not stored and is computed again when next asked.
    if (memo == nullptr || memo->_scheme != &scheme || memo->_used == int(memo->_entries.size()))
        return;
    memo->_entries[memo->_used++] = {rule, tone};
}

// The two keys differ only because tone is not the first member; as the first, it could share the
// object's address and mix up initial and resolved tones.
double DynamicColor::initialTone(const DynamicScheme& scheme) const {
    // Keyed by the rule object, apart from the resolved tone keyed by the role.
    if (const std::optional<double> known = ToneMemo::find(scheme, &tone))
        return *known;
    const double answer = tone(scheme);
    ToneMemo::keep(scheme, &tone, answer);
    return answer;
}

QRgb DynamicColor::getArgb(const DynamicScheme& scheme) const {
    return palette(scheme).tone(getTone(scheme));
}

// Works out both tones of the pair whichever role asks, so the two answers agree. It needs this
// role's background to exist and a contrast curve on both roles.
double DynamicColor::pairTone(const DynamicScheme& scheme) const {
    const ToneDeltaPair& pair = *toneDeltaPair;
    const double bgTone = background(scheme)->getTone(scheme);
    // The background is taken to be light in a light scheme, so there the lighter role is the
    // nearer one, and in a dark scheme the darker.
    const bool aIsNearer = pair.polarity == TonePolarity::nearer ||
                           (pair.polarity == TonePolarity::lighter && !scheme.isDark) ||
                           (pair.polarity == TonePolarity::darker && scheme.isDark);
    const DynamicColor& nearer = aIsNearer ? *pair.roleA : *pair.roleB;
    const DynamicColor& farther = aIsNearer ? *pair.roleB : *pair.roleA;
    const double delta = pair.delta;
    // Away from the background: up in dark schemes, down in light ones.
    const double expansionDir = scheme.isDark ? 1.0 : -1.0;

    const double nContrast = nearer.contrastCurve->get(scheme.contrastLevel);
    const double fContrast = farther.contrastCurve->get(scheme.contrastLevel);
    const double nInitialTone = nearer.initialTone(scheme);
    double nTone = contrast::ratioOfTones(bgTone, nInitialTone) >= nContrast
                       ? nInitialTone
                       : foregroundTone(bgTone, nContrast);
    const double fInitialTone = farther.initialTone(scheme);
    double fTone = contrast::ratioOfTones(bgTone, fInitialTone) >= fContrast
                       ? fInitialTone
                       : foregroundTone(bgTone, fContrast);
    if (scheme.contrastLevel < 0.0) {
        // Less contrast asked: both as close to the background as their ratios allow.
        nTone = foregroundTone(bgTone, nContrast);
        fTone = foregroundTone(bgTone, fContrast);
    }

    // In a dark scheme with delta 10, tones 95 and 96 first become 95 and 100, the clamped 105;
    // that gap is still only 5, so the nearer drops to 90.
    if ((fTone - nTone) * expansionDir < delta) {
        // Push the farther one away first; if it hits the end of the range, pull the nearer.
        fTone = clampDouble(0.0, 100.0, nTone + delta * expansionDir);
        if ((fTone - nTone) * expansionDir < delta)
            nTone = clampDouble(0.0, 100.0, fTone - delta * expansionDir);
    }

    const auto leaveMidBand = [&] {
        if (expansionDir > 0) {
            nTone = 60.0;
            fTone = std::max(fTone, nTone + delta * expansionDir);
        } else {
            nTone = 49.0;
            fTone = std::min(fTone, nTone + delta * expansionDir);
        }
    };
    // Tones 55 and 65 with delta 10 in a dark scheme become 60 and 70. If only the farther lies in
    // the band and the pair need not stay together, the nearer keeps its tone.
    if (50.0 <= nTone && nTone < 60.0) {
        leaveMidBand();
    } else if (50.0 <= fTone && fTone < 60.0) {
        if (pair.stayTogether)
            leaveMidBand();
        else
            fTone = expansionDir > 0 ? 60.0 : 49.0;
    }
    // Roles are matched by address, so the pair must point at the very objects being resolved; a
    // copy of the nearer role would get the farther tone.
    return &nearer == this ? nTone : fTone;
}

double DynamicColor::getTone(const DynamicScheme& scheme) const {
    if (const std::optional<double> known = ToneMemo::find(scheme, this))
        return *known;
    const double answer = resolveTone(scheme);
    ToneMemo::keep(scheme, this, answer);
    return answer;
}

double DynamicColor::resolveTone(const DynamicScheme& scheme) const {
    if (toneDeltaPair)
        return pairTone(scheme);

    double answer = initialTone(scheme);
    const DynamicColor* bg = background ? background(scheme) : nullptr;
    if (bg == nullptr || !contrastCurve)
        return answer;

    const double bgTone = bg->getTone(scheme);
    const double desiredRatio = contrastCurve->get(scheme.contrastLevel);
    if (contrast::ratioOfTones(bgTone, answer) < desiredRatio)
        answer = foregroundTone(bgTone, desiredRatio);
    if (scheme.contrastLevel < 0.0)
        answer = foregroundTone(bgTone, desiredRatio);
    // 49 is taken if it meets the ratio, else 60. On a background of tone 6, 49 gives about 4.0:
    // enough for a ratio of 3, but 4.5 leads to 60.
    if (isBackground && 50.0 <= answer && answer < 60.0)
        answer = contrast::ratioOfTones(49.0, bgTone) >= desiredRatio ? 49.0 : 60.0;

    const DynamicColor* bg2 = secondBackground ? secondBackground(scheme) : nullptr;
    if (bg2 == nullptr)
        return answer;

    // Two backgrounds: meet the ratio against both, or take the side that can.
    const double bgTone1 = bg->getTone(scheme);
    const double bgTone2 = bg2->getTone(scheme);
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    if (contrast::ratioOfTones(upper, answer) >= desiredRatio &&
        contrast::ratioOfTones(lower, answer) >= desiredRatio)
        return answer;
    // Lighter than the upper tone, or darker than the lower one, clears both backgrounds at once.
    // The strict solvers are used so that -1 shows which side is impossible.
    const double lightOption = contrast::lighter(upper, desiredRatio);
    const double darkOption = contrast::darker(lower, desiredRatio);
    std::vector<double> available;
    if (lightOption != -1.0)
        available.push_back(lightOption);
    if (darkOption != -1.0)
        available.push_back(darkOption);
    if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2))
        return lightOption < 0.0 ? 100.0 : lightOption;
    // Here both backgrounds round to 60 or more, so the dark side is taken unless only the light
    // one exists; with neither, the answer is 0.
    if (available.size() == 1)
        return available.front();
    return darkOption < 0.0 ? 0.0 : darkOption;
}

}  // namespace ostrune
