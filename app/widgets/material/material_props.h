#pragma once

// Dynamic properties through which a widget tells the style how to draw it.
namespace ostrune {

inline constexpr char kButtonKindProperty[] = "_materialButtonKind";
inline constexpr char kCompactProperty[] = "_materialCompact";
inline constexpr char kCircularProperty[] = "_materialCircular";

}  // namespace ostrune
