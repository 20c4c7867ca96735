/*
 * Drives shared widgets through their public calls and checks what they report, paint and call
 * back. Tests on ComponentsTest take their window, layout and clock from MotionTest: they start a
 * motion, move time on with advance() and read the state in between. The other tests build what
 * they need locally, some with a VirtualScheduler of their own. Painting is judged by grabbed
 * pixels or against a reference picture or layout built in the test. Clicks that must find their
 * target by position go through the window handle, which exists once the window is shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <memory>

#include "motion_fixture.h"
#include "providers/color_scheme.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/rounded_superellipse.h"
#include "widgets/card/common_card.h"
#include "widgets/common/activate_box.h"
#include "widgets/common/color_scheme_box.h"
#include "widgets/common/common_expand_icon.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/common/common_proxy_decorator.h"
#include "widgets/common/disabled_mask.h"
#include "widgets/common/effect_gesture_detector.h"
#include "widgets/common/external_dismissible.h"
#include "widgets/common/float_layout.h"
#include "widgets/common/more_action_button.h"
#include "widgets/common/primary_color_box.h"
#include "widgets/common/tick_builder.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/snapshot_transform_host.h"
#include "widgets/scope/common_scaffold_fab_extended_provider.h"
#include "widgets/scope/proxy_decorator_provider.h"

namespace ostrune {
namespace {

using test::Swatch;

struct ComponentsTest : test::MotionTest {};

// Follows one dismissal by time: after 200 ms the slide is past half and the height is already
// shrinking, so the two overlap. After 450 ms in total the callback has run once and the row takes
// no height. The last constructor argument is the initial dismiss flag, false here so that
// setDismiss() starts the motion.
TEST_F(ComponentsTest, DismissibleRunsOneDismissalAndCallsBackOnce) {
    int removed = 0;
    auto* row = new ExternalDismissible(
        new Swatch(Qt::red, {200, 40}), [&] { ++removed; }, false);
    layout->addWidget(row);
    window->show();
    EXPECT_EQ(row->sizeHint().height(), 40);

    row->setDismiss(true);
    EXPECT_TRUE(row->isDismissing());
    // Keep-alive is asked for as long as the dismissal runs, as a row dropped part way would not
    // get to its callback.
    EXPECT_TRUE(row->wantKeepAlive());
    advance(200);
    // Set again (cleared and set) while running: no second dismissal.
    row->setDismiss(false);
    row->setDismiss(true);
    // A second start would show up here as 2, and would also push the end beyond the 450 ms at
    // which the callback is expected.
    EXPECT_EQ(row->dismissals(), 1);
    EXPECT_GT(row->slide(), 0.5);
    EXPECT_LT(row->sizeHint().height(), 40);
    advance(250);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(row->isDismissing());
    EXPECT_EQ(row->sizeHint().height(), 0);
}

// Deleting the row has to cancel its motion together with the callback. The 1000 ms after the
// deletion are far longer than a whole dismissal, so a motion still pending would have raised the
// count by then.
TEST_F(ComponentsTest, DismissibleRemovedDuringItsDismissalCallsNothing) {
    int removed = 0;
    auto* row = new ExternalDismissible(
        new Swatch(Qt::red), [&] { ++removed; }, true, ExternalDismissibleEffect::resize);
    layout->addWidget(row);
    window->show();
    // Created with the flag set: dismissing at once.
    EXPECT_TRUE(row->isDismissing());
    advance(100);
    EXPECT_LT(row->opacity(), 1.0);
    delete row;
    advance(1000);
    EXPECT_EQ(removed, 0);
}

// The interval runs from construction, whatever happens to the builder. setBuilder() at 30 s
// builds again with the tick unchanged at 0, and the next 30 s complete the first 60 s and give
// tick 1. Had the new builder restarted the interval, tick 1 would be due at 90 s. That makes
// three builds: 0, 0, 1.
TEST_F(ComponentsTest, TickBuilderCountsIntervalsAndARebuildDoesNotRestartIt) {
    QList<int> built;
    auto builder = [&](int tick) {
        built << tick;
        return new QLabel(QString::number(tick));
    };
    auto* ticker = new TickBuilder(builder, std::chrono::seconds(60));
    layout->addWidget(ticker);
    EXPECT_EQ(built, QList<int>{0});
    advance(30'000);
    ticker->setBuilder(builder);
    EXPECT_EQ(ticker->tick(), 0);
    advance(30'000);
    EXPECT_EQ(ticker->tick(), 1);
    EXPECT_EQ(qobject_cast<QLabel*>(ticker->content())->text(), "1");
    EXPECT_EQ(built, (QList<int>{0, 0, 1}));
    delete ticker;
    // Two further intervals pass without a build, so deleting the ticker also ended its timer; the
    // builder refers to locals of this test.
    advance(120'000);
    EXPECT_EQ(built.size(), 3);
}

// Turns are fractions of a full rotation, so expanded is 0.5, upside down. The first icon checks
// that the initial state is taken over without a motion, the second that a later change moves
// there and back. The 250 ms waits leave some room after the end of each motion.
TEST_F(ComponentsTest, ExpandIconCreatedExpandedIsTurnedWithoutAnimating) {
    CommonExpandIcon expanded(true);
    EXPECT_DOUBLE_EQ(expanded.iconTurns(), 0.5);
    EXPECT_FALSE(expanded.isAnimating());

    auto* icon = new CommonExpandIcon(false);
    layout->addWidget(icon);
    EXPECT_DOUBLE_EQ(icon->iconTurns(), 0);
    icon->setExpanded(true);
    advance(100);
    EXPECT_GT(icon->iconTurns(), 0.25);  // fast out: more than half way after half the time
    advance(150);
    EXPECT_DOUBLE_EQ(icon->iconTurns(), 0.5);
    icon->setExpanded(false);
    advance(250);
    EXPECT_DOUBLE_EQ(icon->iconTurns(), 0);
}

// The rows can be read as a sum. Black gives the constant part, 30; full red adds 54 (84), full
// green 182 (212) and full blue 18 (48). White would come to about 284 and is held at 255. The
// blue row has alpha 128, which must neither change nor scale the grey.
TEST(DisabledGreyTest, FollowsTheLuminanceMatrixAndKeepsAlpha) {
    struct Case {
        QRgb in, out;
    } cases[] = {
        {qRgb(255, 0, 0), qRgb(84, 84, 84)},
        {qRgb(0, 255, 0), qRgb(212, 212, 212)},
        {qRgba(0, 0, 255, 128), qRgba(48, 48, 48, 128)},
        {qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {qRgb(0, 0, 0), qRgb(30, 30, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(disabledGrey(c.in), c.out) << std::hex << c.in;
}

TEST(DisabledMaskTest, KeepsTheChildsStateAndGreysItsPixels) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit;
    inner->addWidget(field);
    inner->addWidget(new Swatch(Qt::red, {100, 40}));
    auto* mask = new DisabledMask(content, false);
    column->addWidget(mask);
    window.resize(120, 100);
    window.show();
    field->setText("kept");

    // The field sits on top and the swatch fills the rest, so the swatch's middle lies half the
    // field's height below the content's middle. The layout spacing shifts this by a few pixels at
    // most, still well inside the plain red area.
    const QPoint swatchCentre =
        content->mapTo(&window, content->rect().center()) + QPoint(0, field->height() / 2);
    EXPECT_EQ(window.grab().toImage().pixel(swatchCentre), qRgb(255, 0, 0));
    // Red turns into the same 84 grey that disabledGrey() gives for it. The mask works on the
    // painted picture, so the text and the parent chain checked at the end must come through both
    // switches untouched.
    mask->setMaskDisabled(true);
    EXPECT_EQ(window.grab().toImage().pixel(swatchCentre), qRgb(84, 84, 84));
    mask->setMaskDisabled(false);
    EXPECT_EQ(window.grab().toImage().pixel(swatchCentre), qRgb(255, 0, 0));
    EXPECT_EQ(field->text(), "kept");
    EXPECT_EQ(field->parentWidget(), content);
    EXPECT_EQ(content->parentWidget(), mask);
}

TEST(ActivateBoxTest, InactiveBoxLetsNoClickThrough) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* button = new QPushButton("press");
    auto* box = new ActivateBox(button, false);
    column->addWidget(box);
    window.resize(200, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    const QPoint at = button->mapTo(&window, button->rect().center());
    // Sent to the window and not to the button, so that Qt looks up the receiving widget by
    // position. An event handed straight to the button would go round the box that has to hold it
    // back.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(button->isVisible());
    box->setActive(true);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1);
}

TEST(ColorSchemeBoxTest, QuadrantsShowTheGeneratedScheme) {
    rx::Container container;
    QWidget root;
    AppTheme::provideScope(
        &root, AppTheme::fromScheme(ColorScheme::fromSeed(0xFF000000, Brightness::dark,
                                                          DynamicSchemeVariant::tonalSpot)));
    auto* column = new QHBoxLayout(&root);
    int presses = 0;
    auto* blue = new ColorSchemeBox(container, 0xFF2196F3, true, [&] { ++presses; });
    auto* system = new ColorSchemeBox(container, std::nullopt, false, [] {});
    column->addWidget(blue);
    column->addWidget(system);
    root.resize(220, 110);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));

    // Read from the same container under the page's brightness, dark, and the tile's seed. The
    // expected colours therefore come from the provider and not from constants that would have to
    // follow the scheme generator.
    const ColorRoles roles =
        container.read(genColorSchemeProvider(ColorSchemeKey{Brightness::dark, 0xFF2196F3, true}));
    auto* preview = blue->findChild<ColorSchemePreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->size(), QSize(72, 72));
    const QImage image = preview->grab().toImage();
    // The preview is 72 wide and split at 36: primary fills the left half, secondary the upper
    // right and tertiary the lower right quarter. Each point is the middle of its part. Or-ing in
    // 0xFF000000 makes the role opaque, as the grabbed pixels are.
    EXPECT_EQ(image.pixel(18, 36), roles.primary | 0xFF000000);
    EXPECT_EQ(image.pixel(54, 18), roles.secondary | 0xFF000000);
    EXPECT_EQ(image.pixel(54, 54), roles.tertiary | 0xFF000000);
    // The corners are cut away.
    EXPECT_NE(image.pixel(1, 1), roles.primary | 0xFF000000);
    EXPECT_NE(image.pixel(70, 70), roles.tertiary | 0xFF000000);
    // Keeps the quadrant checks meaningful: with equal roles, a swapped or missing part would go
    // unnoticed.
    EXPECT_NE(roles.primary, roles.secondary);

    // The tile is the card's: selected, pressable; the picker only without a colour.
    EXPECT_TRUE(blue->card()->isSelected());
    EXPECT_EQ(blue->picker(), nullptr);
    ASSERT_NE(system->picker(), nullptr);
    // QRect::right() is the last column inside, x + width - 1, so this asks for a margin of 4
    // pixels between the picker and the tile's edge. The bottom is measured the same way.
    EXPECT_EQ(system->picker()->geometry().right(), system->width() - 1 - 4);
    EXPECT_EQ(system->picker()->geometry().bottom(), system->height() - 1 - 4);
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {},
                      blue->mapTo(&root, blue->rect().center()));
    EXPECT_EQ(presses, 1);
}

// What the preview painted before it composed its pixels itself: the parts filled by a painter,
// then cut to the antialiased outline in destination-in mode.
QImage paintedPreview(QSize size, qreal dpr, QRgb primary, QRgb secondary, QRgb tertiary) {
    // The image is allocated in device pixels and given the ratio, so the painter below works in
    // logical units: 72 x 72 at 1.5 is an image of 108 x 108.
    const QSize device = (QSizeF(size) * dpr).toSize();
    QImage mask(device, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
        // The inner block ends this painter before the mask is used as a source. The radius grows
        // in proportion to the width, reaching kRadius at a width of kSide.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedSuperellipse(QRectF(QPointF(0, 0), QSizeF(size)),
                                             ColorSchemePreview::kRadius * size.width() /
                                                 ColorSchemePreview::kSide),
                         Qt::black);
    }
    QImage picture(device, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // A width of 37 is split at round(18.5) = 19, leaving 18 for the right column. The width also
    // serves as the height of the parts, so a size of 45 x 60 has no colour in its lowest 15 rows.
    const int middle = static_cast<int>(std::round(size.width() / 2.0));
    const int right = size.width();
    painter.fillRect(QRect(0, 0, middle, right), QColor::fromRgba(primary));
    painter.fillRect(QRect(middle, 0, right - middle, middle), QColor::fromRgba(secondary));
    painter.fillRect(QRect(middle, middle, right - middle, right - middle),
                     QColor::fromRgba(tertiary));
    // Destination-in multiplies what is already painted by the alpha of the mask: full inside the
    // outline, partial along the curve, nothing outside. It must come after the fills, since it
    // acts on the pixels present at that moment.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return picture;
}

// Pixels that differ between two pictures of one size.
int differingPixels(const QImage& a, const QImage& b) {
    // Walks the area of the first image and reads the second at the same places, so callers have
    // to make sure that the sizes agree. Each unequal pair adds 1.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    }
    return differing;
}

TEST(ColorSchemePreviewTest, PictureIsThePaintedComposition) {
    struct Case {
        QSize size;
        qreal dpr;
        QRgb primary, secondary, tertiary;
    };
    const Case cases[] = {
        {{72, 72}, 1.0, 0xFF6750A4, 0xFF625B71, 0xFF7D5260},
        {{72, 72}, 2.0, 0xFF0061A4, 0xFF535F70, 0xFF6B5778},
        {{72, 72}, 1.5, 0xFFB3261E, 0xFF775652, 0xFF715B2E},
        // Odd sizes split the columns unevenly; taller than wide leaves the bottom empty.
        {{37, 37}, 1.0, 0xFFFFFFFF, 0xFF000000, 0xFF123456},
        {{45, 60}, 2.0, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF},
        {{60, 60}, 3.0, 0xFF386A20, 0xFF55624C, 0xFF19686A},
        // Colours with alpha blend as the painter blends them.
        {{72, 72}, 1.0, 0x80FF8040, 0xFF625B71, 0x40102030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QString("%1x%2 @%3").arg(c.size.width()).arg(c.size.height()).arg(c.dpr).toStdString());
        const QImage expected = paintedPreview(c.size, c.dpr, c.primary, c.secondary, c.tertiary);
        const QImage picture =
            schemePreviewPicture(c.size, c.dpr, c.primary, c.secondary, c.tertiary);
        // An assertion and not an expectation, because the pixel comparison below relies on equal
        // sizes.
        ASSERT_EQ(picture.size(), expected.size());
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(picture.devicePixelRatio(), c.dpr);
        EXPECT_EQ(differingPixels(picture, expected), 0);
        // Cut at the corners, with the curve antialiased.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        // Row 2, in device pixels, runs through both upper corners, where a smooth curve must
        // leave some pixels neither empty nor opaque. A hard-edged cut would give 0.
        int partial = 0;
        for (int x = 0; x < picture.width(); ++x)
            partial += qAlpha(picture.pixel(x, 2)) > 0 && qAlpha(picture.pixel(x, 2)) < 255;
        EXPECT_GT(partial, 0);
    }
}

TEST(ColorSchemePreviewTest, CutByCoverageRoundsAsDestinationIn) {
    // Every coverage against premultiplied pixels with every channel value.
    QImage picture(256, 256, QImage::Format_ARGB32_Premultiplied);
    QImage coverage(256, 256, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Red runs with x and green with y, each through 0 to 255 before premultiplying, while
            // alpha varies from 255 down to 240. The coverage (x + 3y) & 0xFF takes every value
            // from 0 to 255 once in each row, so the rounding is tried on many pairs.
            const int alpha = 255 - (y & 0x0F);
            picture.setPixel(x, y, qPremultiply(qRgba(x, y, (x * 7 + y) & 0xFF, alpha)));
            coverage.setPixel(x, y, qPremultiply(qRgba(0, 0, 0, (x + y * 3) & 0xFF)));
        }
    }
    // A copy taken before either cut: painting on it detaches it, so cutByCoverage() still starts
    // from the uncut pixels.
    QImage expected = picture;
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, coverage);
    }
    cutByCoverage(picture, coverage);
    EXPECT_EQ(differingPixels(picture, expected), 0);
    // Guards against both sides doing nothing. At (10, 0) the uncut pixel is (10, 0, 70) with
    // alpha 255 and the coverage is 10, so a working cut must have changed it.
    EXPECT_NE(expected.pixel(10, 0), qPremultiply(qRgba(10, 0, 70, 255)));
}

// The tile places its preview as a box layout with the tile's padding and a centred preview
// would, at every size and for every question a layout around it asks.
TEST(ColorSchemeBoxTest, PlacesThePreviewAsACentredLayout) {
    rx::Container container;
    QWidget root;
    AppTheme::provideScope(&root, AppTheme{});
    auto* box = new ColorSchemeBox(
        container, 0xFF2196F3, false, [] {}, &root);
    QWidget* content = box->card()->child();
    ASSERT_NE(content, nullptr);
    auto* preview = content->findChild<ColorSchemePreview*>();
    ASSERT_NE(preview, nullptr);

    // The reference is a plain widget with the layout the tile has to imitate. It is not shown;
    // its layout is given a geometry by hand below.
    QWidget reference;
    auto* column = new QVBoxLayout(&reference);
    constexpr int pad = ColorSchemeBox::kPadding;
    column->setContentsMargins(pad, pad, pad, pad);
    auto* expected = new ColorSchemePreview;
    column->addWidget(expected, 0, Qt::AlignCenter);

    EXPECT_EQ(content->sizeHint(), reference.sizeHint());
    EXPECT_EQ(content->minimumSizeHint(), reference.minimumSizeHint());
    EXPECT_EQ(content->hasHeightForWidth(), reference.hasHeightForWidth());
    for (int width : {0, 10, 16, 17, 50, 87, 88, 89, 200})
        EXPECT_EQ(content->heightForWidth(width), reference.heightForWidth(width)) << width;

    root.show();
    // Square, wider, taller, odd and smaller than the preview.
    const QSize sizes[] = {{88, 88}, {95, 95}, {91, 120}, {120, 91}, {97, 96}, {60, 60}, {30, 20}};
    for (const QSize size : sizes) {
        box->setGeometry(QRect(QPoint(0, 0), size));
        // Delivers the layout requests still queued, so that the content has its final size before
        // it is read. The reference then gets the content's size and not the tile's, since the
        // card in between may take some of the space.
        QApplication::sendPostedEvents();
        column->setGeometry(QRect(QPoint(0, 0), content->size()));
        EXPECT_EQ(preview->geometry(), expected->geometry())
            << size.width() << "x" << size.height() << " content " << content->width() << "x"
            << content->height();
    }
    // As small as its padding, as the layouts it had allowed.
    EXPECT_EQ(box->minimumSizeHint(), QSize(2 * pad, 2 * pad));
}

// Tiles are built apart and then placed: one on a dark page generates the dark scheme only, and
// one built inside a themed parent has its scheme at once.
TEST(ColorSchemeBoxTest, GeneratesOnlyTheSchemeOfItsPage) {
    const QRgb seed = 0xFF2196F3;
    // Counts the provider runs for each brightness. Declared before the container, because the
    // overrides held there refer to it and it has to outlive them.
    std::map<Brightness, int> builds;
    const auto counted = [&](Brightness brightness, QRgb primary) {
        // Replaces the provider for one brightness of this seed. The fixed primary shows which of
        // the two schemes a widget ended up with, the counter how often it was generated.
        return genColorSchemeProvider(ColorSchemeKey{brightness, seed, true})
            .overrideWith([&builds, brightness, primary](rx::Ref&) {
                ++builds[brightness];
                ColorRoles roles;
                roles.primary = primary;
                return roles;
            });
    };
    rx::Container container(
        {counted(Brightness::light, 0xFF112233), counted(Brightness::dark, 0xFF445566)});
    QWidget root;
    AppTheme::provideScope(
        &root, AppTheme::fromScheme(ColorScheme::fromSeed(0xFF000000, Brightness::dark,
                                                          DynamicSchemeVariant::tonalSpot)));
    auto* row = new QHBoxLayout(&root);
    // Built without a parent, so the page's theme cannot be found yet. Generating a scheme at this
    // point would mean guessing the brightness; the counts after showing prove that just the dark
    // one was built, and once.
    auto* apart = new ColorSchemeBox(container, seed, false, [] {});
    row->addWidget(apart);
    root.resize(120, 110);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    EXPECT_EQ(builds[Brightness::light], 0);
    EXPECT_EQ(builds[Brightness::dark], 1);
    EXPECT_EQ(AppTheme::of(apart->card()).colorScheme.roles.primary, 0xFF445566u);

    // With the themed parent passed in, the scheme is checked right after construction, with no
    // show and no event processing in between.
    auto* inside = new PrimaryColorBox(container, seed, new QWidget, &root);
    EXPECT_EQ(AppTheme::of(inside).colorScheme.roles.primary, 0xFF445566u);
    EXPECT_EQ(builds[Brightness::light], 0);
}

TEST(FloatingButtonTest, LabelFoldsWithTheScaffoldsFlag) {
    test::VirtualScheduler clock;
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    // No provider stands above this button, so the default applies: extended. Having no parent, it
    // is deleted by hand at the end.
    auto* outside = new CommonFloatingActionButton([] {}, "add", "Add");
    EXPECT_TRUE(outside->isExtended());
    EXPECT_TRUE(floatingActionButtonExtended(outside));

    CommonScaffoldFabExtendedProvider::provide(&page, false);
    auto* inside = new CommonFloatingActionButton([] {}, "add", "Add");
    // The button is created without a parent and finds the flag through the page once the layout
    // has placed it. Providing a new value later must reach the button already there.
    column->addWidget(inside);
    EXPECT_FALSE(inside->isExtended());
    CommonScaffoldFabExtendedProvider::provide(&page, true);
    EXPECT_TRUE(inside->isExtended());
    delete outside;
}

TEST(ProxyDecoratorTest, MarksTheCopyAndLiftsItWithTheDrag) {
    EXPECT_DOUBLE_EQ(commonProxyDecoratorScale(0), 1.0);
    EXPECT_DOUBLE_EQ(commonProxyDecoratorScale(1), 1.02);
    EXPECT_NEAR(commonProxyDecoratorScale(0.5), 1.01, 1e-9);

    test::VirtualScheduler clock;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // Owned by the window and not by the copy, so it is still alive to be moved after the copy is
    // deleted.
    auto* drag = new AnimationController(&window, std::chrono::milliseconds(100));
    auto* row = new Swatch(Qt::red);
    QWidget* copy = commonProxyDecorator(row, *drag);
    column->addWidget(copy);
    EXPECT_TRUE(ProxyDecoratorProvider::of(row));
    auto* host = qobject_cast<SnapshotTransformHost*>(copy);
    ASSERT_NE(host, nullptr);
    EXPECT_DOUBLE_EQ(host->snapshotTransform().scale, 1.0);
    drag->setValue(1.0);
    EXPECT_DOUBLE_EQ(host->snapshotTransform().scale, 1.02);
    delete copy;
    drag->setValue(0.0);  // the listener went with the copy
}

// The long press fires between 400 and 500 ms, and until then the scale stays at 1. The shrink to
// 0.95 and the way back are each finished within 250 ms; 100 ms after the release the scale is on
// its way up.
TEST_F(ComponentsTest, LongPressShrinksTheChildAndReleaseRestoresIt) {
    int longPresses = 0;
    auto* detector = new EffectGestureDetector(new Swatch(Qt::blue), [&] { ++longPresses; });
    layout->addWidget(detector);
    window->show();
    QTest::mousePress(detector, Qt::LeftButton);
    advance(400);
    EXPECT_EQ(longPresses, 0);
    EXPECT_DOUBLE_EQ(detector->scale(), 1.0);
    advance(100);
    EXPECT_EQ(longPresses, 1);
    advance(250);
    EXPECT_DOUBLE_EQ(detector->scale(), 0.95);
    QTest::mouseRelease(detector, Qt::LeftButton);
    advance(100);
    EXPECT_GT(detector->scale(), 0.95);
    advance(150);
    EXPECT_DOUBLE_EQ(detector->scale(), 1.0);
    // A short press is no long press.
    QTest::mousePress(detector, Qt::LeftButton);
    advance(100);
    QTest::mouseRelease(detector, Qt::LeftButton);
    // Long enough for a press timer that the release had failed to stop to fire and raise the
    // count to 2.
    advance(1000);
    EXPECT_EQ(longPresses, 1);
}

TEST(FloatLayoutTest, ButtonSitsSixteenFromTheBottomRightCorner) {
    auto* button = new Swatch(Qt::green, {56, 56});
    FloatLayout box(new Swatch(Qt::white), new FloatWrapper(button));
    box.resize(300, 200);
    box.show();
    // The expected corner is (228, 128): 300 - 16 - 56 across and 200 - 16 - 56 down. show() comes
    // first so that the layout has placed the button.
    EXPECT_EQ(button->mapTo(&box, QPoint(0, 0)), QPoint(300 - 16 - 56, 200 - 16 - 56));
}

TEST(MoreActionButtonTest, PressCallsBackAndTheLabelIsPlainMonospacedText) {
    int presses = 0;
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    auto* more = new MoreActionButton([&] { ++presses; }, "<b>Control</b>");
    column->addWidget(more);
    root.resize(300, 80);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    // The label is given tags on purpose: as plain text they show as typed characters, where
    // automatic detection would turn them into bold type.
    EXPECT_EQ(more->label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(more->label()->font().family(),
              TextStyleExtension::toJetBrainsMono(TextStyle{}).fontFamily.value_or(""));
    // The column has no margins of its own, so the offset of 16 and 4 comes from the button
    // itself.
    EXPECT_EQ(more->card()->geometry().topLeft(), QPoint(16, 4));
    QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {},
                      more->card()->mapTo(&root, more->card()->rect().center()));
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace ostrune
