/*
 * Drives page routes through their transitions on a stepped clock and compares the transform of
 * each route's host with the curve value expected at that instant. Most transition tests follow
 * one path: let a first page settle, push a second, advance by multiples of 16 ms, read both
 * pages, then pop and read them again. The remaining tests check which route kind a push chooses,
 * how the system back block follows the frames, which columns the edge shadow paints, and how the
 * blur filter spreads light. The back block keeps a count shared by its instances, so each of
 * those tests has to bring it back to zero.
 */
#include <QImage>
#include <QPainter>
#include <cmath>

#include "navigation_fixture.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/navigation/common_filter.h"
#include "widgets/navigation/common_page_transition.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/system_back_block.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// The cast is unchecked, so the route passed in must really be a PageRoute; every route these
// tests push through it is one.
SnapshotTransform lookOf(Route* route) {
    return static_cast<PageRoute*>(route)->host()->snapshotTransform();
}

double fastOutSlowIn(double t) {
    return Curves::fastOutSlowIn()->transform(t);
}

TEST_F(NavigationTest, CommonRouteSlidesAlongTheSharedAxisFor300MsEachWay) {
    showWindow();
    (void)navigator->push<int>(new CommonRoute([] { return makePage(Qt::blue); }));
    // The blue page has to finish its own entrance first, or its offset would mix two transitions
    // when the red page covers it.
    finish();
    Route* below = navigator->topRoute();
    (void)navigator->push<int>(new CommonRoute([] { return makePage(Qt::red); }));
    Route* page = navigator->topRoute();

    // Frames fall every 16 ms: 96 ms is 32 % of the way.
    advance(96);
    // t is 0.32, just past the 0.3 at which the fade in begins, so the opacity expected for the
    // new page is only 0.02 / 0.7, about 0.029, while the page below is already fully faded.
    const double t = 96.0 / 300.0;
    EXPECT_NEAR(lookOf(page).translation.x(), 30.0 * (1.0 - fastOutSlowIn(t)), 1e-6);
    EXPECT_NEAR(lookOf(page).opacity, (t - 0.3) / 0.7, 1e-6) << "fades in over 30-100 %";
    EXPECT_NEAR(lookOf(below).translation.x(), -30.0 * fastOutSlowIn(t), 1e-6);
    EXPECT_DOUBLE_EQ(lookOf(below).opacity, 0.0) << "faded out over the first 30 %";
    // 96 + 192 = 288 ms, the last frame before 300; the next one, at 304 ms, is the first that can
    // complete the animation.
    advance(192);
    EXPECT_FALSE(page->animation()->isCompleted());
    advance(16);
    EXPECT_TRUE(page->animation()->isCompleted()) << "300 ms";
    EXPECT_TRUE(lookOf(page).isIdentity());

    // Mirrored on the way back: the leaving page fades out first, the page below comes back.
    navigator->pop();
    advance(48);
    // u is 0.16 of the way back. The leaving page is about halfway through its 30 % fade, 1 - 0.16
    // / 0.3 = 0.47, and the page below is still at zero because its own fade starts only after
    // that.
    const double u = 48.0 / 300.0;
    EXPECT_NEAR(lookOf(page).translation.x(), 30.0 * fastOutSlowIn(u), 1e-6);
    EXPECT_NEAR(lookOf(page).opacity, 1.0 - u / 0.3, 1e-6);
    EXPECT_NEAR(lookOf(below).translation.x(), -30.0 * (1.0 - fastOutSlowIn(u)), 1e-6);
    EXPECT_DOUBLE_EQ(lookOf(below).opacity, 0.0);
    // 48 + 256 = 304 ms, the first frame past the end of the way back.
    advance(256);
    EXPECT_TRUE(lookOf(below).isIdentity());
    EXPECT_EQ(navigator->topRoute(), below) << "300 ms back";
    // What remains is the blue page and the route that was there before the test pushed anything.
    EXPECT_EQ(navigator->routes().size(), 2u);
}

TEST_F(NavigationTest, CommonRouteMirrorsItsSlideForRightToLeft) {
    // The direction is set before the pushes. Only the signs differ from the left-to-right case:
    // the new page comes from -30 and the covered one leaves towards +30.
    window->setLayoutDirection(Qt::RightToLeft);
    showWindow();
    (void)navigator->push<int>(new CommonRoute([] { return makePage(Qt::blue); }));
    finish();
    Route* below = navigator->topRoute();
    (void)navigator->push<int>(new CommonRoute([] { return makePage(Qt::red); }));
    advance(96);
    EXPECT_NEAR(lookOf(navigator->topRoute()).translation.x(),
                -30.0 * (1.0 - fastOutSlowIn(96.0 / 300.0)), 1e-6);
    EXPECT_NEAR(lookOf(below).translation.x(), 30.0 * fastOutSlowIn(96.0 / 300.0), 1e-6);
}

TEST_F(NavigationTest, CommonDesktopRouteFadesFor200MsOverAStillPage) {
    showWindow();
    (void)navigator->push<int>(new CommonDesktopRoute([] { return makePage(Qt::blue); }));
    finish();
    Route* below = navigator->topRoute();
    (void)navigator->push<int>(new CommonDesktopRoute([] { return makePage(Qt::red); }));
    Route* page = navigator->topRoute();
    advance(96);
    // The fade is linear, 96 / 200 = 0.48, with no curve applied, which is why the tolerance can
    // be this tight.
    EXPECT_NEAR(lookOf(page).opacity, 96.0 / 200.0, 1e-9);
    EXPECT_EQ(lookOf(page).translation, QPointF());
    EXPECT_TRUE(lookOf(below).isIdentity());
    // 96 + 112 = 208 ms, the first 16 ms frame past 200; the way back below takes the same steps.
    advance(112);
    EXPECT_TRUE(page->animation()->isCompleted());
    navigator->pop();
    advance(96);
    EXPECT_NEAR(lookOf(page).opacity, 1.0 - 96.0 / 200.0, 1e-9);
    advance(112);
    EXPECT_EQ(navigator->topRoute(), below);
}

PageRoute* commonPageRoute(QWidget* page) {
    // The builder returns the one widget it captured, so each route needs a page of its own.
    return new PageRoute([page] { return page; }, std::make_unique<CommonPageTransition>(),
                         Duration(300));
}

TEST_F(NavigationTest, CommonPageTransitionSlidesInWithTheShadowFromTheCurvesMidpoint) {
    showWindow();
    (void)navigator->push<int>(commonPageRoute(makePage(Qt::blue)));
    finish();
    Route* below = navigator->topRoute();
    (void)navigator->push<int>(commonPageRoute(makePage(Qt::red)));
    auto* route = static_cast<PageRoute*>(navigator->topRoute());
    auto& transition = static_cast<CommonPageTransition&>(route->transition());
    auto& belowTransition =
        static_cast<CommonPageTransition&>(static_cast<PageRoute*>(below)->transition());

    // The first frame at which linear-to-ease-out passes its midpoint.
    int midpointFrame = 0;
    // Stops at the first frame whose curve value is at least 0.5, so the frame before it is the
    // last one under the midpoint. Dividing by 300.0 keeps the progress from being truncated to an
    // integer.
    while (Curves::linearToEaseOut()->transform(midpointFrame * 16 / 300.0) < 0.5)
        ++midpointFrame;
    // With a larger index than 1, the frame just before the midpoint is still a real frame after
    // the start, not time zero.
    ASSERT_GT(midpointFrame, 1);

    advance((midpointFrame - 1) * 16);
    double t = (midpointFrame - 1) * 16 / 300.0;
    // Before the midpoint the entering page has no shadow colours at all; one frame later it must
    // have the whole edge shadow, so the two checks pin the switch to a single frame.
    EXPECT_TRUE(transition._primaryShadowAnimation().colors.isEmpty());
    EXPECT_NEAR(lookOf(route).fractionalTranslation.x(),
                1.0 - Curves::fastEaseInToSlowEaseOut()->transform(t), 1e-9);
    // The covered page follows a different curve from the entering one and travels only a third of
    // its width, in the opposite direction.
    EXPECT_NEAR(lookOf(below).fractionalTranslation.x(),
                -Curves::linearToEaseOut()->transform(t) / 3.0, 1e-9);
    EXPECT_EQ(belowTransition._primaryShadowAnimation(), CommonPageTransition::edgeShadow())
        << "a page at rest keeps its shadow";

    advance(16);
    EXPECT_EQ(transition._primaryShadowAnimation(), CommonPageTransition::edgeShadow());
    // At least one frame has passed already, so 300 ms more is certain to run past the end.
    advance(300);
    EXPECT_TRUE(lookOf(route).isIdentity());
    EXPECT_NEAR(lookOf(below).fractionalTranslation.x(), -1.0 / 3.0, 1e-9)
        << "a third of the way out while covered";
    // Once fully covered, the page below is hidden as well as shifted.
    EXPECT_FALSE(below->view()->isVisible());

    // Back: the reverse curves.
    navigator->pop();
    advance(96);
    // The animation value runs down from 1 on the way back, so after 96 ms it is 0.68. The curves
    // are evaluated at that value, not at the elapsed share of 0.32.
    t = 1.0 - 96.0 / 300.0;
    EXPECT_NEAR(lookOf(route).fractionalTranslation.x(),
                1.0 - FlippedCurve(Curves::fastEaseInToSlowEaseOut()).transform(t), 1e-9);
    EXPECT_NEAR(lookOf(below).fractionalTranslation.x(),
                -Curves::easeInToLinear()->transform(t) / 3.0, 1e-9);
}

TEST_F(NavigationTest, CommonPageTransitionMirrorsForRightToLeft) {
    window->setLayoutDirection(Qt::RightToLeft);
    showWindow();
    (void)navigator->push<int>(commonPageRoute(makePage(Qt::red)));
    advance(96);
    // The same distance as from left to right, negated: the page enters from the left.
    EXPECT_NEAR(lookOf(navigator->topRoute()).fractionalTranslation.x(),
                -(1.0 - Curves::fastEaseInToSlowEaseOut()->transform(96.0 / 300.0)), 1e-9);
}

// Columns of the shadow for a page 200 wide at x = 100.
struct ShadowCase {
    Qt::LayoutDirection direction;
    int firstColumn;  // at the page's edge, alpha 4
    int step;         // towards the outside
};

// Runs once for each reading direction, with the columns to look at given by the case.
class EdgeShadowTest : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(EdgeShadowTest, PaintsATenthOfA20thFadeOutsideTheLeadingEdge) {
    const ShadowCase c = GetParam();
    QImage image(400, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before any pixel is read.
        QPainter painter(&image);
        CommonEdgeShadowPainter(CommonPageTransition::edgeShadow())
            .paint(painter, QRectF(100, 0, 200, 20), c.direction);
        CommonEdgeShadowPainter(CommonPageTransition::noShadow())
            .paint(painter, QRectF(0, 0, 400, 20), c.direction);
    }
    // 5 % of 200: ten columns, alpha from 4 at the edge to about 0.
    QList<int> alphas;
    for (int dx = 0; dx < 10; ++dx)
        alphas.append(qAlpha(image.pixel(c.firstColumn + c.step * dx, 10)));
    // Ten columns are sampled outwards: 99 down to 90 from left to right, 299 up to 308 from right
    // to left.
    EXPECT_EQ(alphas.first(), 4);
    // Sorted from the far end, so going outwards the alpha may repeat but never rise; with only
    // the levels 0 to 4 over ten columns, repeats are certain.
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend())) << "fades outwards";
    EXPECT_LE(alphas.last(), 1);
    // The eleventh column, 89 or 309, must be clear, and so must the one two steps inwards, 101 or
    // 297.
    EXPECT_EQ(qAlpha(image.pixel(c.firstColumn + c.step * 10, 10)), 0) << "no wider";
    EXPECT_EQ(qAlpha(image.pixel(c.firstColumn - c.step * 2, 10)), 0) << "not on the page";
}

INSTANTIATE_TEST_SUITE_P(CommonPageTransition, EdgeShadowTest,
                         ::testing::Values(ShadowCase{Qt::LeftToRight, 99, -1},
                                           ShadowCase{Qt::RightToLeft, 299, 1}));

TEST_F(NavigationTest, BaseNavigatorPicksTheRouteKindByTheViewAtPushTime) {
    const auto viewSize = container.read(viewSizeProvider.notifier());
    // The width in viewSizeProvider decides the kind: 400 gives a CommonRoute and 1000 a
    // CommonDesktopRoute.
    viewSize->set(QSizeF(400, 700));
    QWidget* first = makePage(Qt::red);
    (void)BaseNavigator::push<int>(home, first);
    Route* narrow = navigator->topRoute();
    EXPECT_NE(dynamic_cast<CommonRoute*>(narrow), nullptr);

    viewSize->set(QSizeF(1000, 700));
    // Looked up again through the page after the view has widened, to show that the first route
    // was not replaced.
    EXPECT_NE(dynamic_cast<CommonRoute*>(Route::of(first)), nullptr) << "pushed routes stay";
    (void)BaseNavigator::push<int>(first, makePage(Qt::blue));
    EXPECT_NE(dynamic_cast<CommonDesktopRoute*>(navigator->topRoute()), nullptr);
    // Pushing from the window itself, rather than from a page, throws instead of choosing a route.
    EXPECT_THROW((void)BaseNavigator::push<int>(window.get(), makePage(Qt::green)),
                 std::logic_error);
}

TEST_F(NavigationTest, BaseNavigatorPushGivesWhatThePageIsPoppedWith) {
    // Declared before the waiter that writes to it, so it is destroyed after it.
    Outcome<QString> out;
    QWidget* page = makePage(Qt::red);
    auto waiter = recordInto(BaseNavigator::push<QString>(home, page), out);
    finish();
    Navigator::popRouteOf(page, QStringLiteral("saved"));
    // No frame passes between the two pops, so the second one meets a route that is still leaving;
    // the result must stay with the first value.
    Navigator::popRouteOf(page, QStringLiteral("twice"));
    finish();
    EXPECT_EQ(out.value, QStringLiteral("saved"));
    EXPECT_EQ(navigator->routes().size(), 1u) << "a second pop of a leaving route does nothing";
}

// The back block as the frames see it, and the close request that checks it.
struct BackBlockTest : NavigationTest {
    // Counts the close requests that got through because no block was raised.
    int backOrExit = 0;

    bool blocked() { return container.read(backBlockProvider); }
    void frame() {
        // Asks for the frame explicitly, so that one runs even when nothing is animating.
        FrameClock::of(window.get())->requestFrame();
        advance(16);
    }
    // The window's close request: nothing while the block is raised.
    void requestClose() {
        if (!blocked())
            ++backOrExit;
    }
    SystemBackBlock* showBlock() {
        // The caller gets a plain pointer: a test may delete the block itself, or leave it to go
        // with the window.
        auto* block = new SystemBackBlock(makePage(Qt::red), home);
        block->show();
        return block;
    }
};

TEST_F(BackBlockTest, OneBlockRaisesItAfterAFrameAndLowersItAfterTheFrameAfterItGoes) {
    showWindow();
    SystemBackBlock* block = showBlock();
    EXPECT_FALSE(blocked()) << "not while the frame is built";
    frame();
    EXPECT_TRUE(blocked());
    requestClose();
    EXPECT_EQ(backOrExit, 0);
    delete block;
    // Deleting the block does not change the provider at once; the value drops only with the next
    // frame.
    EXPECT_TRUE(blocked());
    frame();
    EXPECT_FALSE(blocked());
    requestClose();
    EXPECT_EQ(backOrExit, 1);
    EXPECT_EQ(SystemBackBlock::shownCount(), 0);
}

TEST_F(BackBlockTest, TwoBlocksAndOneRemovedStillBlock) {
    showWindow();
    SystemBackBlock* search = showBlock();
    SystemBackBlock* editor = showBlock();
    frame();
    // Only one of the two goes, so the count stays above zero and the frame has nothing to lower.
    delete editor;
    frame();
    EXPECT_TRUE(blocked()) << "the search bar is still shown";
    requestClose();
    EXPECT_EQ(backOrExit, 0);
    delete search;
    frame();
    EXPECT_FALSE(blocked());
}

TEST_F(BackBlockTest, OneReplacedByAnotherInTheSameFrameNeverLowersIt) {
    showWindow();
    SystemBackBlock* first = showBlock();
    frame();
    QList<bool> seen;
    // Listening starts once the block is raised, so the list would catch a false followed by a
    // true.
    const auto spy = container.listen(backBlockProvider, [&](bool v) { seen.append(v); });
    // The old block goes and the new one appears with no frame between them, so the frame finds a
    // block shown and the provider keeps its value.
    delete first;
    SystemBackBlock* second = showBlock();
    frame();
    EXPECT_TRUE(blocked());
    EXPECT_TRUE(seen.isEmpty()) << "no change was announced";
    delete second;
    frame();
    EXPECT_FALSE(blocked());
}

TEST_F(BackBlockTest, AWindowClosedWithABlockShownLeavesNoBlockBehind) {
    showWindow();
    showBlock();
    frame();
    EXPECT_TRUE(blocked());
    // No frame follows the window's destruction, so here the block has to be lowered at once,
    // unlike after a plain delete.
    window.reset();
    EXPECT_FALSE(blocked());
    EXPECT_EQ(SystemBackBlock::shownCount(), 0);
}

// Blur of an image: the radii, edges that repeat, and how far a point spreads.
TEST(CommonFilter, ThreeBoxesWhoseVariancesMakeSigmaSquared) {
    const auto radii = BlurFilter::boxRadii(5.0);
    // The box widths are 9, 9 and 11, with variances of 6.67, 6.67 and 10. Their sum, 23.33, lies
    // within the tolerance of 2 around 25.
    EXPECT_EQ(radii, (std::array<int, 3>{4, 4, 5}));
    double variance = 0;
    for (int r : radii)
        variance += ((2.0 * r + 1) * (2.0 * r + 1) - 1) / 12.0;
    EXPECT_NEAR(variance, 25.0, 2.0);
    // Radius 0 is a box one pixel wide, which leaves the image as it is.
    EXPECT_EQ(BlurFilter::boxRadii(0.0), (std::array<int, 3>{0, 0, 0}));
}

TEST(CommonFilter, AFlatImageStaysFlatUpToItsClampedEdges) {
    QImage flat(64, 40, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(200, 100, 50));
    const QImage blurred = commonFilter.apply(flat);
    ASSERT_EQ(blurred.size(), flat.size());
    // Two opposite corners, two edges and an inner point: the average of equal pixels is that same
    // pixel, so a difference at the border would mean something other than the edge colour was
    // mixed in.
    for (QPoint p : {QPoint(0, 0), QPoint(63, 39), QPoint(32, 0), QPoint(0, 20), QPoint(31, 19)})
        EXPECT_EQ(blurred.pixel(p), flat.pixel(p)) << p.x() << "," << p.y();
}

TEST(CommonFilter, APointSpreadsLikeAGaussianOfSigmaFive) {
    // The odd size puts the point at the exact centre, with 40 pixels on every side, well beyond
    // the reach of the boxes.
    QImage image(81, 81, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    image.setPixel(40, 40, qRgb(255, 255, 255));
    // The three box passes themselves, at full resolution.
    const QImage blurred = BlurFilter{5.0, 5.0}.boxPasses(image);
    EXPECT_EQ(image.pixel(40, 40), qRgb(255, 255, 255)) << "the input is untouched";
    // Centre of a 2-D Gaussian: 255 / (2 pi sigma²) ≈ 1.6; the boxes round to whole levels.
    const int centre = qRed(blurred.pixel(40, 40));
    EXPECT_GE(centre, 1);
    EXPECT_LE(centre, 3);
    // Symmetric, and nothing beyond the three boxes' reach (13 px).
    EXPECT_EQ(blurred.pixel(36, 40), blurred.pixel(44, 40));
    EXPECT_EQ(blurred.pixel(40, 36), blurred.pixel(40, 44));
    // The radii add up to 4 + 4 + 5 = 13, so the fourteenth pixel is the first that must stay
    // black.
    EXPECT_EQ(qRed(blurred.pixel(40 + 14, 40)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(0, 0)), 255);
}

TEST(CommonFilter, AtHalfResolutionABlockSpreadsAlike) {
    // A 2 x 2 block stays one pixel when halved: it spreads symmetrically about its centre and
    // keeps its light.
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // The block starts on even coordinates, so halving maps it to the single pixel (20, 20)
    // instead of splitting it over several.
    for (QPoint p : {QPoint(40, 40), QPoint(41, 40), QPoint(40, 41), QPoint(41, 41)})
        image.setPixel(p, qRgb(255, 255, 255));
    const QImage blurred = commonFilter.apply(image);
    ASSERT_EQ(blurred.size(), image.size());
    EXPECT_EQ(blurred.format(), QImage::Format_ARGB32_Premultiplied);
    // The centre lies at 40.5, so 40 - k mirrors 41 + k, and row 40 mirrors row 41.
    for (int k : {0, 3, 6})
        EXPECT_EQ(blurred.pixel(40 - k, 40), blurred.pixel(41 + k, 41)) << k;
    qint64 light = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            light += qRed(blurred.pixel(x, y));
    // The light put in is 4 * 255 = 1020. A quarter of that is allowed for, as rounding to whole
    // levels weighs heavily on so faint a spread.
    EXPECT_NEAR(light, 4 * 255, 4 * 255 * 0.25);
    EXPECT_EQ(qRed(blurred.pixel(40 + 16, 40)), 0) << "no wider than sigma 5 reaches";
    EXPECT_GT(qRed(blurred.pixel(40 + 6, 40)), 0) << "wider than the block";
}

TEST(CommonFilter, AStripeIsSmoothedSymmetrically) {
    QImage image(120, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    for (int x = 50; x < 70; ++x)
        for (int y = 0; y < 10; ++y)
            image.setPixel(x, y, qRgb(255, 255, 255));
    const QImage blurred = commonFilter.apply(image);
    // Half way up at the stripe's edges, like the Gaussian's error function.
    EXPECT_NEAR(qRed(blurred.pixel(50, 5)), 128, 20);
    EXPECT_NEAR(qRed(blurred.pixel(69, 5)), 128, 20);
    // Column 60 is about two sigma inside the stripe and column 40 two sigma outside, so they come
    // close to full white and black without reaching them exactly.
    EXPECT_GT(qRed(blurred.pixel(60, 5)), 240);
    EXPECT_LT(qRed(blurred.pixel(40, 5)), 10);
    // 45 and 74 mirror each other about the stripe's centre, since 45 + 74 = 50 + 69.
    EXPECT_EQ(qRed(blurred.pixel(45, 5)), qRed(blurred.pixel(74, 5)));
}

}  // namespace
