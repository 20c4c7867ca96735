#include "theme/color/quick_power.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace ostrune::color {

namespace {

// Within about 1e-15 of std::log and std::exp for the sizes a solve meets, at a fraction of
// std::pow's cost.
struct QuickPowerTables {
    static constexpr int kBits = 8;
    static constexpr int kSize = 1 << kBits;
    // Per interval of the mantissa [1, 2): about the inverse of its centre, and minus the
    // logarithm of that inverse, so that log m = log(m * inverse) + minusLogInverse.
    std::array<double, kSize> inverse{};
    std::array<double, kSize> minusLogInverse{};
    // 2^(i / 256).
    std::array<double, kSize> exp2Fraction{};

    QuickPowerTables() {
        for (int i = 0; i < kSize; ++i) {
            inverse[i] = 1.0 / (1.0 + (i + 0.5) / kSize);
            minusLogInverse[i] = -std::log(inverse[i]);
            exp2Fraction[i] = std::exp2(double(i) / kSize);
        }
    }
};

const QuickPowerTables& quickPowerTables() {
    static const QuickPowerTables instance;
    return instance;
}

// ln 2 split so that a multiple of the high part by a small integer is exact.
constexpr double kLn2High = 0x1.62e42fefa38p-1;
constexpr double kLn2Low = 0x1.ef35793c7673p-45;

}  // namespace

double quickLog(double x) {
    const QuickPowerTables& tables = quickPowerTables();
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const double exponent = double(int(bits >> 52) - 1023);
    const auto index =
        std::size_t((bits >> (52 - QuickPowerTables::kBits)) & (QuickPowerTables::kSize - 1));
    const double mantissa =
        std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u);
    // |r| < 1/500: the series' next term is below 1e-17.
    const double r = mantissa * tables.inverse[index] - 1.0;
    const double r2 = r * r;
    const double series = r - r2 * 0.5 + r2 * r * ((1.0 / 3.0) - r * 0.25 + r2 * 0.2);
    return (exponent * kLn2High + tables.minusLogInverse[index]) + (exponent * kLn2Low + series);
}

double quickExp(double y) {
    const QuickPowerTables& tables = quickPowerTables();
    constexpr int kSize = QuickPowerTables::kSize;
    constexpr double kSteps = kSize;
    // Adding 1.5 * 2^52 and taking it away rounds to a whole number of steps.
    constexpr double kShift = 0x1.8p52;
    const double shifted = y * (kSteps / std::numbers::ln2) + kShift;
    const double n = shifted - kShift;
    const auto steps = static_cast<std::int64_t>(n);
    // |s| <= ln 2 / 512: the series' next term is below 1e-16.
    const double s = (y - n * (kLn2High / kSteps)) - n * (kLn2Low / kSteps);
    const double expS = 1.0 + s * (1.0 + s * (0.5 + s * ((1.0 / 6.0) + s * (1.0 / 24.0))));
    // 2^(steps / 256): the table's fraction with the whole part added to its exponent.
    const std::uint64_t scaled =
        std::bit_cast<std::uint64_t>(tables.exp2Fraction[std::size_t(steps & (kSize - 1))]) +
        (std::uint64_t(steps >> QuickPowerTables::kBits) << 52);
    return std::bit_cast<double>(scaled) * expS;
}

}  // namespace ostrune::color
