// The open-container transition on the virtual scheduler: its timing, its path and sequences in
// each direction, and where it closes to.
#include <gtest/gtest.h>

#include <QPushButton>

#include "list_fixture.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/transition/open_container.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Sets up one row, 360 x 40 at (20, 50) in a 400 x 300 navigator, that opens into a page with a
// Done button. Width 360 is 400 less the two side margins of 20. Tests move virtual time with
// advance() or finish() and read the route between steps.
struct OpenContainerTest : ListFixture {
    QVBoxLayout* column = new QVBoxLayout;
    OpenContainer<int>* container = nullptr;
    // One entry per finished close: the value the page was popped with, or nullopt when it was
    // popped without one. The vector's length therefore also shows how often the callback ran.
    std::vector<std::optional<int>> closedWith;
    // A QPointer, so it turns null once the page widget is deleted instead of dangling.
    QPointer<QWidget> page;

    OpenContainerTest() : ListFixture({400, 300}) {
        column->setContentsMargins(20, 50, 20, 0);
        home->setLayout(column);
        container = new OpenContainer<int>(
            [](std::function<void()>) {
                return new Swatch(Qt::red, {100, 40});
            },
            [this](std::function<void(std::any)> close) {
                page = makePage(Qt::blue, QStringLiteral("page"));
                auto* done = new QPushButton(QStringLiteral("Done"), page);
                // The page is the connection's context and the button's parent, so both end with
                // it. The 5 travels as std::any and reaches the callback as an optional int.
                QObject::connect(done, &QPushButton::clicked, page, [close] { close(5); });
                return page.data();
            },
            [this](std::optional<int> v) { closedWith.push_back(v); });
        column->addWidget(container);
        column->addStretch();
        // Forces the layout to run now, so that the row has its geometry before a test measures
        // it.
        column->activate();
        settle();
    }
    // Pages still open close before the callback's vector goes.
    ~OpenContainerTest() override {
        navigator->popUntilFirst();
        finish();
    }
    // Null once a test has deleted the container and cleared the pointer. A test that needs the
    // route after that must take it beforehand.
    OpenContainerRoute* route() { return container ? container->route() : nullptr; }
    // Measured afresh on each call in navigator coordinates, the same space as the route's
    // rectangles, so after a layout change it gives the row's new place.
    QRectF rowRect() const {
        return QRectF(container->hideable()->mapTo(navigator, QPoint()),
                      QSizeF(container->hideable()->size()));
    }
    static QRectF along(const QRectF& a, const QRectF& b, double t) { return lerpValue(a, b, t); }
    // A failed ASSERT in here leaves only this helper, not the calling test, which would carry on
    // with a transition that has not completed.
    void openFully() {
        container->openContainer();
        finish();
        ASSERT_TRUE(route()->animation()->isCompleted());
    }
};

// The advances add up to 48, 64, 128, 288 and 304 ms. As fractions of 300 ms that is 0.16 (before
// the fade), 0.21 (just inside it), 0.43 (past its end at 0.4), 0.96 (still running) and finally
// past the end.
TEST_F(OpenContainerTest, OpensOverThreeHundredMsWithThePageFadingInFromSixtyToOneTwenty) {
    const QRectF row = rowRect();
    ASSERT_EQ(row, QRectF(20, 50, 360, 40));
    QTest::mouseClick(container->hideable()->child(), Qt::LeftButton);
    OpenContainerRoute* r = route();
    ASSERT_NE(r, nullptr) << "a tap anywhere on the element opens it";
    EXPECT_EQ(r->beginRect(), row);
    EXPECT_EQ(r->endRect(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(container->hideable()->placeholderSize(), QSize(360, 40)) << "held from the start";
    EXPECT_FALSE(container->hideable()->child()->isVisible());

    advance(48);
    EXPECT_EQ(r->openOpacity(), 0.0);
    EXPECT_EQ(r->closedOpacity(), 1.0);
    // The curve bends only the rectangle's path. The opacities follow the uncurved progress, which
    // is why the fade can be checked at plain times.
    EXPECT_EQ(r->containerRect(),
              along(row, r->endRect(), Curves::fastOutSlowIn()->transform(48.0 / 300)));
    EXPECT_FALSE(page->isVisible()) << "painted from its picture while moving";
    advance(16);
    EXPECT_GT(r->openOpacity(), 0.0);
    EXPECT_LT(r->openOpacity(), 1.0);
    advance(64);
    EXPECT_EQ(r->openOpacity(), 1.0) << "from 120 ms on";
    advance(160);
    EXPECT_FALSE(r->animation()->isCompleted());
    advance(16);
    EXPECT_TRUE(r->animation()->isCompleted()) << "300 ms";
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(container->hideable()->placeholderSize(), std::nullopt);
    EXPECT_FALSE(container->hideable()->child()->isVisible()) << "kept in place, unpainted";
    EXPECT_EQ(container->hideable()->size(), QSize(360, 40));
}

TEST_F(OpenContainerTest, ClosingKeepsThePageForTheFirstFifthAndHandsOverTheResult) {
    openFully();
    OpenContainerRoute* r = route();
    QTest::mouseClick(page->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_FALSE(r->transitionWasInterrupted());
    advance(48);
    EXPECT_EQ(r->openOpacity(), 1.0);
    // The value falls from 1 while closing. Flipping the curve means feeding it 1 - t and taking
    // the result from 1, so the rectangle leaves the full page just as it left the row on opening.
    const double t = r->animation()->value();
    EXPECT_EQ(r->containerRect(),
              along(rowRect(), r->endRect(), 1.0 - Curves::fastOutSlowIn()->transform(1.0 - t)))
        << "back along the flipped curve";
    // With a 300 ms close the value is about 0.68 here, inside the flipped fade between 0.8 and
    // 0.6. The next 32 ms take it below 0.6, where the page is fully transparent.
    advance(48);
    EXPECT_GT(r->openOpacity(), 0.0);
    EXPECT_LT(r->openOpacity(), 1.0);
    advance(32);
    EXPECT_EQ(r->openOpacity(), 0.0) << "gone after 40 %";
    EXPECT_TRUE(r->paintsClosedElement());
    EXPECT_TRUE(closedWith.empty()) << "not before the motion has ended";
    finish();
    EXPECT_EQ(closedWith, (std::vector<std::optional<int>>{5}));
    EXPECT_TRUE(container->hideable()->child()->isVisible());
    EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST_F(OpenContainerTest, AReversalWhileOpeningRunsBackAlongTheSamePath) {
    container->openContainer();
    OpenContainerRoute* r = route();
    // 96 of 300 ms is 0.32, in the middle of the fade, so that one frame of reversal still leaves
    // the value between 0.2 and 0.4. Outside that range the opacity formula below would not hold.
    advance(96);
    navigator->maybePop();
    advance(16);
    EXPECT_TRUE(r->transitionWasInterrupted());
    const double t = r->animation()->value();
    ASSERT_GT(t, 0.2);
    ASSERT_LT(t, 0.4);
    // Unlike a close from the completed state, this uses the unflipped curve. Switching curves
    // part-way would make the rectangle jump.
    EXPECT_EQ(r->containerRect(),
              along(r->beginRect(), r->endRect(), Curves::fastOutSlowIn()->transform(t)));
    EXPECT_NEAR(r->openOpacity(), (t - 0.2) / 0.2, 1e-9) << "the sequences as built";
    finish();
    EXPECT_EQ(closedWith, (std::vector<std::optional<int>>{std::nullopt}));
    EXPECT_TRUE(container->hideable()->child()->isVisible());
}

TEST_F(OpenContainerTest, ARowThatMovedWhileOpenTakesTheClosingMotionAtItsNewPlace) {
    openFully();
    // Moves the row down by 70 while the page covers it; activating the layout puts it there
    // before the pop.
    column->setContentsMargins(20, 120, 20, 0);
    column->activate();
    navigator->maybePop();
    EXPECT_FALSE(route()->paintsClosedElement()) << "not measured before the first frame";
    advance(16);
    EXPECT_EQ(route()->beginRect(), QRectF(20, 120, 360, 40));
    EXPECT_TRUE(route()->paintsClosedElement());
    finish();
    EXPECT_EQ(closedWith.size(), 1u);
}

TEST_F(OpenContainerTest, ARowNoLongerBuiltLeavesTheMotionEndingWhereItOpened) {
    openFully();
    // Held by QPointer because finish() may delete the route, and route() can no longer find it
    // once the container is gone.
    QPointer<OpenContainerRoute> r = route();
    const QRectF opened = r->beginRect();
    delete container;
    container = nullptr;
    navigator->maybePop();
    advance(32);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->beginRect(), opened);
    EXPECT_TRUE(r->paintsClosedElement());
    finish();
    EXPECT_EQ(closedWith, (std::vector<std::optional<int>>{std::nullopt}))
        << "the result still reaches the callback";
}

TEST(FlippableTweenSequence, FlippedReversesTheWeightsNotTheTweens) {
    // Weights 0.2, 0.2 and 0.6 hold 0, blend to 1 and hold 1. Flipped, they become 0.6, 0.2 and
    // 0.2 with the values still rising: at 0.7 the result is (0.7 - 0.6) / 0.2 = 0.5, where the
    // unflipped sequence already gives 1.
    const FlippableTweenSequence<double> open = OpenContainerRoute::openOpacityTween();
    const std::vector<std::pair<double, double>> forward = {{0.0, 0.0}, {0.19, 0.0}, {0.2, 0.0},
                                                            {0.3, 0.5}, {0.4, 1.0},  {1.0, 1.0}};
    for (const auto& [t, v] : forward)
        EXPECT_NEAR(open.transform(t), v, 1e-9) << t;
    const std::vector<std::pair<double, double>> flipped = {
        {0.0, 0.0}, {0.59, 0.0}, {0.7, 0.5}, {0.8, 1.0}, {1.0, 1.0}};
    for (const auto& [t, v] : flipped)
        EXPECT_NEAR(open.flipped().transform(t), v, 1e-9) << t;
    // Comparing addresses shows that flipped() hands back the same object on each call, not an
    // equal copy.
    EXPECT_EQ(&open.flipped(), &open.flipped()) << "built once";

    const FlippableTweenSequence<QColor> colour =
        OpenContainerRoute::colorTween(Qt::black, Qt::white);
    EXPECT_EQ(colour.transform(0.1), QColor(Qt::black));
    // Half way through the blend, give or take the rounding of a channel.
    EXPECT_NEAR(colour.transform(0.3).red(), 128, 1);
    EXPECT_NEAR(colour.flipped().transform(0.7).green(), 128, 1);
    EXPECT_EQ(colour.flipped().transform(0.9), QColor(Qt::white));
}

}  // namespace
