#pragma once

// Sizes that follow the user's text scale. They read the factor of the current CommonTheme,
// which the interface owns, so they live with the theme rather than with NumExt's other
// members in common/.

#include <QMarginsF>

namespace ostrune {

namespace NumExt {

// x × ((s − 1) × 0.5 + 1): half as strong as the text scale s.
double ap(double x);
// The same, but only ever shrinking.
double mAp(double x);

}  // namespace NumExt

// The height of rows stacked dashboard cells; never negative.
double getWidgetHeight(int rows);
// The inner spacing of card info headers: 16.mAp all round.
QMarginsF baseInfoEdgeInsets();
// Left 16, top 24, right 8, bottom 8, each .mAp.
QMarginsF listHeaderPadding();
// The platform's text-scale factor, read once. Neither macOS nor Linux has a separate text-size
// setting, so it is 1.0 on both.
double defaultTextScaleFactor();

}  // namespace ostrune
