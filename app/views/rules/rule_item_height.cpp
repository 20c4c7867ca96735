#include "views/rules/rule_item_height.h"

#include <cmath>

#include "theme/common_theme.h"
#include "theme/measure.h"

namespace ostrune {

int ruleItemHeight() {
    // The measure caches its heights and is replaced on every change of the text scale.
    Measure& measure = currentMeasure();
    return static_cast<int>(std::ceil(measure.bodyLargeHeight() + measure.bodyMediumHeight() + 12));
}

}  // namespace ostrune
