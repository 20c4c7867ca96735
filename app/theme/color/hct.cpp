#include "theme/color/hct.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>

#include "theme/color/cam16.h"
#include "theme/color/color_math.h"
#include "theme/color/quick_power.h"

namespace ostrune {

using namespace color;

Hct Hct::fromArgb(QRgb argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    Hct hct;
    hct._argb = argb;
    hct._hue = cam.hue;
    hct._chroma = cam.chroma;
    hct._tone = lstarFromArgb(argb);
    return hct;
}

namespace {

constexpr double pi = std::numbers::pi;

// Linear RGB (0-100) to the adapted cone responses before compression, and back; folds the
// sRGB matrix, the CAM16 cone matrix and the standard conditions' discount into one step.
struct SolverTables {
    ColorMatrix scaledDiscountFromLinrgb{};
    ColorMatrix linrgbFromScaledDiscount{};
    // sRGB channel values, in linear light, halfway between two 8-bit codes.
    std::array<double, 255> criticalPlanes{};

    SolverTables() {
        const ViewingConditions& vc = ViewingConditions::standard();
        const ColorMatrix cone = {{
            {0.401288, 0.650173, -0.051461},
            {-0.250268, 1.204414, 0.045854},
            {-0.002079, 0.048952, 0.953127},
        }};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += cone[i][k] * srgbToXyz[k][j];
                scaledDiscountFromLinrgb[i][j] = vc.fl * vc.rgbD[i] / 100.0 * sum;
            }
        }
        linrgbFromScaledDiscount = inverse(scaledDiscountFromLinrgb);
        for (int i = 0; i < 255; ++i) {
            const double code = (i + 0.5) / 255.0;
            criticalPlanes[i] = code <= 0.040449936 ? code / 12.92 * 100.0
                                                    : std::pow((code + 0.055) / 1.055, 2.4) * 100.0;
        }
    }

    static ColorMatrix inverse(const ColorMatrix& m) {
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        ColorMatrix out{};
        out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
        out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
        out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
        out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
        out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
        out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
        out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
        out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
        out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
        return out;
    }
};

const SolverTables& tables() {
    static const SolverTables instance;
    return instance;
}

// Luminance weights of linear sRGB.
constexpr ColorVector yFromLinrgb = {0.2126, 0.7152, 0.0722};

// 2 pi split in two: the high part with its four lowest bits clear, so that it times a whole
// number up to 15 is exact, and the low part, whose multiples are exact too.
constexpr double kTwoPi = pi * 2.0;
constexpr double kTwoPiHigh =
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(kTwoPi) & ~std::uint64_t(0xF));
constexpr double kTwoPiLow = kTwoPi - kTwoPiHigh;

double sanitizeRadians(double angle) {
    const double shifted = angle + pi * 8.0;
    // positiveFmod's answer without the library's floor and fma: below 64 the quotient is at
    // most 10, taking away its multiple of the high part is exact, and taking away that of the
    // low part rounds once, as the fma does.
    if (shifted >= 0.0 && shifted < 64.0) {
        const double quotient = double(int(shifted / kTwoPi));
        const double remainder = (shifted - quotient * kTwoPiHigh) - quotient * kTwoPiLow;
        if (remainder >= 0.0 && remainder < kTwoPi)
            return remainder;
    }
    return shifted >= 0.0 ? positiveFmod(shifted, pi * 2.0) : std::fmod(shifted, pi * 2.0);
}

// 0-255 with fractions, for finding which 8-bit codes a channel lies between.
double trueDelinearized(double component) {
    const double normalized = component / 100.0;
    const double gamma = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return gamma * 255.0;
}

double chromaticAdaptation(double component) {
    const double factor = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * factor / (factor + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
    const double magnitude = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// CAM16 hue, in radians, of a linear RGB colour.
double hueOf(const ColorVector& linrgb) {
    const ColorVector scaled = matrixMultiply(linrgb, tables().scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

bool areInCyclicOrder(double a, double b, double c) {
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

bool isBounded(double x) {
    return 0.0 <= x && x <= 100.0;
}

constexpr ColorVector none = {-1.0, -1.0, -1.0};

// The n-th of the twelve edges of the RGB cube, cut by the plane of luminance y; `none` when
// the plane misses that edge.
ColorVector nthVertex(double y, int n) {
    const double kR = yFromLinrgb[0];
    const double kG = yFromLinrgb[1];
    const double kB = yFromLinrgb[2];
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA;
        const double b = coordB;
        const double r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? ColorVector{r, g, b} : none;
    }
    if (n < 8) {
        const double b = coordA;
        const double r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? ColorVector{r, g, b} : none;
    }
    const double r = coordA;
    const double g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? ColorVector{r, g, b} : none;
}

ColorVector lerpPoint(const ColorVector& source, double t, const ColorVector& target) {
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

// The point between source and target whose `axis` coordinate is `coordinate`.
ColorVector setCoordinate(const ColorVector& source, double coordinate, const ColorVector& target,
                          int axis) {
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return lerpPoint(source, t, target);
}

// Hues of points already measured on one luminance plane. Colours of one tone out of gamut
// bisect the same edges of the same polygon between the same critical planes, so a ring of hues
// meets most points again.
class PlaneHues {
public:
    void clear() { ++_generation; }

    double of(const ColorVector& point) {
        std::uint64_t bits[3];
        std::memcpy(bits, point.data(), sizeof bits);
        std::uint64_t hash = bits[0] * 0x9E3779B97F4A7C15u;
        hash = (hash ^ bits[1]) * 0xC2B2AE3D27D4EB4Fu;
        hash = (hash ^ bits[2]) * 0x165667B19E3779F9u;
        std::size_t slot = (hash >> 40) % kSlots;
        for (int probe = 0; probe < kProbes; ++probe, slot = (slot + 1) % kSlots) {
            Entry& entry = _entries[slot];
            if (entry.generation != _generation) {
                entry = {_generation, {bits[0], bits[1], bits[2]}, ostrune::hueOf(point)};
                return entry.hue;
            }
            if (entry.key[0] == bits[0] && entry.key[1] == bits[1] && entry.key[2] == bits[2])
                return entry.hue;
        }
        // A full neighbourhood: measured, not kept.
        return ostrune::hueOf(point);
    }

private:
    static constexpr std::size_t kSlots = 2048;
    static constexpr int kProbes = 8;
    struct Entry {
        std::uint64_t generation = 0;
        std::array<std::uint64_t, 3> key{};
        double hue = 0;
    };
    std::array<Entry, kSlots> _entries{};
    std::uint64_t _generation = 1;
};

// Where the plane of luminance y cuts the RGB cube's twelve edges, with the hue of each cut:
// every colour of one tone solved out of gamut starts from the same twelve, and a palette or a
// ring of hues asks for many such colours of one tone in a row.
struct PlaneCuts {
    double y = -1.0;
    std::array<ColorVector, 12> vertex{};
    std::array<double, 12> hue{};
    PlaneHues hues;
};

PlaneCuts& planeCutsOf(double y) {
    // On the heap: a static thread-local block this size would grow every thread's.
    thread_local const std::unique_ptr<PlaneCuts> owned = std::make_unique<PlaneCuts>();
    PlaneCuts& cuts = *owned;
    if (cuts.y != y) {
        cuts.hues.clear();
        for (int n = 0; n < 12; ++n) {
            cuts.vertex[n] = nthVertex(y, n);
            cuts.hue[n] = cuts.vertex[n][0] < 0 ? 0.0 : hueOf(cuts.vertex[n]);
        }
        cuts.y = y;
    }
    return cuts;
}

struct Segment {
    ColorVector left;
    ColorVector right;
    double leftHue;
};

// The two vertices of the luminance plane's polygon on either side of the target hue.
Segment bisectToSegment(double y, double targetHue) {
    const PlaneCuts& cuts = planeCutsOf(y);
    ColorVector left = none;
    ColorVector right = none;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const ColorVector& mid = cuts.vertex[n];
        if (mid[0] < 0)
            continue;
        const double midHue = cuts.hue[n];
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right, initialized ? leftHue : hueOf(left)};
}

ColorVector midpoint(const ColorVector& a, const ColorVector& b) {
    return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
}

// Closer than this (relative) to a critical plane, the table and the power may disagree in the
// last bits: such values take the power.
constexpr double kPlaneMargin = 1e-9;

// The index of the critical plane at or below (`above` false) or at or above a linear channel
// value, counted in the table of planes; the power decides values too near a plane.
int criticalPlaneOf(double component, bool above) {
    const auto& planes = tables().criticalPlanes;
    const auto near = [component](double plane) {
        return std::abs(component - plane) <= kPlaneMargin * plane;
    };
    if (component >= 0.0 && component <= 100.0) {
        const auto next = planes.begin() + std::ptrdiff_t(countAtOrBelow(planes, component));
        if ((next == planes.end() || !near(*next)) && (next == planes.begin() || !near(next[-1]))) {
            const int atOrBelow = static_cast<int>(next - planes.begin());
            return above ? atOrBelow : atOrBelow - 1;
        }
    }
    const double x = trueDelinearized(component);
    return static_cast<int>(above ? std::ceil(x - 0.5) : std::floor(x - 0.5));
}

// The colour on the gamut's surface at luminance y nearest the target hue: narrows the segment
// from bisectToSegment along each axis at the planes where an 8-bit code changes.
ColorVector bisectToLimit(double y, double targetHue) {
    auto [left, right, leftHue] = bisectToSegment(y, targetHue);
    PlaneHues& hues = planeCutsOf(y).hues;
    // areInCyclicOrder(leftHue, targetHue, midHue), its first half kept while leftHue stays.
    double targetFromLeft = sanitizeRadians(targetHue - leftHue);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane;
        int rPlane;
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneOf(left[axis], false);
            rPlane = criticalPlaneOf(right[axis], true);
        } else {
            lPlane = criticalPlaneOf(left[axis], true);
            rPlane = criticalPlaneOf(right[axis], false);
        }
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1)
                break;
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const ColorVector mid =
                setCoordinate(left, tables().criticalPlanes.at(mPlane), right, axis);
            const double midHue = hues.of(mid);
            if (targetFromLeft < sanitizeRadians(midHue - leftHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                targetFromLeft = sanitizeRadians(targetHue - leftHue);
                lPlane = mPlane;
            }
        }
    }
    return midpoint(left, right);
}

// The angle terms of one hue for the solver.
struct HueTerms {
    double eHue = 0;
    double sin = 0;
    double cos = 0;
};

HueTerms hueTermsOf(double hueRadians) {
    return {0.25 * (std::cos(hueRadians + 2.0) + 3.8), std::sin(hueRadians), std::cos(hueRadians)};
}

// The terms of the whole degrees, which rings of hues ask for again with every colour.
const std::array<HueTerms, 360>& wholeDegreeTerms() {
    static const std::array<HueTerms, 360> terms = [] {
        std::array<HueTerms, 360> values{};
        for (int degrees = 0; degrees < 360; ++degrees)
            values[degrees] = hueTermsOf(degrees / 180.0 * pi);
        return values;
    }();
    return terms;
}

// The first Newton round starts from the same J for every hue: a ring of hues of one chroma and
// tone shares its two powers.
struct FirstRound {
    double y = -1.0;
    double chroma = -1.0;
    double t = 0;
    double p2 = 0;
};

const FirstRound& firstRoundOf(double chroma, double y, double j) {
    thread_local FirstRound first;
    if (first.y != y || first.chroma != chroma) {
        const ViewingConditions& vc = ViewingConditions::standard();
        const double jNormalized = j / 100.0;
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * (1.0 / vc.chromaFactor), 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        first = {y, chroma, t, ac / vc.nbb};
    }
    return first;
}

// Newton's method on J for the exact hue and chroma; none when that colour is out of gamut.
std::optional<QRgb> findResultByJ(const HueTerms& terms, double chroma, double y) {
    const ViewingConditions& vc = ViewingConditions::standard();
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / vc.chromaFactor;
    const double eHue = terms.eHue;
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = terms.sin;
    const double hCos = terms.cos;
    for (int round = 0; round < 5; ++round) {
        double t;
        double p2;
        if (round == 0) {
            const FirstRound& first = firstRoundOf(chroma, y, j);
            t = first.t;
            p2 = first.p2;
        } else {
            const double jNormalized = j / 100.0;
            const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
            t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
            const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
            p2 = ac / vc.nbb;
        }
        const double gamma =
            23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const ColorVector scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                                    inverseChromaticAdaptation(bA)};
        const ColorVector linrgb = matrixMultiply(scaled, tables().linrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return std::nullopt;
        const double fnj =
            yFromLinrgb[0] * linrgb[0] + yFromLinrgb[1] * linrgb[1] + yFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return std::nullopt;
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return std::nullopt;
            return argbFromLinrgb(linrgb);
        }
        // Newton step, using J = 11 sqrt(Y) as the derivative's model.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return std::nullopt;
}

bool isQuickLogArgument(double x) {
    return x >= 1e-300 && x <= 1e300;
}

// The quick solve carries a bound on how far each of its values may lie from the long solve's,
// and decides only where every test clears its threshold by kSafety times that bound.
// A quick power k * log x through quickExp, for |k log x| below kMostPowerLog, is within
// kPowerError (relative) of std::pow; each stage's own roundings, in either solve, are within
// kRounding of what they round.
constexpr double kPowerError = 1e-13;
constexpr double kMostPowerLog = 100.0;
constexpr double kRounding = 1e-14;
// Covers what a first-order bound leaves out.
constexpr double kSafety = 16.0;
// Past this the bound itself is no longer small enough to trust.
constexpr double kMostError = 1e-6;

thread_local int longSolveScopes = 0;

struct QuickResult {
    enum class Kind { colour, none, unsure };
    Kind kind = Kind::unsure;
    QRgb argb = 0;
};

// findResultByJ's rounds with quick powers for N hues side by side (one after another, each
// step would wait on the one before), deciding a hue only where the long solve surely decides
// the same; unsure otherwise, and the long solve decides.
template <int N>
void quickResultsByJ(const HueTerms* terms, double chroma, double y, QuickResult* results) {
    using Kind = QuickResult::Kind;
    const ViewingConditions& vc = ViewingConditions::standard();
    const double j0 = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / vc.chromaFactor;
    const ColorMatrix& toLinrgb = tables().linrgbFromScaledDiscount;
    constexpr double kAdaptedPower = 1.0 / 0.42;
    for (int l = 0; l < N; ++l)
        results[l] = {};
    if (chroma == 0.0 || j0 == 0.0 || !isQuickLogArgument(chroma * tInnerCoeff))
        return;
    const double logChromaT = quickLog(chroma * tInnerCoeff);
    const double acExponent = 1.0 / vc.c / vc.z;
    const double awOverNbb = vc.aw / vc.nbb;
    // The quick solve's values are within their bounds however they are rounded: it multiplies
    // where it can rather than divide.
    constexpr double kOver1403 = 1.0 / 1403.0;
    // Side by side, the hues are a ring sharing the first round: the long solve's own values,
    // kept for the next hues. One hue alone takes quick powers there too.
    const FirstRound* first = N > 1 ? &firstRoundOf(chroma, y, j0) : nullptr;
    double j[N];
    // Bounds, relative: of j, and of t and p2.
    double jError[N];
    double tError[N];
    double t[N];
    double p2[N];
    double adapted[N][3];
    // Bound, absolute, of each adapted response.
    double adaptedError[N][3];
    double scaled[N][3];
    double scaledError[N][3];
    bool active[N];
    int left = N;
    for (int l = 0; l < N; ++l) {
        j[l] = j0;
        jError[l] = 0.0;
        active[l] = true;
    }
    const auto finish = [&](int l, QuickResult result) {
        results[l] = result;
        active[l] = false;
        --left;
    };
    for (int round = 0; round < 5 && left > 0; ++round) {
        for (int l = 0; l < N; ++l) {
            if (!active[l])
                continue;
            if (first) {
                t[l] = first->t;
                p2[l] = first->p2;
                tError[l] = 0.0;
                continue;
            }
            const double jNormalized = j[l] * 0.01;
            if (!isQuickLogArgument(jNormalized)) {
                finish(l, {});
                continue;
            }
            // (chroma / sqrt(j) * tInnerCoeff)^(1 / 0.9) and j^(1 / c / z), from one logarithm.
            const double logJ = quickLog(jNormalized);
            const double tPower = (logChromaT - 0.5 * logJ) * (1.0 / 0.9);
            const double acPower = logJ * acExponent;
            if (!(std::abs(tPower) < kMostPowerLog && std::abs(acPower) < kMostPowerLog)) {
                finish(l, {});
                continue;
            }
            t[l] = quickExp(tPower);
            p2[l] = awOverNbb * quickExp(acPower);
            // Both are powers of j below 1.
            tError[l] = jError[l] + kPowerError + kRounding;
        }
        first = nullptr;
        for (int l = 0; l < N; ++l) {
            if (!active[l])
                continue;
            const double p1 = terms[l].eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
            const double hSin = terms[l].sin;
            const double hCos = terms[l].cos;
            const double denominator = 23.0 * p1 + 11.0 * t[l] * hCos + 108.0 * t[l] * hSin;
            const double tTerms = 11.0 * t[l] * std::abs(hCos) + 108.0 * t[l] * std::abs(hSin);
            const double overDenominator = 1.0 / denominator;
            const double denominatorError =
                (tError[l] * tTerms + kRounding * (23.0 * std::abs(p1) + tTerms)) *
                std::abs(overDenominator);
            const double gammaError = 2.0 * tError[l] + denominatorError + kRounding;
            if (!(denominatorError < kMostError)) {
                finish(l, {});
                continue;
            }
            const double gamma = 23.0 * (p2[l] + 0.305) * t[l] * overDenominator;
            const double a = gamma * hCos;
            const double b = gamma * hSin;
            const double pTerm = 460.0 * p2[l];
            adapted[l][0] = (pTerm + 451.0 * a + 288.0 * b) * kOver1403;
            adapted[l][1] = (pTerm - 891.0 * a - 261.0 * b) * kOver1403;
            adapted[l][2] = (pTerm - 220.0 * a - 6300.0 * b) * kOver1403;
            const double pError = pTerm * tError[l];
            const double aError = std::abs(a) * gammaError;
            const double bError = std::abs(b) * gammaError;
            const double absA = std::abs(a);
            const double absB = std::abs(b);
            adaptedError[l][0] = (pError + 451.0 * aError + 288.0 * bError +
                                  kRounding * (pTerm + 451.0 * absA + 288.0 * absB)) /
                                 1403.0;
            adaptedError[l][1] = (pError + 891.0 * aError + 261.0 * bError +
                                  kRounding * (pTerm + 891.0 * absA + 261.0 * absB)) /
                                 1403.0;
            adaptedError[l][2] = (pError + 220.0 * aError + 6300.0 * bError +
                                  kRounding * (pTerm + 220.0 * absA + 6300.0 * absB)) /
                                 1403.0;
        }
        // The adaptation inverted, unsure where a response lies so near zero or its limit of 400
        // that the two solves could fall on either side.
        for (int l = 0; l < N; ++l) {
            if (!active[l])
                continue;
            for (int i = 0; i < 3; ++i) {
                const double magnitude = std::abs(adapted[l][i]);
                const double error = adaptedError[l][i];
                if (!std::isfinite(magnitude) || magnitude <= kSafety * error ||
                    std::abs(400.0 - magnitude) <= kSafety * error) {
                    finish(l, {});
                    break;
                }
                if (magnitude > 400.0) {
                    // Past the limit both take no power at all.
                    scaled[l][i] = 0.0;
                    scaledError[l][i] = 0.0;
                    continue;
                }
                // 1 / m + 1 / (400 - m), the base's sensitivity, is 400 times this.
                const double inverse = 1.0 / (magnitude * (400.0 - magnitude));
                const double base = 27.13 * magnitude * magnitude * inverse;
                const double powerLog =
                    isQuickLogArgument(base) ? quickLog(base) * kAdaptedPower : kMostPowerLog;
                if (!(std::abs(powerLog) < kMostPowerLog)) {
                    finish(l, {});
                    break;
                }
                const double power = quickExp(powerLog);
                const double baseError = 400.0 * error * inverse + kRounding;
                scaled[l][i] = adapted[l][i] < 0 ? -power : power;
                scaledError[l][i] = power * (kAdaptedPower * baseError + kPowerError + kRounding);
            }
        }
        for (int l = 0; l < N; ++l) {
            if (!active[l])
                continue;
            ColorVector linrgb;
            ColorVector error;
            bool negative = false;
            bool unclear = false;
            for (int i = 0; i < 3; ++i) {
                linrgb[i] = scaled[l][0] * toLinrgb[i][0] + scaled[l][1] * toLinrgb[i][1] +
                            scaled[l][2] * toLinrgb[i][2];
                error[i] = 0.0;
                for (int k = 0; k < 3; ++k) {
                    error[i] += std::abs(toLinrgb[i][k]) *
                                (scaledError[l][k] + kRounding * std::abs(scaled[l][k]));
                }
                if (std::abs(linrgb[i]) <= kSafety * error[i])
                    unclear = true;
                else if (linrgb[i] < 0)
                    negative = true;
            }
            // One channel surely below zero ends the long solve as well, whatever the others do.
            if (negative || unclear) {
                finish(l, {negative ? Kind::none : Kind::unsure, 0});
                continue;
            }
            // All three channels surely positive: so is Y.
            const double fnj = yFromLinrgb[0] * linrgb[0] + yFromLinrgb[1] * linrgb[1] +
                               yFromLinrgb[2] * linrgb[2];
            const double fnjError = yFromLinrgb[0] * error[0] + yFromLinrgb[1] * error[1] +
                                    yFromLinrgb[2] * error[2] + kRounding * fnj;
            const double miss = std::abs(fnj - y);
            if (std::abs(miss - 0.002) <= kSafety * (fnjError + kRounding * y)) {
                finish(l, {});
                continue;
            }
            if (round < 4 && miss >= 0.002) {
                const double overFnj = 1.0 / fnj;
                j[l] = j[l] - (fnj - y) * j[l] * 0.5 * overFnj;
                jError[l] += fnjError * overFnj + kRounding;
                if (!(jError[l] < kMostError))
                    finish(l, {});
                continue;
            }
            bool over = false;
            bool near = false;
            for (int i = 0; i < 3; ++i) {
                near = near || std::abs(linrgb[i] - 100.01) <= kSafety * error[i];
                over = over || linrgb[i] > 100.01;
            }
            if (near || over) {
                finish(l, {near ? Kind::unsure : Kind::none, 0});
                continue;
            }
            int codes[3];
            for (int i = 0; i < 3; ++i) {
                // At least twice the long solve's own margin between its table and its power.
                const double margin = std::max(kSafety * error[i] / linrgb[i], 2e-9);
                codes[i] = delinearizedIfClear(linrgb[i], margin);
            }
            if (codes[0] < 0 || codes[1] < 0 || codes[2] < 0)
                finish(l, {});
            else
                finish(l, {Kind::colour, argbFromRgb(codes[0], codes[1], codes[2])});
        }
    }
}

// The long solve: Newton's method, then the gamut's surface where that colour does not exist.
QRgb longSolve(const HueTerms& terms, double chroma, double y, double hueRadians) {
    if (const std::optional<QRgb> exact = findResultByJ(terms, chroma, y))
        return *exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

// The answer for a hue from its quick result.
QRgb answerOf(const QuickResult& quick, const HueTerms& terms, double chroma, double y,
              double hueRadians) {
    switch (quick.kind) {
        case QuickResult::Kind::colour:
            return quick.argb;
        case QuickResult::Kind::none:
            return argbFromLinrgb(bisectToLimit(y, hueRadians));
        case QuickResult::Kind::unsure:
            break;
    }
    return longSolve(terms, chroma, y, hueRadians);
}

// The in-gamut colour of that hue and tone with the most chroma up to `chroma`: solved
// directly where the exact colour exists, else found on the gamut's surface.
QRgb solveToArgb(double hue, double chroma, double tone) {
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return argbFromLstar(tone);
    const double degrees = sanitizeDegrees(hue);
    const double hueRadians = degrees / 180.0 * pi;
    const double y = yFromLstar(tone);
    const double whole = std::floor(degrees);
    const HueTerms terms = whole == degrees && whole < 360.0
                               ? wholeDegreeTerms()[static_cast<int>(whole)]
                               : hueTermsOf(hueRadians);
    if (longSolveScopes > 0)
        return longSolve(terms, chroma, y, hueRadians);
    QuickResult quick;
    quickResultsByJ<1>(&terms, chroma, y, &quick);
    return answerOf(quick, terms, chroma, y, hueRadians);
}

}  // namespace

Hct Hct::from(double hue, double chroma, double tone) {
    return fromArgb(solveToArgb(hue, chroma, tone));
}

QRgb Hct::argbFrom(double hue, double chroma, double tone) {
    return solveToArgb(hue, chroma, tone);
}

std::array<QRgb, 360> Hct::argbsOfWholeHues(double chroma, double tone) {
    std::array<QRgb, 360> answers;
    argbsOfWholeHues(chroma, tone, 0, 360, answers.data());
    return answers;
}

void Hct::argbsOfWholeHues(double chroma, double tone, int firstHue, int count, QRgb* out) {
    if (longSolveScopes > 0 || chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
        for (int i = 0; i < count; ++i)
            out[i] = solveToArgb(firstHue + i, chroma, tone);
        return;
    }
    // As solveToArgb solves each whole degree, the quick solves four at a time.
    constexpr int kSideBySide = 4;
    Q_ASSERT(firstHue % kSideBySide == 0 && count % kSideBySide == 0);
    Q_ASSERT(firstHue >= 0 && firstHue + count <= 360);
    const double y = yFromLstar(tone);
    const auto& terms = wholeDegreeTerms();
    for (int first = firstHue; first < firstHue + count; first += kSideBySide) {
        QuickResult quick[kSideBySide];
        quickResultsByJ<kSideBySide>(&terms[first], chroma, y, quick);
        for (int lane = 0; lane < kSideBySide; ++lane) {
            const int hue = first + lane;
            const double hueRadians = double(hue) / 180.0 * pi;
            out[hue - firstHue] = answerOf(quick[lane], terms[hue], chroma, y, hueRadians);
        }
    }
}

Hct::LongSolveScope::LongSolveScope() {
    ++longSolveScopes;
}

Hct::LongSolveScope::~LongSolveScope() {
    --longSolveScopes;
}

}  // namespace ostrune
