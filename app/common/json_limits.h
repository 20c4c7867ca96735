#pragma once

// Limits on JSON texts that come from outside (the core, scripts), checked before a tree is
// built: copying or printing a tree recurses once per level, so a deep enough text would end
// the process through its stack.

#include <string_view>

namespace ostrune {

// Far above any configuration or core message, far below what a thread's stack can take.
inline constexpr int kMaxJsonDepth = 512;

// Throws std::runtime_error when arrays and objects in text nest deeper than maxDepth. Only the
// nesting is looked at; the text may be invalid JSON in other ways.
void checkJsonDepth(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace ostrune
