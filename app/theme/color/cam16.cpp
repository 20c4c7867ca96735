/*
 * Computes the CAM16 hue, chroma and lightness J of a colour. ViewingConditions::make works out
 * once what depends only on the surroundings, and fromXyz applies it to each colour. Both use the
 * same cone matrix and response curve, so the white point itself comes out at J 100; a change to
 * one must be made in the other.
 */
#include "theme/color/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrune {

using namespace color;

namespace {

// XYZ to the cone responses CAM16 adapts.
constexpr ColorMatrix xyzToCam16Rgb = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

// The response levels off towards 400. The sign is split off and put back because pow of a
// negative base with a fractional exponent is not a number.
double adapted(double component, double fl) {
    const double factor = std::pow(fl * std::abs(component) / 100.0, 0.42);
    return signum(component) * 400.0 * factor / (factor + 27.13);
}

}  // namespace

ViewingConditions ViewingConditions::make(const ColorVector& whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround,
                                          bool discountingIlluminant) {
    ViewingConditions vc;
    const ColorVector white = matrixMultiply(whitePoint, xyzToCam16Rgb);
    const double f = 0.8 + surround / 10.0;
    // Surround 0, 1 and 2 give f 0.8, 0.9 and 1.0, and c 0.525, 0.59 and 0.69.
    vc.c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant
                   ? 1.0
                   : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    vc.nc = f;
    // At d = 1 each cone response of white is scaled to 100; at d = 0 the factor is 1 and nothing
    // adapts.
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (100.0 / white[i]) + 1.0 - d;
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    // The background must be lighter than L* 0: there n is 0 and the division for nbb gives
    // infinity.
    vc.n = yFromLstar(backgroundLstar) / whitePoint[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    ColorVector whiteAdapted{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(vc.fl * vc.rgbD[i] * white[i] / 100.0, 0.42);
        whiteAdapted[i] = 400.0 * factor / (factor + 27.13);
    }
    vc.aw = (2.0 * whiteAdapted[0] + whiteAdapted[1] + 0.05 * whiteAdapted[2]) * vc.nbb;
    vc.fLRoot = std::pow(vc.fl, 0.25);
    vc.chromaFactor = std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    return vc;
}

const ViewingConditions& ViewingConditions::standard() {
    // L* 50 is a Y of about 18.4, so the adapting luminance is about 11.7.
    static const ViewingConditions conditions =
        make(whitePointD65, 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return conditions;
}

Cam16 Cam16::fromArgb(QRgb argb) {
    return fromXyz(xyzFromArgb(argb), ViewingConditions::standard());
}

Cam16 Cam16::fromXyz(const ColorVector& xyz, const ViewingConditions& vc) {
    const ColorVector cone = matrixMultiply(xyz, xyzToCam16Rgb);
    const double rA = adapted(vc.rgbD[0] * cone[0], vc.fl);
    const double gA = adapted(vc.rgbD[1] * cone[1], vc.fl);
    const double bA = adapted(vc.rgbD[2] * cone[2], vc.fl);

    // Opponent dimensions.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    const double atanDegrees = std::atan2(b, a) * 180.0 / std::numbers::pi;
    // atan2 gives -180 to 180 degrees, so negative angles move up a turn: -90 becomes 270.
    const double hue = atanDegrees < 0        ? atanDegrees + 360.0
                       : atanDegrees >= 360.0 ? atanDegrees - 360.0
                                              : atanDegrees;

    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // For black a, b and u are 0; the added 0.305 keeps the divisor above zero, and t and the
    // chroma become 0.
    const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * vc.chromaFactor;
    return {hue, alpha * std::sqrt(j / 100.0), j};
}

}  // namespace ostrune
