/*
 * Measures the contrast of two tones and solves the same formula backwards for the tone that gives
 * a wanted ratio. Tones become luminance Y first, and a solved Y is turned back into a tone at the
 * end. The strict solvers report failure as -1, which the Unsafe pair replaces with an end of the
 * range.
 */
#include "theme/color/contrast.h"

#include <algorithm>
#include <cmath>

#include "theme/color/color_math.h"

namespace ostrune::contrast {

using namespace color;

namespace {

// Y to L* and back is not exact; aim this far past the bound so a rounded colour still meets it.
constexpr double gamutMapTolerance = 0.4;
// A ratio missed by less than this still counts as met.
constexpr double ratioEpsilon = 0.04;

}  // namespace

double ratioOfTones(double toneA, double toneB) {
    return ratioOfYs(yFromLstar(clampDouble(0.0, 100.0, toneA)),
                     yFromLstar(clampDouble(0.0, 100.0, toneB)));
}

double ratioOfYs(double y1, double y2) {
    const double lighterY = std::max(y1, y2);
    const double darkerY = lighterY == y2 ? y1 : y2;
    // The 5 on both sides keeps black from dividing by zero: Y of 100 against 0 gives 105 / 5 =
    // 21.
    return (lighterY + 5.0) / (darkerY + 5.0);
}

double lighter(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > ratioEpsilon)
        return -1.0;
    const double result = lstarFromY(lightY) + gamutMapTolerance;
    // The tolerance can push an exact answer out of range: from tone 0 at ratio 21, Y is 100 and
    // the result 100.4, so this gives -1 and lighterUnsafe gives 100.
    return result < 0.0 || result > 100.0 ? -1.0 : result;
}

double darker(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    if (realContrast < ratio && std::abs(realContrast - ratio) > ratioEpsilon)
        return -1.0;
    const double result = lstarFromY(darkY) - gamutMapTolerance;
    return result < 0.0 || result > 100.0 ? -1.0 : result;
}

double lighterUnsafe(double tone, double ratio) {
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio) {
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

}  // namespace ostrune::contrast
