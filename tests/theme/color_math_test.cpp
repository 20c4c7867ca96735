#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "golden.h"
#include "theme/color/color_math.h"
#include "theme/color/contrast.h"
#include "theme/color/hct.h"
#include "theme/color/quick_power.h"

namespace ostrune {
namespace {

using namespace color;

using test::argbOf;
using test::hexOf;

QJsonObject hctGolden() {
    static const QJsonObject golden = test::loadGolden(QStringLiteral("hct.json"));
    return golden;
}

TEST(HctTest, HueChromaAndToneOfColoursMatchTheOracle) {
    const QJsonArray rows = hctGolden().value(QStringLiteral("fromArgb")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    for (const QJsonValue& value : rows) {
        const QJsonArray row = value.toArray();
        const Hct hct = Hct::fromArgb(argbOf(row[0]));
        SCOPED_TRACE(row[0].toString().toStdString());
        EXPECT_NEAR(hct.hue(), row[1].toDouble(), 1e-9);
        EXPECT_NEAR(hct.chroma(), row[2].toDouble(), 1e-9);
        EXPECT_NEAR(hct.tone(), row[3].toDouble(), 1e-9);
        EXPECT_EQ(hct.toArgb(), argbOf(row[0]));
    }
}

// Includes chroma beyond the gamut, hues outside 0-360 and tones at the very ends.
TEST(HctTest, ColoursFromHueChromaAndToneMatchTheOracle) {
    const QJsonArray rows = hctGolden().value(QStringLiteral("from")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    for (const QJsonValue& value : rows) {
        const QJsonArray row = value.toArray();
        const double hue = row[0].toDouble();
        const double chroma = row[1].toDouble();
        const double tone = row[2].toDouble();
        EXPECT_EQ(hexOf(Hct::from(hue, chroma, tone).toArgb()), row[3].toString())
            << hue << ' ' << chroma << ' ' << tone;
    }
}

// Any sRGB colour is reachable, so asking for its own hue, chroma and tone gives it back.
TEST(HctTest, OwnHueChromaAndToneGiveTheColourBackOverAnSrgbGrid) {
    int checked = 0;
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                const Hct hct = Hct::fromArgb(qRgb(r, g, b));
                const Hct back = Hct::from(hct.hue(), hct.chroma(), hct.tone());
                SCOPED_TRACE(hexOf(qRgb(r, g, b)).toStdString());
                EXPECT_NEAR(back.tone(), hct.tone(), 0.5);
                EXPECT_GE(back.chroma(), hct.chroma() - 0.5);
                // Near greys the hue carries no meaning.
                if (hct.chroma() >= 1.0) {
                    EXPECT_LE(differenceDegrees(back.hue(), hct.hue()), 1.0);
                }
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 18 * 18 * 18);
}

// Chroma 200 exists at no hue: the answer keeps hue and tone and takes what chroma the gamut
// has. 8-bit channels limit how close the hue can come at the gamut's edge.
TEST(HctTest, ChromaBeyondTheGamutKeepsTheAskedHueAndTone) {
    for (int hue = 0; hue < 360; hue += 3) {
        for (int tone = 20; tone <= 80; tone += 10) {
            const Hct hct = Hct::from(hue, 200.0, tone);
            SCOPED_TRACE(testing::Message() << hue << ' ' << tone);
            EXPECT_NEAR(hct.tone(), tone, 0.5);
            EXPECT_LE(differenceDegrees(hct.hue(), hue), 2.0);
            EXPECT_LT(hct.chroma(), 200.0);
            // The most the gamut has: no more is found by asking for just a little less.
            EXPECT_GE(hct.chroma(), Hct::from(hue, hct.chroma() - 2.0, tone).chroma());
        }
    }
}

// The quick solve decides a colour only where the long one surely agrees. Rings of whole hues
// at one chroma and tone are what temperatures ask for, solved side by side and one by one;
// scattered hues and the edges of the range are checked too.
TEST(HctTest, QuickAndLongSolvesGiveTheSameColours) {
    int mismatches = 0;
    int compared = 0;
    const auto compare = [&](double hue, double chroma, double tone, QRgb quick) {
        const Hct::LongSolveScope longSolve;
        const QRgb exact = Hct::argbFrom(hue, chroma, tone);
        ++compared;
        if (exact != quick && ++mismatches <= 10) {
            ADD_FAILURE() << "hue " << hue << " chroma " << chroma << " tone " << tone << ": "
                          << hexOf(quick).toStdString() << " against "
                          << hexOf(exact).toStdString();
        }
    };
    std::mt19937_64 random(77);
    std::uniform_real_distribution<double> chromaOf(0.0, 150.0);
    std::uniform_real_distribution<double> toneOf(0.0, 100.0);
    std::uniform_real_distribution<double> hueOf(0.0, 360.0);
    std::vector<std::pair<double, double>> rings = {{200.0, 50.0}, {200.0, 0.5},  {200.0, 99.5},
                                                    {48.0, 40.0},  {0.001, 50.0}, {16.0, 100.0}};
    while (rings.size() < 100)
        rings.emplace_back(chromaOf(random), toneOf(random));
    for (const auto& [chroma, tone] : rings) {
        const std::array<QRgb, 360> ring = Hct::argbsOfWholeHues(chroma, tone);
        for (int hue = 0; hue < 360; ++hue) {
            compare(hue, chroma, tone, ring[hue]);
            compare(hue, chroma, tone, Hct::argbFrom(hue, chroma, tone));
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const double hue = hueOf(random);
        const double chroma = chromaOf(random);
        const double tone = toneOf(random);
        compare(hue, chroma, tone, Hct::argbFrom(hue, chroma, tone));
    }
    EXPECT_EQ(mismatches, 0) << "of " << compared;
}

// The quick solve's bounds rest on its powers lying within 1e-13 of std::pow's wherever
// |k log x| < 100, for the exponents it uses, and for t's power of two logarithms.
TEST(QuickPowerTest, PowersLieWithinTheirBoundOfTheLibrarys) {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> logOf(-100.0, 100.0);
    double worst = 0.0;
    for (const double k : {1.0 / 0.42, 1.0 / 0.9, -0.5 / 0.9, 0.76, 1.0, 0.5}) {
        for (int i = 0; i < 100000; ++i) {
            const double x = std::exp(logOf(random) / std::abs(k));
            if (!std::isnormal(x))
                continue;
            const double exact = std::pow(x, k);
            worst = std::max(worst, std::abs(quickExp(k * quickLog(x)) / exact - 1.0));
        }
    }
    // Chromas up to 200 and down to 1e-4, J up to about 110.
    std::uniform_real_distribution<double> logChromaOf(-10.0, 5.5);
    std::uniform_real_distribution<double> logJOf(-12.0, 0.1);
    for (int i = 0; i < 100000; ++i) {
        const double chroma = std::exp(logChromaOf(random));
        const double j = std::exp(logJOf(random));
        const double exact = std::pow(chroma / std::sqrt(j), 1.0 / 0.9);
        const double quick = quickExp((quickLog(chroma) - 0.5 * quickLog(j)) * (1.0 / 0.9));
        worst = std::max(worst, std::abs(quick / exact - 1.0));
    }
    // Whole powers of two and the edges of the tables' intervals.
    for (int e = -60; e <= 60; ++e) {
        for (const double m : {1.0, 1.0 + 1.0 / 256.0, 1.5, 2.0 - 1e-15}) {
            const double x = std::ldexp(m, e);
            worst = std::max(worst, std::abs(quickExp(quickLog(x)) / x - 1.0));
        }
    }
    EXPECT_LT(worst, 1e-13);
}

TEST(HctTest, AlphaHasNoPartInHueChromaAndTone) {
    const Hct opaque = Hct::fromArgb(0xFF665390);
    const Hct clear = Hct::fromArgb(0x00665390);
    EXPECT_EQ(clear.hue(), opaque.hue());
    EXPECT_EQ(clear.chroma(), opaque.chroma());
    EXPECT_EQ(clear.tone(), opaque.tone());
}

TEST(ContrastTest, RatiosAndToneSearchesMatchTheOracle) {
    const QJsonArray rows = hctGolden().value(QStringLiteral("contrast")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    for (const QJsonValue& value : rows) {
        const QJsonArray row = value.toArray();
        const QString function = row[0].toString();
        const double a = row[1].toDouble();
        const double b = row[2].toDouble();
        double actual = NAN;
        if (function == QStringLiteral("ratioOfTones"))
            actual = contrast::ratioOfTones(a, b);
        else if (function == QStringLiteral("lighter"))
            actual = contrast::lighter(a, b);
        else if (function == QStringLiteral("darker"))
            actual = contrast::darker(a, b);
        else if (function == QStringLiteral("lighterUnsafe"))
            actual = contrast::lighterUnsafe(a, b);
        else if (function == QStringLiteral("darkerUnsafe"))
            actual = contrast::darkerUnsafe(a, b);
        EXPECT_NEAR(actual, row[3].toDouble(), 1e-9)
            << function.toStdString() << ' ' << a << ' ' << b;
    }
}

TEST(ContrastTest, LightnessConversionsMatchTheOracle) {
    const QJsonArray rows = hctGolden().value(QStringLiteral("lstar")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    for (const QJsonValue& value : rows) {
        const QJsonArray row = value.toArray();
        const double lstar = row[0].toDouble();
        EXPECT_NEAR(yFromLstar(lstar), row[1].toDouble(), 1e-9) << lstar;
        EXPECT_EQ(hexOf(argbFromLstar(lstar)), row[2].toString()) << lstar;
        EXPECT_NEAR(lstarFromY(yFromLstar(lstar)), lstar, 1e-9);
    }
    // Greys keep their lightness through a round trip, within 8-bit steps.
    for (int grey = 0; grey <= 255; grey += 5) {
        const QRgb argb = qRgb(grey, grey, grey);
        EXPECT_EQ(argbFromLstar(lstarFromArgb(argb)), argb) << grey;
    }
}

// Linear light to 8-bit codes: the code the sRGB curve itself rounds to, for every code, a hair
// either side of every step between two codes, and outside the range.
TEST(ColorMathTest, DelinearizedGivesTheCurvesCodeAtEveryStep) {
    const auto curve = [](double component) {
        const double normalized = component / 100.0;
        const double gamma = normalized <= 0.0031308
                                 ? normalized * 12.92
                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
        return static_cast<int>(std::clamp(roundHalfUp(gamma * 255.0), 0.0, 255.0));
    };
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(delinearized(linearized(code)), code);
    for (int code = 0; code < 255; ++code) {
        const double gamma = (code + 0.5) / 255.0;
        const double step = gamma <= 0.04045 ? gamma / 12.92 * 100.0
                                             : std::pow((gamma + 0.055) / 1.055, 2.4) * 100.0;
        for (double value : {step, std::nextafter(step, 0.0), std::nextafter(step, 200.0),
                             step * (1 - 1e-12), step * (1 + 1e-12), step * (1 - 1e-9),
                             step * (1 + 1e-9), step * (1 - 1e-6), step * (1 + 1e-6)})
            EXPECT_EQ(delinearized(value), curve(value)) << code << ' ' << value;
    }
    for (double value : {-5.0, 0.0, 0.313, 99.9999, 100.0, 100.5, 250.0})
        EXPECT_EQ(delinearized(value), curve(value)) << value;
}

// The quotient from one division can be one off beside a multiple of the divisor: the remainder
// must still be the library's, bit for bit.
TEST(ColorMathTest, PositiveFmodGivesTheLibrarysRemainder) {
    const auto same = [](double value, double divisor) {
        const double ours = positiveFmod(value, divisor);
        const double library = std::fmod(value, divisor);
        return std::memcmp(&ours, &library, sizeof ours) == 0;
    };
    const double twoPi = std::numbers::pi * 2.0;
    for (const double divisor : {twoPi, 360.0}) {
        for (int k = 0; k <= 200; ++k) {
            const double multiple = k * divisor;
            for (double value : {multiple, std::nextafter(multiple, 0.0),
                                 std::nextafter(multiple, 1e9), multiple + divisor / 2})
                EXPECT_TRUE(same(value, divisor)) << divisor << ' ' << k << ' ' << value;
        }
    }
    std::mt19937_64 random(77);
    std::uniform_real_distribution<double> spread(0.0, 40.0);
    for (int i = 0; i < 20000; ++i) {
        const double value = spread(random);
        EXPECT_TRUE(same(value, twoPi)) << value;
        EXPECT_TRUE(same(value * 30.0, 360.0)) << value * 30.0;
    }
}

}  // namespace
}  // namespace ostrune
