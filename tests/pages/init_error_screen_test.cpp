// The start-up failure page: the clipboard text, the snack bar, scrolling past the button and
// the stack box's colours.
#include "pages/error/init_error_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "virtual_scheduler.h"

using namespace ostrune;

namespace {

// Holds a virtual clock so that the snack bar's lifetime can be stepped through exactly, without
// real waiting.
struct InitErrorScreenTest : ::testing::Test {
    test::VirtualScheduler clock;

    // The caller owns the returned screen. The theme is provided before showing, and events are
    // processed once afterwards so that layout is done and positions can be read. The scheme's
    // seed is repeated in the colour test below and must stay the same there.
    static std::unique_ptr<InitErrorScreen> show(const QString& error, const QString& stack,
                                                 Brightness brightness = Brightness::light,
                                                 QSize size = {400, 600}) {
        auto screen = std::make_unique<InitErrorScreen>(error, stack);
        AppTheme::provideScope(screen.get(),
                               AppTheme::fromScheme(ColorScheme::fromSeed(
                                   0xFF665390, brightness, DynamicSchemeVariant::tonalSpot)));
        screen->resize(size);
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }
};

TEST_F(InitErrorScreenTest, CopyPutsExactlyFiveLinesAndShowsTheSnackBarEachTime) {
    const auto screen = show(QStringLiteral("E"), QStringLiteral("S"));
    EXPECT_EQ(screen->snackBar(), nullptr);
    QTest::mouseClick(screen->copyButton(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    // Splitting keeps empty parts, so the blank line counts as the third entry and a trailing
    // newline would show up as a sixth.
    EXPECT_EQ(copied.split(QLatin1Char('\n')),
              (QStringList{"=== ERROR ===", "E", "", "=== STACK TRACE ===", "S"}));
    EXPECT_FALSE(copied.endsWith(QLatin1Char('\n')));
    ASSERT_NE(screen->snackBar(), nullptr);
    EXPECT_NE(screen->snackBar()->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(screen->snackBar()->findChild<QLabel*>()->text(),
              "Error details copied to clipboard");

    // The presses come at 0 and 1500 ms. At 3000 the first bar's 2 s are over, so a bar still
    // present belongs to the second press, which ends at 3500; at 3600 nothing may be left.
    clock.advance(std::chrono::milliseconds(1500));
    // Emptied first, since otherwise the old text would pass the comparison even if the second
    // press copied nothing.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(screen->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied) << "the same text again";
    clock.advance(std::chrono::milliseconds(1500));
    EXPECT_NE(screen->snackBar(), nullptr) << "the second press shows it for its own 2 s";
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(screen->snackBar(), nullptr);
}

TEST_F(InitErrorScreenTest, TextsAreSelectablePlainTextAndALongTraceScrollsClearOfTheButton) {
    QStringList lines;
    // Both %1 places take the same number. The tags are there to show up as text, and 200 lines
    // are far more than the 600 px window can hold.
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("#%1 <b>frame</b> at main.cpp:%1").arg(i);
    const auto screen = show(QStringLiteral("<i>boom</i>"), lines.join(QLatin1Char('\n')));
    EXPECT_EQ(screen->errorText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(screen->stackText()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(screen->stackText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(screen->errorText()->textInteractionFlags() & Qt::TextSelectableByMouse);

    QScrollBar* bar = screen->body()->verticalScrollBar();
    // Without a scroll range the position check below would prove nothing about scrolling.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QWidget* box = screen->stackBox();
    // The point at y = height is the box's lower edge, just past its last pixel, mapped into the
    // screen. The button's geometry is relative to its parent, so the two compare directly only
    // while the button sits in the screen itself.
    const int boxBottom = box->mapTo(screen.get(), QPoint(0, box->height())).y();
    const int buttonTop = screen->copyButton()->geometry().top();
    EXPECT_LT(boxBottom, buttonTop) << "the last line lies above the floating button";
}

TEST_F(InitErrorScreenTest, TheStackBoxIsGreyByBrightness) {
    struct Row {
        Brightness brightness;
        QRgb fill;
    };
    // These greys are fixed per brightness and do not come from the scheme. They carry full alpha
    // because a pixel read from the image does too.
    for (const Row& row : {Row{Brightness::light, 0xFFEEEEEE}, Row{Brightness::dark, 0xFF212121}}) {
        SCOPED_TRACE(row.brightness == Brightness::dark ? "dark" : "light");
        const auto screen = show(QStringLiteral("E"), QStringLiteral("S"), row.brightness);
        const QImage image = screen->stackBox()->grab().toImage();
        // Taken 4 px below the top edge at mid-width, so that it hits the fill above the text and
        // away from the corners.
        EXPECT_EQ(image.pixel(image.width() / 2, 4), row.fill);
        const ColorScheme scheme =
            ColorScheme::fromSeed(0xFF665390, row.brightness, DynamicSchemeVariant::tonalSpot);
        const QImage bar = screen->appBar()->grab().toImage();
        // Near the right end of the bar, at half height, where only the background is expected.
        EXPECT_EQ(bar.pixel(bar.width() - 2, bar.height() / 2), scheme.roles.error | 0xFF000000);
    }
}

}  // namespace
