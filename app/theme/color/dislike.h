#pragma once

// Dark yellow-greens read as bile or mould to most people; scheme accents steer clear of them.

#include "theme/color/hct.h"

namespace ostrune {

bool isDisliked(const Hct& hct);
// A disliked colour lifted to tone 70, where the same hue reads as a pleasant lime; any other
// colour unchanged.
Hct fixIfDisliked(const Hct& hct);

}  // namespace ostrune
