#pragma once

#include "theme/motion/curve.h"

namespace ostrune {

// The named easing curves of the interface. Each is one shared immutable object.
class Curves {
public:
    static const CurvePtr& linear();
    static const CurvePtr& ease();
    static const CurvePtr& easeIn();
    static const CurvePtr& easeOut();
    static const CurvePtr& easeInOut();
    static const CurvePtr& easeOutBack();
    static const CurvePtr& easeInBack();
    static const CurvePtr& easeInOutBack();
    static const CurvePtr& fastOutSlowIn();
    static const CurvePtr& legacyDecelerate();
    static const CurvePtr& standardDecelerate();

    // Named without values where they are used; these are their standard definitions.
    static const CurvePtr& easeOutCubic();
    static const CurvePtr& easeInOutCubic();
    static const CurvePtr& easeInExpo();
    static const CurvePtr& easeOutExpo();
    static const CurvePtr& linearToEaseOut();
    static const CurvePtr& easeInToLinear();
    static const CurvePtr& fastEaseInToSlowEaseOut();
};

}  // namespace ostrune
