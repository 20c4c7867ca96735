#include <gtest/gtest.h>

#include "golden.h"
#include "theme/color/app_colors.h"
#include "theme/color/blend.h"
#include "theme/color/color_math.h"
#include "theme/color/hct.h"

namespace ostrune {
namespace {

using namespace color;

using test::argbOf;
using test::hexOf;

// The three named colours towards many primaries: differences over 30 degrees (turned by the
// 15-degree cap), under it (turned by half), and a short way that crosses 0 degrees.
TEST(HarmonizeTest, NamedColoursTowardsPrimariesMatchTheOracle) {
    const QJsonArray rows =
        test::loadGolden(QStringLiteral("harmonize.json")).value(QStringLiteral("cases")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    bool capped = false;
    bool halved = false;
    bool acrossZero = false;
    for (const QJsonValue& value : rows) {
        const QJsonArray row = value.toArray();
        const QRgb design = argbOf(row[0]);
        const QRgb source = argbOf(row[1]);
        EXPECT_EQ(hexOf(harmonize(design, source)), row[3].toString())
            << row[0].toString().toStdString() << " towards " << row[1].toString().toStdString();
        const double from = Hct::fromArgb(design).hue();
        const double to = Hct::fromArgb(source).hue();
        capped = capped || row[2].toDouble() > 30.0;
        halved = halved || row[2].toDouble() < 30.0;
        acrossZero = acrossZero || std::abs(from - to) > 180.0;
    }
    EXPECT_TRUE(capped && halved && acrossZero);
    const QList<QRgb> named = {AppColors::green, AppColors::orange, AppColors::greenAccent};
    EXPECT_EQ(named, (QList<QRgb>{0xFF4CAF50, 0xFFFF9800, 0xFF69F0AE}));
}

// Orange (hue 64) towards a primary of hue 359.6 turns down, the short way through 0, not up.
TEST(HarmonizeTest, TurnsTheShortWayRoundAndKeepsChromaAndTone) {
    const Hct design = Hct::fromArgb(AppColors::orange);
    const Hct result = Hct::fromArgb(harmonize(AppColors::orange, 0xFFB4416F));
    EXPECT_NEAR(differenceDegrees(result.hue(), sanitizeDegrees(design.hue() - 15.0)), 0.0, 1.0);
    EXPECT_NEAR(result.tone(), design.tone(), 0.5);
    // Chroma is asked for unchanged; hue 49 at this tone holds less of it.
    EXPECT_LE(result.chroma(), design.chroma() + 0.5);
    // Towards itself nothing moves.
    EXPECT_EQ(harmonize(AppColors::green, AppColors::green), AppColors::green);
}

}  // namespace
}  // namespace ostrune
