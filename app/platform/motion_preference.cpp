/*
 * Defines the destructor of the interface for the reduced-motion setting.
 */
#include "platform/motion_preference.h"

namespace ostrune {

MotionPreference::~MotionPreference() = default;

}  // namespace ostrune
