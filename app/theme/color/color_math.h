#pragma once

// sRGB, XYZ, L*a*b* and angle helpers under the colour science. Colours are 0xAARRGGBB; linear
// RGB and Y run 0 to 100; L* (tone) runs 0 to 100.

#include <QRgb>
#include <array>
#include <cstddef>

namespace ostrune::color {

using ColorVector = std::array<double, 3>;
using ColorMatrix = std::array<ColorVector, 3>;

// The D65 white point of sRGB in XYZ, Y = 100.
inline constexpr ColorVector whitePointD65 = {95.047, 100.0, 108.883};
extern const ColorMatrix srgbToXyz;

inline ColorVector matrixMultiply(const ColorVector& row, const ColorMatrix& matrix) {
    ColorVector out{};
    for (int i = 0; i < 3; ++i)
        out[i] = row[0] * matrix[i][0] + row[1] * matrix[i][1] + row[2] * matrix[i][2];
    return out;
}

// How many of the ascending values are at or below `value` (a number): std::upper_bound's
// position, found without branches on the data, which a processor cannot guess.
template <std::size_t N>
std::size_t countAtOrBelow(const std::array<double, N>& ascending, double value) {
    std::size_t base = 0;
    std::size_t size = N;
    while (size > 1) {
        const std::size_t half = size / 2;
        base = ascending[base + half] <= value ? base + half : base;
        size -= half;
    }
    return base + (ascending[base] <= value ? 1 : 0);
}

// One 8-bit sRGB channel to linear light, 0 to 100.
double linearized(int component);
// Linear light, 0 to 100, to an 8-bit channel, rounded and clamped.
int delinearized(double component);
// The channel delinearized gives for any value within `margin` (relative, at least 1e-9) of this
// positive one; -1 when the code may change in that span.
int delinearizedIfClear(double component, double margin);

QRgb argbFromRgb(int red, int green, int blue);
QRgb argbFromLinrgb(const ColorVector& linrgb);
ColorVector xyzFromArgb(QRgb argb);
ColorVector labFromArgb(QRgb argb);

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(QRgb argb);
// The grey of that lightness.
QRgb argbFromLstar(double lstar);

// Rounds halves up, as the published reference values were made.
double roundHalfUp(double value);
inline double signum(double value) {
    return value < 0 ? -1.0 : value == 0 ? 0.0 : 1.0;
}
double lerp(double start, double stop, double amount);
double clampDouble(double min, double max, double value);
int sanitizeDegreesInt(int degrees);
// Into [0, 360).
double sanitizeDegrees(double degrees);
// The remainder of a non-negative value divided by a positive one, exactly as std::fmod gives it.
double positiveFmod(double value, double divisor);
// The shorter way round the circle, 0 to 180.
double differenceDegrees(double a, double b);
// 1 when turning from `from` to `to` is shorter counter-clockwise (increasing hue), else -1.
double rotationDirection(double from, double to);

}  // namespace ostrune::color
