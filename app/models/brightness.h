#pragma once

#include "enum/enum_info.h"

namespace ostrune {

// The platform's appearance.
OSTRUNE_ENUM(Brightness, light, dark);

}  // namespace ostrune
