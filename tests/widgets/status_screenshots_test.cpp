// The empty states, the busy indicator and the colour-scheme previews in real windows, saved for
// people to look at, with a few pixels checked against the colours that must be there.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "enum/enum_info.h"
#include "models/theme_props.h"
#include "providers/color_scheme.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/common/primary_color_box.h"
#include "widgets/status/common_circle_loading.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"
#include "widgets/status/theme_aware_svg.h"

using namespace ostrune;

namespace {

// The theme is set on the window itself, so widgets placed inside later find it by looking up
// their parents, and the scheme's surface colour fills the ground behind them. The window has no
// parent, so the returned pointer owns it together with what is laid out in it.
std::unique_ptr<QWidget> themedWindow(Brightness brightness, QSize size) {
    const ColorScheme scheme = ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                                     brightness, DynamicSchemeVariant::content);
    auto w = std::make_unique<QWidget>();
    AppTheme::provideScope(w.get(), AppTheme::fromScheme(scheme));
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    w->resize(size);
    return w;
}

// The index follows the names array of the test below, so a caption fits its picture only while
// both lists keep the same order. Index 6 takes the default branch, as would a number outside 0 to
// 5. The widget comes back without a parent and needs a layout to adopt it.
QWidget* illustrationAt(int index) {
    switch (index) {
        case 0:
            return new ConnectionEmptyIllustration;
        case 1:
            return new DataEmptyIllustration;
        case 2:
            return new LogEmptyIllustration;
        case 3:
            return new ProfileEmptyIllustration;
        case 4:
            return new ProxyEmptyIllustration;
        case 5:
            return new RuleEmptyIllustration;
        default:
            return new ScriptEmptyIllustration;
    }
}

TEST(StatusScreenshots, SevenEmptyStatesLightAndDark) {
    const char* names[] = {"connection", "data", "log", "profile", "proxy", "rule", "script"};
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        const QString mode = brightness == Brightness::light ? "light" : "dark";
        QList<QImage> frames;
        QStringList captions;
        for (int i = 0; i < 7; ++i) {
            auto window = themedWindow(brightness, {280, 360});
            auto* layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto* illustration = qobject_cast<EmptyIllustration*>(illustrationAt(i));
            layout->addWidget(new NullStatus(QString("No %1 yet").arg(names[i]), illustration));
            // Mapping points and grabbing pixels need a laid-out window that is on the screen, so
            // a failed wait ends the test here instead of comparing meaningless pixels.
            ASSERT_TRUE(test::showAndWaitExposed(window.get()));
            const QImage image = test::grabFromScreen(window.get());
            // A point of the badge outside the drawing shows the badge's colour.
            // The connection badge is turned: its points lie on the diagonals.
            const QPoint badge =
                illustration->mapTo(window.get(), i == 0 ? QPoint(50, 50) : QPoint(100, 30));
            EXPECT_FALSE(illustration->drawing()->hasError()) << names[i];
            EXPECT_EQ(QColor(image.pixel(badge)), illustration->badgeColor()) << names[i];
            frames << image;
            captions << names[i];
        }
        EXPECT_FALSE(
            test::saveScreenshot("status", "empty_states_" + mode, test::strip(frames, captions))
                .isEmpty());
    }
}

TEST(StatusScreenshots, LoaderFrames) {
    // Declared before the window, so it is destroyed after it and the loader is gone before the
    // clock that drives it.
    test::VirtualScheduler clock;
    auto window = themedWindow(Brightness::light, {96, 96});
    auto* layout = new QVBoxLayout(window.get());
    auto* loading = new CommonCircleLoading;
    loading->setFixedSize(64, 64);
    layout->addWidget(loading, 0, Qt::AlignCenter);
    ASSERT_TRUE(test::showAndWaitExposed(window.get()));
    QList<QImage> frames;
    QStringList captions;
    // Each frame is grabbed before the clock moves, so the caption gives the virtual time already
    // passed: the first frame shows 0 ms, the seventh 1500 ms, and the last advance appears in no
    // frame.
    for (int ms = 0; ms <= 1500; ms += 250) {
        frames << test::grabFromScreen(window.get());
        captions << QString("%1 ms").arg(ms);
        clock.advance(std::chrono::milliseconds(250));
    }
    // The centre of the star is always filled with the primary colour.
    const QColor primary = AppTheme::of(loading).colorScheme.color(&ColorRoles::primary);
    // The 64-pixel loader is centred in a 96-pixel window, so its middle falls on 48, 48.
    EXPECT_EQ(QColor(frames.first().pixel(48, 48)), primary);
    EXPECT_FALSE(
        test::saveScreenshot("status", "loader_frames", test::strip(frames, captions)).isEmpty());
}

// Each variant gets a container of its own, and the expected colours are read from the same
// container the boxes were given, so picture and expectation share one variant.
TEST(StatusScreenshots, SchemePreviewsForEveryColourAndVariant) {
    const ThemeProps defaults;
    const DynamicSchemeVariant variants[] = {
        DynamicSchemeVariant::tonalSpot,  DynamicSchemeVariant::fidelity,
        DynamicSchemeVariant::monochrome, DynamicSchemeVariant::neutral,
        DynamicSchemeVariant::vibrant,    DynamicSchemeVariant::expressive,
        DynamicSchemeVariant::content,    DynamicSchemeVariant::rainbow,
        DynamicSchemeVariant::fruitSalad};
    QList<QImage> rows;
    QStringList captions;
    for (DynamicSchemeVariant variant : variants) {
        ThemeProps props;
        props.schemeVariant = variant;
        rx::Container container({themeSettingProvider.overrideWithState(props)});
        // Seven boxes of 80 plus the margins of 4 on the left and right make 568.
        auto window = themedWindow(Brightness::light, {7 * 80 + 8, 80});
        auto* row = new QHBoxLayout(window.get());
        row->setContentsMargins(4, 4, 4, 4);
        QList<ColorSchemePreview*> previews;
        for (qint64 colour : defaults.primaryColors) {
            auto* preview = new ColorSchemePreview;
            row->addWidget(new PrimaryColorBox(container, static_cast<QRgb>(colour), preview));
            previews << preview;
        }
        ASSERT_TRUE(test::showAndWaitExposed(window.get()));
        const QImage image = test::grabFromScreen(window.get());
        for (int i = 0; i < previews.size(); ++i) {
            const ColorRoles roles = container.read(genColorSchemeProvider(ColorSchemeKey{
                Brightness::light, static_cast<QRgb>(defaults.primaryColors[i]), true}));
            const QPoint left = previews[i]->mapTo(window.get(), QPoint(18, 36));
            // Setting the alpha bits makes the role comparable with pixel(), which reports an
            // opaque pixel with alpha 255.
            EXPECT_EQ(image.pixel(left), roles.primary | 0xFF000000);
        }
        rows << image;
        captions << enumName(variant);
    }
    // One row per variant, stacked.
    QImage sheet(rows.first().width() + 120, rows.size() * rows.first().height(),
                 QImage::Format_ARGB32);
    // A QImage made from a size starts with undefined contents, so the caption column would show
    // noise unless it is filled first.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < rows.size(); ++i) {
        // The first row's size stands for the others: with rows 80 high, the third lands at y 160,
        // to the right of the 120 kept for the names.
        painter.drawImage(120, i * rows.first().height(), rows[i]);
        painter.drawText(QRect(4, i * rows.first().height(), 116, rows.first().height()),
                         Qt::AlignVCenter, captions[i]);
    }
    painter.end();
    EXPECT_FALSE(test::saveScreenshot("status", "scheme_previews", sheet).isEmpty());
}

}  // namespace
