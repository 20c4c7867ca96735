#pragma once

#include <QRgb>

namespace ostrune {

// Fixed colours of status marks, harmonised towards the theme's primary before use.
struct AppColors {
    // Our value: the common Material green 500.
    static constexpr QRgb green = 0xFF4CAF50;
    // Our value: the common Material orange 500.
    static constexpr QRgb orange = 0xFFFF9800;
    // Our value: the common Material green accent 200.
    static constexpr QRgb greenAccent = 0xFF69F0AE;
};

}  // namespace ostrune
