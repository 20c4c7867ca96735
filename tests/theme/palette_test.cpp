/*
 * Tests the colour building blocks behind the theme: tonal palettes, the temperature cache with
 * its hue ring, and the lifting of disliked colours. Golden rows are turned into inputs, and
 * results are compared as hex text, so that a failure shows readable colours. Other tests compare
 * a cached or piecewise result with one computed afresh, which guards the shortcuts rather than
 * the colour formulas.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "golden.h"
#include "theme/color/dislike.h"
#include "theme/color/hct.h"
#include "theme/color/temperature_cache.h"
#include "theme/color/tonal_palette.h"

namespace ostrune {
namespace {

using test::argbOf;
using test::hexOf;

// The file is parsed once and shared by the tests. If loading fails, only the first caller records
// it; later ones get the same empty object and stop at their own check for empty rows.
QJsonObject paletteGolden() {
    static const QJsonObject golden = test::loadGolden(QStringLiteral("palettes.json"));
    return golden;
}

QStringList hexes(const QList<Hct>& colors) {
    QStringList out;
    for (const Hct& hct : colors)
        out.append(hexOf(hct.toArgb()));
    return out;
}

QStringList strings(const QJsonArray& array) {
    QStringList out;
    for (const QJsonValue& value : array)
        out.append(value.toString());
    return out;
}

// Includes a yellow (hue 111), whose tone 99 is the mean of tones 98 and 100.
TEST(TonalPaletteTest, KeyColourAndTonesMatchTheOracle) {
    const QJsonArray tones = paletteGolden().value(QStringLiteral("tones")).toArray();
    const QJsonArray palettes = paletteGolden().value(QStringLiteral("palettes")).toArray();
    ASSERT_FALSE(palettes.isEmpty());
    for (const QJsonValue& value : palettes) {
        // A row holds hue, chroma, the key colour and then one colour for each entry of tones, in
        // the same order.
        const QJsonArray row = value.toArray();
        const double hue = row[0].toDouble();
        const double chroma = row[1].toDouble();
        SCOPED_TRACE(testing::Message() << "hue " << hue << " chroma " << chroma);
        const TonalPalette palette = TonalPalette::fromHueAndChroma(hue, chroma);
        EXPECT_EQ(hexOf(palette.keyColor().toArgb()), row[2].toString());
        QStringList actual;
        for (const QJsonValue& tone : tones)
            actual.append(hexOf(palette.tone(tone.toDouble())));
        EXPECT_EQ(actual, strings(row[3].toArray()));
    }
}

// The cache is small and fills up: asking a palette twice, in any order and for more tones
// than it keeps, gives what a fresh palette gives.
TEST(TonalPaletteTest, RepeatedAndManyTonesEqualFreshOnes) {
    const TonalPalette palette = TonalPalette::fromHueAndChroma(282.8, 48.0);
    // The second round asks again for tones that the first may have pushed out of the cache.
    for (int round = 0; round < 2; ++round) {
        // Steps of 3 from 100 end at 1, which makes 34 whole tones and, with the halves, 68
        // different keys a round.
        for (int tone = 100; tone >= 0; tone -= 3) {
            EXPECT_EQ(palette.tone(tone), Hct::from(282.8, 48.0, tone).toArgb()) << tone;
            EXPECT_EQ(palette.tone(tone + 0.5), Hct::from(282.8, 48.0, tone + 0.5).toArgb());
        }
    }
    const TonalPalette fromColour = TonalPalette::fromArgb(0xFF665390);
    // A palette made from a colour keeps that very colour as its key instead of searching for one
    // by hue and chroma.
    EXPECT_EQ(fromColour.keyColor().toArgb(), 0xFF665390u);
    EXPECT_EQ(fromColour.hue(), Hct::fromArgb(0xFF665390).hue());
}

TEST(TemperatureCacheTest, ComplementAndAnalogousColoursMatchTheOracle) {
    const QJsonArray rows = paletteGolden().value(QStringLiteral("temperature")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    for (const QJsonValue& value : rows) {
        const QJsonArray row = value.toArray();
        SCOPED_TRACE(row[0].toString().toStdString());
        const TemperatureCache cache(Hct::fromArgb(argbOf(row[0])));
        EXPECT_EQ(hexOf(cache.complement().toArgb()), row[1].toString());
        // The row holds the input, its complement, the colours for these arguments and last those
        // for the defaults.
        EXPECT_EQ(hexes(cache.analogous(3, 6)), strings(row[2].toArray()));
        EXPECT_EQ(hexes(cache.analogous()), strings(row[3].toArray()));
    }
}

// A ring filled piece by piece, in any order, holds every whole hue's colour and temperature,
// and the cache made from it gives the oracle's answers.
TEST(TemperatureCacheTest, ARingFilledInPiecesIsTheWholeRing) {
    const QJsonArray rows = paletteGolden().value(QStringLiteral("temperature")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    // (first hue, count) in the order filled.
    const std::vector<std::vector<std::pair<int, int>>> splits = {
        {{0, 360}},
        {{300, 60}, {0, 60}, {120, 60}, {60, 60}, {240, 60}, {180, 60}},
        {{356, 4}, {4, 352}, {0, 4}},
    };
    for (const QJsonValue& value : rows) {
        const QJsonArray row = value.toArray();
        const Hct input = Hct::fromArgb(argbOf(row[0]));
        // Each split covers all 360 hues once. The last one starts at the top end with 356 to 359,
        // goes on with 4 to 355 and ends with 0 to 3.
        for (std::size_t split = 0; split < splits.size(); ++split) {
            SCOPED_TRACE(row[0].toString().toStdString() + " split " + std::to_string(split));
            HueRing ring;
            // Marker values: a hue that no piece reaches keeps them and is counted as wrong below.
            ring.argbs.fill(0x12345678);
            ring.temperatures.fill(-100.0);
            for (const auto& [first, count] : splits[split])
                ring.fill(input, first, count);
            // Counted so that a broken ring gives one failure and not hundreds.
            int wrong = 0;
            for (int hue = 0; hue < 360; ++hue) {
                const QRgb argb = Hct::argbFrom(hue, input.chroma(), input.tone());
                // Exact comparison, also of the temperatures: a piece must do the same calculation
                // as a single hue does, wherever it starts.
                if (ring.argbs[hue] != argb ||
                    ring.temperatures[hue] != TemperatureCache::rawTemperature(Hct::fromArgb(argb)))
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0);
            // Built on the prepared ring, the cache must answer just as one made from the input
            // alone.
            const TemperatureCache cache(input, &ring);
            EXPECT_EQ(hexOf(cache.complement().toArgb()), row[1].toString());
            EXPECT_EQ(hexes(cache.analogous(3, 6)), strings(row[2].toArray()));
        }
    }
}

// The arguments are the angle, the start and the end. From 350 up to 20 the range passes 0, so 355
// and 5 lie inside and 180 does not.
TEST(TemperatureCacheTest, IsBetweenFollowsIncreasingHueAcrossZero) {
    EXPECT_TRUE(TemperatureCache::isBetween(50, 40, 60));
    EXPECT_FALSE(TemperatureCache::isBetween(70, 40, 60));
    EXPECT_TRUE(TemperatureCache::isBetween(5, 350, 20));
    EXPECT_TRUE(TemperatureCache::isBetween(355, 350, 20));
    EXPECT_FALSE(TemperatureCache::isBetween(180, 350, 20));
}

// Dark yellow-greens are lifted to tone 70; hue, chroma and tone are judged rounded.
TEST(DislikeTest, OnlyDarkYellowGreensAreLifted) {
    struct Case {
        QRgb argb;
        bool disliked;
    };
    // Hue, chroma, tone from the oracle; the verdicts agree with its analyser.
    const Case cases[] = {
        {0xFF807020, true},   // 98.9, 36.5, 47.3
        {0xFF7A7A1E, true},   // 111.07 (rounds to 111), 41.9, 49.7
        {0xFF6B7A1E, false},  // hue 120.1
        {0xFFFFFF00, false},  // tone 97.1
        {0xFF795548, false},  // hue 38.7
        {0xFF808080, false},  // chroma 1.9
    };
    for (const Case& c : cases) {
        const Hct hct = Hct::fromArgb(c.argb);
        SCOPED_TRACE(hexOf(c.argb).toStdString());
        EXPECT_EQ(isDisliked(hct), c.disliked);
        const Hct fixed = fixIfDisliked(hct);
        if (c.disliked) {
            EXPECT_NEAR(fixed.tone(), 70.0, 0.5);
            EXPECT_NEAR(fixed.hue(), hct.hue(), 2.0);
            // A lifted colour is no longer disliked, so applying the fix again changes nothing.
            EXPECT_FALSE(isDisliked(fixed));
        } else {
            // A colour that is not disliked comes back exactly, not merely close.
            EXPECT_EQ(fixed.toArgb(), c.argb);
        }
    }
}

}  // namespace
}  // namespace ostrune
