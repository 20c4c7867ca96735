/*
 * Turns design sizes into sizes that follow half of the text scale, read afresh from the current
 * CommonTheme on each call.
 */
#include "theme/num_ext_scale.h"

#include <algorithm>

#include "theme/common_theme.h"

namespace ostrune {

namespace {

// A text scale of 1.4 gives 1.2, and 0.8 gives 0.9.
double scaleFactorOfAp() {
    return (currentCommonTheme().textScaleFactor() - 1.0) * 0.5 + 1.0;
}

}  // namespace

namespace NumExt {

double ap(double x) {
    return x * scaleFactorOfAp();
}

double mAp(double x) {
    return x * std::min(scaleFactorOfAp(), 1.0);
}

}  // namespace NumExt

double getWidgetHeight(int rows) {
    // There is one gap fewer than rows: at scale 1, two rows give 2 * 94 - 14 = 174. Zero rows
    // would give -14, hence the clamp.
    const double height = rows * (NumExt::ap(80) + NumExt::mAp(14)) - NumExt::mAp(14);
    return std::max(height, 0.0);
}

QMarginsF baseInfoEdgeInsets() {
    const double inset = NumExt::mAp(16);
    return {inset, inset, inset, inset};
}

QMarginsF listHeaderPadding() {
    return {NumExt::mAp(16), NumExt::mAp(24), NumExt::mAp(8), NumExt::mAp(8)};
}

double defaultTextScaleFactor() {
    static const double factor = 1.0;
    return factor;
}

}  // namespace ostrune
