/*
 * Checks the widgets that fill an empty or waiting page: the themed drawings, the column that
 * stacks a drawing over its label, and the circular loader. The colour test hangs a theme on a
 * root widget, reads the SVG text after its placeholders have been replaced, then swaps the theme
 * on the same root. Layout is measured on a shown window, while the loader's motion runs on the
 * fixture's time and is read at fixed moments of its cycle. The remaining cases compare results of
 * plain calls with expected values.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <limits>
#include <memory>

#include "motion_fixture.h"
#include "theme/app_theme.h"
#include "widgets/status/common_circle_loading.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"
#include "widgets/status/theme_aware_svg.h"

namespace ostrune {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

AppTheme themeOf(QRgb seed, Brightness brightness) {
    return AppTheme::fromScheme(
        ColorScheme::fromSeed(seed, brightness, DynamicSchemeVariant::tonalSpot));
}

// The value is written as hex with alpha in front, so the cut removes the alpha: 80123456 becomes
// 123456. Leading zeros of the colour survive because the alpha digits stand before them.
TEST(ColorToHexTest, CutsTheFirstTwoDigitsOfTheArgbValue) {
    struct Case {
        QColor colour;
        const char* hex;
    } cases[] = {
        {QColor(0x67, 0x50, 0xA4), "6750a4"},
        {QColor(0x00, 0x00, 0x0A), "00000a"},
        {QColor(0x12, 0x34, 0x56, 0x80), "123456"},
        // Alpha below 16 has one digit only, so a colour digit goes with the cut.
        {QColor(0x12, 0x34, 0x56, 0x05), "23456"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorToHex(c.colour), c.hex) << c.hex;
}

TEST(EmptyIllustrationTest, EveryPlaceholderTakesTheSchemeColour) {
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const AppTheme theme = themeOf(0xFF2E7D32, brightness);
        const ColorRoles& roles = theme.colorScheme.roles;
        QWidget root;
        AppTheme::provideScope(&root, theme);
        // The order matters below, where index 0, 1 and 2 are read as the log, proxy and data
        // drawings.
        QList<EmptyIllustration*> views = {
            new LogEmptyIllustration(&root),       new ProxyEmptyIllustration(&root),
            new DataEmptyIllustration(&root),      new ProfileEmptyIllustration(&root),
            new ScriptEmptyIllustration(&root),    new RuleEmptyIllustration(&root),
            new ConnectionEmptyIllustration(&root)};
        const std::pair<const char*, QRgb> replaced[] = {
            {"#E8DEF8", roles.secondaryContainer},
            {"#6750A4", roles.primary},
            {"#FDF7FF", roles.surface},
            {"#C4C7C5", roles.outlineVariant},
        };
        for (EmptyIllustration* view : views) {
            ThemeAwareSvg* svg = view->drawing();
            ASSERT_FALSE(svg->hasError());
            const QString text = svg->resolvedText();
            for (const auto& [placeholder, rgb] : replaced) {
                // contains() tells upper from lower case and colorToHex writes lower-case digits,
                // so a scheme colour that happens to equal a placeholder would not trip this
                // check.
                EXPECT_FALSE(text.contains(placeholder)) << placeholder;
                EXPECT_TRUE(text.contains("#" + colorToHex(QColor::fromRgba(rgb)))) << placeholder;
            }
        }
        EXPECT_EQ(views[0]->badgeColor(), QColor::fromRgba(roles.primaryContainer));
        EXPECT_EQ(views[1]->badgeColor(), QColor::fromRgba(roles.secondaryContainer));

        // A change of theme recolours at once.
        const AppTheme other = themeOf(0xFFB3261E, brightness);
        // No event loop runs before the text is read again, so the new colours have to be there by
        // the time resolvedText() returns.
        AppTheme::provideScope(&root, other);
        EXPECT_TRUE(views[2]->drawing()->resolvedText().contains(
            "#" + colorToHex(QColor::fromRgba(other.colorScheme.roles.primary))));
    }
}

TEST(NullStatusTest, UnreadableAssetShowsTheErrorIconAndTheLabel) {
    QWidget root;
    AppTheme::provideScope(&root, themeOf(0xFF6750A4, Brightness::light));
    auto* layout = new QHBoxLayout(&root);
    auto* illustration = new EmptyIllustration(":/assets/images/empty/missing.svg",
                                               &ColorRoles::secondaryContainer, RoundedStar{});
    auto* status = new NullStatus("Nothing here", illustration);
    layout->addWidget(status);
    root.resize(400, 600);
    root.show();
    EXPECT_TRUE(illustration->drawing()->hasError());
    EXPECT_TRUE(status->label()->isVisible());
    EXPECT_EQ(status->label()->text(), "Nothing here");
    EXPECT_EQ(status->label()->textFormat(), Qt::PlainText);
    // Stacked: the label 16 below the illustration, both centred across.
    const QRect art = illustration->geometry();
    const QRect text = status->label()->geometry();
    // bottom() is the last row inside the rectangle, one less than top plus height, hence the
    // extra 1.
    EXPECT_EQ(text.top() - art.bottom() - 1, 16);
    // Plain centring would put the column at half of the free height; a quarter less than that is
    // 0.375, so 400 free pixels give y 150 instead of 200.
    const QWidget* column = illustration->parentWidget();
    EXPECT_NEAR(column->geometry().center().x(), status->width() / 2, 1);
    // A quarter of the way from the centre towards the top.
    EXPECT_NEAR(column->y(), (status->height() - column->height()) * 0.375, 1);
}

// An unbounded or negative extent drops out and the smaller of the rest counts, so -1 by 18 gives
// 18. With neither left, the side falls back to 32.
TEST(CircleLoadingTest, SideComesFromTheBoundedExtents) {
    struct Case {
        double w, h, side;
    } cases[] = {{kInf, kInf, 32}, {kInf, 20, 20}, {50, kInf, 50}, {40, 24, 24}, {-1, 18, 18}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CommonCircleLoading::resolveDimension(c.w, c.h), c.side)
            << c.w << " x " << c.h;
}

struct CircleLoadingMotion : test::MotionTest {};

// One swing takes 2000 ms: 3 points at the start, 6 at 500 ms, 9 at 1000 ms and 3 again at 2000
// ms. The turning goes on beside it, a third of a circle in the first 1000 ms.
TEST_F(CircleLoadingMotion, SwellsFromThreeToNinePointsAndTurns) {
    auto* row = new QWidget;
    row->setFixedHeight(20);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* loading = new CommonCircleLoading;
    rowLayout->addWidget(loading, 1);
    layout->addWidget(row);
    window->resize(300, 20);
    window->show();
    EXPECT_DOUBLE_EQ(loading->side(), 20);
    EXPECT_DOUBLE_EQ(loading->pointsValue(), 3);
    advance(500);
    EXPECT_NEAR(loading->pointsValue(), 6, 0.2);
    advance(500);
    EXPECT_NEAR(loading->pointsValue(), 9, 0.1);
    EXPECT_NEAR(loading->turns(), 1.0 / 3, 0.02);
    advance(1000);
    EXPECT_NEAR(loading->pointsValue(), 3, 0.1);

    CommonCircleLoading alone;
    EXPECT_EQ(alone.sizeHint(), QSize(32, 32));
}

TEST(StarPainterTest, RepaintsOnlyForOtherPointsOrColour) {
    // The new painter is asked and the old one passed in; equal points and colour mean that the
    // picture already drawn can stay.
    const StarPainter a(3, Qt::red);
    EXPECT_FALSE(StarPainter(3, Qt::red).shouldRepaint(a));
    EXPECT_TRUE(StarPainter(3.5, Qt::red).shouldRepaint(a));
    EXPECT_TRUE(StarPainter(3, Qt::blue).shouldRepaint(a));
}

}  // namespace
}  // namespace ostrune
