#pragma once

// Limits on JSON texts that come from outside (the core, scripts), checked before a tree is
// built: copying or printing a tree recurses once per level, so a deep enough text would end
// the process through its stack; and a tree takes many times the size of its text.

#include <cstddef>
#include <string_view>

namespace ostrune {

// Far above any configuration or core message, far below what a thread's stack can take.
inline constexpr int kMaxJsonDepth = 512;

// Throws std::runtime_error when arrays and objects in text nest deeper than maxDepth. Only the
// nesting is looked at; the text may be invalid JSON in other ways.
void checkJsonDepth(std::string_view text, int maxDepth = kMaxJsonDepth);

// What a tree of a JSON text would cost the application, counted without building it.
struct JsonCost {
    // Values and object keys.
    std::size_t nodes = 0;
    // Keys an insertion-ordered map compares a new key with while it fills: a map of n keys
    // takes n(n-1)/2.
    std::size_t keyCompares = 0;
};

// Counts until either figure passes its bound in limit. Only the tokens are looked at; the text
// may be invalid JSON in other ways.
JsonCost measureJson(std::string_view text, const JsonCost& limit);

}  // namespace ostrune
