#include "theme/color/color_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ostrune::color {

const ColorMatrix srgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

namespace {

constexpr double labEpsilon = 216.0 / 24389.0;
constexpr double labKappa = 24389.0 / 27.0;

double labF(double t) {
    return t > labEpsilon ? std::cbrt(t) : (labKappa * t + 16.0) / 116.0;
}

double labInvf(double ft) {
    const double ft3 = ft * ft * ft;
    return ft3 > labEpsilon ? ft3 : (116.0 * ft - 16.0) / labKappa;
}

}  // namespace

namespace {

double computeLinearized(int component) {
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

}  // namespace

double linearized(int component) {
    // Every scheme converts thousands of colours, each channel through a power: 256 values.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[i] = computeLinearized(i);
        return values;
    }();
    if (component < 0 || component > 255)
        return computeLinearized(component);
    return table[component];
}

namespace {

int computeDelinearized(double component) {
    const double normalized = component / 100.0;
    const double gamma = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::clamp(roundHalfUp(gamma * 255.0), 0.0, 255.0));
}

// The curve's power part starts at code 10 (0.0031308 * 12.92 * 255 rounds to 10).
constexpr int kFirstPowerCode = 10;

// The linear values where the power part's rounded code steps from k to k + 1, k = 10..254:
// counting the steps below a value gives its code without a power.
const std::array<double, 255 - kFirstPowerCode>& codeSteps() {
    static const std::array<double, 255 - kFirstPowerCode> steps = [] {
        std::array<double, 255 - kFirstPowerCode> values{};
        for (int k = kFirstPowerCode; k < 255; ++k) {
            const double gamma = (k + 0.5) / 255.0;
            values[k - kFirstPowerCode] = std::pow((gamma + 0.055) / 1.055, 2.4) * 100.0;
        }
        return values;
    }();
    return steps;
}

// Closer than this (relative) to a step, the table and the power may disagree in the last bits:
// such values take the power.
constexpr double kStepMargin = 1e-9;

}  // namespace

int delinearized(double component) {
    // The linear part and values that are not numbers take the formula: it is cheap there.
    if (!(component / 100.0 > 0.0031308))
        return computeDelinearized(component);
    const auto& steps = codeSteps();
    const auto index = std::ptrdiff_t(countAtOrBelow(steps, component));
    const auto above = steps.begin() + index;
    const auto near = [component](double step) {
        return std::abs(component - step) <= kStepMargin * step;
    };
    if ((above != steps.end() && near(*above)) || (index > 0 && near(steps[index - 1])))
        return computeDelinearized(component);
    return kFirstPowerCode + static_cast<int>(index);
}

int delinearizedIfClear(double component, double margin) {
    const double normalized = component / 100.0;
    if (!(normalized > 0.0) || std::abs(normalized - 0.0031308) <= margin * 0.0031308)
        return -1;
    if (normalized < 0.0031308) {
        const double code = normalized * 12.92 * 255.0;
        if (std::abs(code - std::floor(code) - 0.5) <= margin * code)
            return -1;
        return static_cast<int>(std::clamp(roundHalfUp(code), 0.0, 255.0));
    }
    const auto& steps = codeSteps();
    const auto index = std::ptrdiff_t(countAtOrBelow(steps, component));
    const auto above = steps.begin() + index;
    const auto near = [component, margin](double step) {
        return std::abs(component - step) <= margin * step;
    };
    if ((above != steps.end() && near(*above)) || (index > 0 && near(steps[index - 1])))
        return -1;
    return kFirstPowerCode + static_cast<int>(index);
}

QRgb argbFromRgb(int red, int green, int blue) {
    return qRgb(red, green, blue);
}

QRgb argbFromLinrgb(const ColorVector& linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

ColorVector xyzFromArgb(QRgb argb) {
    return matrixMultiply(
        {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))}, srgbToXyz);
}

ColorVector labFromArgb(QRgb argb) {
    const ColorVector xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / whitePointD65[0]);
    const double fy = labF(xyz[1] / whitePointD65[1]);
    const double fz = labF(xyz[2] / whitePointD65[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double yFromLstar(double lstar) {
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(QRgb argb) {
    return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0;
}

QRgb argbFromLstar(double lstar) {
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double roundHalfUp(double value) {
    const double floor = std::floor(value);
    return value - floor >= 0.5 ? floor + 1.0 : floor;
}

double lerp(double start, double stop, double amount) {
    return (1.0 - amount) * start + amount * stop;
}

double clampDouble(double min, double max, double value) {
    return value < min ? min : value > max ? max : value;
}

int sanitizeDegreesInt(int degrees) {
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

double positiveFmod(double value, double divisor) {
    // value - n * divisor in one rounding is exact when n is the true quotient, since the
    // remainder is representable; a quotient off by one lands outside [0, divisor) and the
    // library decides. Cheaper than std::fmod, which divides bit by bit.
    const double quotient = std::floor(value / divisor);
    const double remainder = std::fma(-quotient, divisor, value);
    if (remainder >= 0.0 && remainder < divisor)
        return remainder;
    return std::fmod(value, divisor);
}

double sanitizeDegrees(double degrees) {
    // positiveFmod's answer without the library's floor and fma: a whole multiple of 360 below
    // 2^44 is exact, and so is taking it away, as the fma's one rounding of it is.
    if (degrees >= 0.0 && degrees < 1e12) {
        const double quotient = double(std::int64_t(degrees / 360.0));
        const double remainder = degrees - quotient * 360.0;
        if (remainder >= 0.0 && remainder < 360.0)
            return remainder;
    }
    if (degrees >= 0.0)
        return positiveFmod(degrees, 360.0);
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

double differenceDegrees(double a, double b) {
    return 180.0 - std::abs(std::abs(a - b) - 180.0);
}

double rotationDirection(double from, double to) {
    return sanitizeDegrees(to - from) <= 180.0 ? 1.0 : -1.0;
}

}  // namespace ostrune::color
