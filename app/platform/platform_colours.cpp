/*
 * Gives the destructor declared in the header its one out-of-line definition.
 */
#include "platform/platform_colours.h"

namespace ostrune {

PlatformColours::~PlatformColours() = default;

}  // namespace ostrune
