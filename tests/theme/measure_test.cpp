/*
 * Tests text measuring at a given text scale, together with the text styles and the theme it
 * measures. The height getters of Measure lay a style out on first use and answer from a cache
 * afterwards, which layoutCount makes visible. The compute methods take a TextElement and an
 * optional width and report size, line count or overflow. The expected pixel values come from the
 * Material 3 text theme.
 */
#include "theme/measure.h"

#include <gtest/gtest.h>

using namespace ostrune;

namespace {

TEST(Measure, FirstReadOfAHeightLaysOutOnceThenHitsTheCache) {
    // Not const, because the height getters fill the cache; the compute methods work on a const
    // Measure.
    Measure measure = Measure::of(1.0);
    EXPECT_EQ(measure.layoutCount(), 0);
    const double height = measure.titleMediumHeight();
    EXPECT_EQ(measure.layoutCount(), 1);
    EXPECT_EQ(measure.titleMediumHeight(), height);
    EXPECT_EQ(measure.titleMediumHeight(), height);
    EXPECT_EQ(measure.layoutCount(), 1);
    measure.bodySmallHeight();
    EXPECT_EQ(measure.layoutCount(), 2) << "each style has its own entry";
    EXPECT_DOUBLE_EQ(height, 24) << "title medium: 16 px on a 24 px line";
}

TEST(Measure, HeightsFollowTheFactor) {
    Measure small = Measure::of(0.8);
    Measure large = Measure::of(1.4);
    using Getter = double (Measure::*)();
    for (Getter getter :
         {&Measure::bodySmallHeight, &Measure::bodyMediumHeight, &Measure::bodyLargeHeight,
          &Measure::labelSmallHeight, &Measure::titleMediumHeight, &Measure::titleSmallHeight}) {
        EXPECT_GT((large.*getter)(), (small.*getter)());
    }
}

TEST(Measure, OverflowAtAWidthWithTheLineLimit) {
    const Measure measure = Measure::of(1.0);
    TextElement element{QStringLiteral("a rather long label for a narrow row"),
                        TextTheme::material3().bodyMedium,
                        1,
                        Qt::LeftToRight,
                        {}};
    // With no width given the text stays on one line, so this is the room it needs.
    const double natural = measure.computeTextSize(element).width();
    EXPECT_GT(natural, 100);
    // One pixel to spare keeps rounding from counting as overflow.
    EXPECT_FALSE(measure.computeTextIsOverflow(element, natural + 1));
    EXPECT_TRUE(measure.computeTextIsOverflow(element, natural / 2));

    element.maxLines = 3;
    EXPECT_FALSE(measure.computeTextIsOverflow(element, natural / 2 + 10)) << "wraps instead";
    // Lines break between words, not exactly at half, so 10 px of slack lets two lines hold the
    // text; at 20 px each they are 40 high.
    const LaidOutText wrapped = measure.computeText(element, natural / 2 + 10);
    EXPECT_EQ(wrapped.lineCount(), 2);
    EXPECT_DOUBLE_EQ(wrapped.size().height(), 40);

    // No value means no limit on lines.
    element.maxLines.reset();
    element.data = QStringLiteral("one\ntwo\nthree");
    EXPECT_EQ(measure.computeText(element).lineCount(), 3) << "hard breaks end lines";
}

TEST(TextStyleExtension, VariantsOfAStyle) {
    TextStyle style = TextTheme::material3().bodyMedium;
    EXPECT_EQ(TextStyleExtension::toBold(style).fontWeight, 700);
    EXPECT_EQ(TextStyleExtension::toSoftBold(style).fontWeight, 500);
    EXPECT_FALSE(TextStyleExtension::toLight(style).color) << "no colour stays none";
    EXPECT_FALSE(TextStyleExtension::toLighter(style).color);
    style.color = QColor::fromRgba(0x40102030);
    // The alpha is replaced, not multiplied: 0x40 becomes 0xCC, 80% of 255, and 0x99, 60%, in the
    // next check.
    EXPECT_EQ(TextStyleExtension::toLight(style).color, QColor::fromRgba(0xCC102030));
    EXPECT_EQ(TextStyleExtension::toLighter(style).color, QColor::fromRgba(0x99102030));
    // The step is added to the size: 14 + 2 = 16.
    EXPECT_EQ(TextStyleExtension::adjustSize(style, 2).fontSize, 16.0);
    EXPECT_EQ(TextStyleExtension::toJetBrainsMono(style).toFont().families(),
              QStringList{"JetBrains Mono"});
    // Without a size there is nothing to add to, so adjustSize throws instead of assuming one.
    style.fontSize.reset();
    EXPECT_THROW(TextStyleExtension::adjustSize(style, 2), std::logic_error);
}

TEST(TextTheme, ScalesSizesLinearly) {
    const TextTheme base = TextTheme::material3();
    const TextTheme large = base.scaled(1.4);
    EXPECT_DOUBLE_EQ(*large.displayLarge.fontSize, 57 * 1.4);
    EXPECT_DOUBLE_EQ(*large.labelSmall.fontSize, 11 * 1.4);
    EXPECT_DOUBLE_EQ(large.bodyLarge.lineHeight(), 24 * 1.4);
    // Letter spacing is left alone; only sizes, and the line heights with them, grow.
    EXPECT_EQ(large.titleMedium.letterSpacing, base.titleMedium.letterSpacing);
    EXPECT_EQ(base.scaled(1.0), base);
}

}  // namespace
