#pragma once

#include <QString>
#include <variant>

#include "enum/enum.h"

namespace ostrune {

// A tag or a text; a text is compared by content, and a tag never equals a text.
using TimerKey = std::variant<FunctionTag, QString>;

}  // namespace ostrune
