/*
 * Drives the animated switchers, the enter box and the cross slide with a clock advanced by hand,
 * and reads opacity, scale and offset from the host that wraps each child. A motion starts with
 * setChild or setCrossSlideState, advance() then runs its frames, and its end shows as a host that
 * no longer displays a snapshot and, in the switchers, as a deleted old child. Window, layout and
 * clock come from the shared fixture, so a box must be added and shown before time is advanced.
 */
#include <QAccessible>
#include <QPointer>
#include <functional>

#include "motion_fixture.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animated_cross_slide.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/motion/fade_scale_enter_box.h"
#include "widgets/motion/frame_clock.h"

using namespace ostrune;
using test::Swatch;

namespace {

struct SwitcherTest : test::MotionTest {
    template <typename Box>
    Box* add(Box* box) {
        // The layout brings the box into the window's widget tree, and activate() applies the
        // geometry at once, so a test can go on without a turn of the event loop.
        layout->addWidget(box);
        window->show();
        layout->activate();
        return box;
    }
    // The child must still be in the box: hostOf() gives null for one that has left, so callers
    // check it first where the child may already be gone.
    static SnapshotTransform look(AnimatedSwitcher* box, QWidget* child) {
        return box->hostOf(child)->snapshotTransform();
    }
};

TEST_F(SwitcherTest, TheFirstChildShowsAtOnceAndTheSameKeySwapsWithoutMotion) {
    auto* box = add(new FadeBox);
    QPointer<QWidget> a = new Swatch(Qt::red);
    box->setChild(a, "value");
    EXPECT_FALSE(box->hostOf(a)->showsSnapshot());
    EXPECT_EQ(clock.pendingCount(), 0);

    // An equal key means a replacement in place: the old child is deleted inside setChild, which
    // the QPointer shows by turning null, and no frame is requested.
    auto* b = new Swatch(Qt::blue);
    box->setChild(b, "value");
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(box->currentChild(), b);
    EXPECT_TRUE(box->outgoingChildren().isEmpty());
    EXPECT_FALSE(box->hostOf(b)->showsSnapshot());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(SwitcherTest, TwoQuickReplacementsLeaveTwoOutgoingUnderTheNewest) {
    auto* box = add(new FadeBox);
    QPointer<QWidget> a = new Swatch(Qt::red);
    QPointer<QWidget> b = new Swatch(Qt::green);
    auto* c = new Swatch(Qt::blue);
    box->setChild(a, "a");
    box->setChild(b, "b");
    advance(100);
    // Taken just before the third child arrives, while b is still fading in, so that the next
    // frame can be compared with the exact point of reversal.
    const double bOpacity = look(box, b).opacity;
    box->setChild(c, "c");
    EXPECT_EQ(box->outgoingChildren(), (QList<QWidget*>{a, b}));
    EXPECT_EQ(box->currentChild(), c);
    // Qt paints sibling widgets in the order of children(), later ones on top, so a rising index
    // proves the stacking a, b, c.
    const auto stacked = box->children();
    EXPECT_LT(stacked.indexOf(box->hostOf(a)), stacked.indexOf(box->hostOf(b)));
    EXPECT_LT(stacked.indexOf(box->hostOf(b)), stacked.indexOf(box->hostOf(c)));
    advance(16);
    EXPECT_LT(look(box, b).opacity, bOpacity);
    // One 16 ms frame of a 300 ms fade is about 0.05 of the way; the 0.15 limit leaves room for
    // the curve's slope but catches a jump to another starting point.
    EXPECT_GT(look(box, b).opacity, bOpacity - 0.15) << "B turns round where it was";

    advance(300);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(box->outgoingChildren().isEmpty());
    EXPECT_FALSE(box->hostOf(c)->showsSnapshot());
}

TEST_F(SwitcherTest, EverySwitcherEndsWithTheNewChildLiveAndTheOldOneGone) {
    const std::function<AnimatedSwitcher*()> makers[] = {
        [] { return new FadeBox; },
        [] { return new FadeScaleBox; },
        [] { return new FadeRotationScaleBox; },
        [] { return new FadeThroughBox; },
    };
    for (const auto& make : makers) {
        auto* box = add(make());
        QPointer<QWidget> a = new Swatch(Qt::red);
        auto* b = new Swatch(Qt::blue);
        box->setChild(a, "a");
        box->setChild(b, "b");
        EXPECT_TRUE(box->hostOf(b)->showsSnapshot()) << box->metaObject()->className();
        // The full 300 ms plus two frames of 16 ms, so that the last frame and the removal of the
        // old child have both happened.
        advance(300 + 32);
        EXPECT_TRUE(a.isNull()) << box->metaObject()->className();
        EXPECT_FALSE(box->hostOf(b)->showsSnapshot()) << box->metaObject()->className();
        EXPECT_TRUE(box->hostOf(b)->snapshotTransform().isIdentity());
        EXPECT_EQ(clock.pendingCount(), 0);
        // The clock and layout are shared by all rounds, so each box goes before the next one is
        // added.
        delete box;
    }
}

TEST_F(SwitcherTest, OvershootingCurvesNeverCarryOpacityOutOfRange) {
    auto* box = add(new FadeScaleBox);
    auto* a = new Swatch(Qt::red);
    auto* b = new Swatch(Qt::blue);
    box->setChild(a, "a");
    box->setChild(b, "b");
    double smallestIncoming = 1, largestOutgoing = 0;
    // Steps through 19 frames, up to 304 ms, so the last one passes the end of the 300 ms motion.
    for (int ms = 0; ms < 300; ms += 16) {
        advance(16);
        for (QWidget* child : {static_cast<QWidget*>(a), static_cast<QWidget*>(b)}) {
            // The old child may have been removed by the last step. Its plain pointer then serves
            // only for the lookup and is not dereferenced.
            if (!box->hostOf(child))
                continue;
            const SnapshotTransform t = look(box, child);
            EXPECT_GE(t.opacity, 0.0);
            EXPECT_LE(t.opacity, 1.0);
        }
        if (box->hostOf(a))
            largestOutgoing = std::max(largestOutgoing, look(box, a).scale);
        smallestIncoming = std::min(smallestIncoming, look(box, b).scale);
    }
    // These two limits prove that the curves really overshoot; without them the opacity range
    // checks above would pass with tamer curves too.
    EXPECT_LT(smallestIncoming, 0.4) << "ease-in-back dips below the start scale";
    EXPECT_GT(largestOutgoing, 1.0) << "ease-out-back swells before leaving";
}

TEST_F(SwitcherTest, FadeThroughFadesTheOldOutFirstAndNeverRunsBackwards) {
    auto* box = add(new FadeThroughBox);
    QPointer<QWidget> a = new Swatch(Qt::red);
    auto* b = new Swatch(Qt::blue);
    box->setChild(a, "a");
    box->setChild(b, "b");
    // 48 of 300 ms is 16 %, inside the first 35 % that belongs to the old child. The new one waits
    // at exactly opacity 0 and scale 0.92.
    advance(48);
    EXPECT_GT(look(box, a).opacity, 0.0);
    EXPECT_LT(look(box, a).opacity, 1.0);
    EXPECT_EQ(look(box, a).scale, 1.0) << "the old child fades; it does not shrink back";
    EXPECT_EQ(look(box, b).opacity, 0.0);
    EXPECT_EQ(look(box, b).scale, 0.92);
    advance(64);  // 112 ms, past 35 %
    EXPECT_EQ(look(box, a).opacity, 0.0);
    EXPECT_GT(look(box, b).opacity, 0.0);
    advance(200);
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(box->hostOf(b)->showsSnapshot());
}

TEST_F(SwitcherTest, FadeScaleEnterIsOpaqueFromThreeTenthsAndARebuildKeepsItsMotion) {
    auto* box = new FadeScaleEnterBox(new Swatch(Qt::red));
    // Read before the box is shown, so the start values must already be set by construction and
    // not by a first frame.
    EXPECT_EQ(box->transition()->snapshotTransform().opacity, 0.0);
    EXPECT_EQ(box->transition()->snapshotTransform().scale, 0.7);
    add(box);
    bool sawPartial = false;
    for (int ms = 0; ms < 160; ms += 16) {
        advance(16);
        const double opacity = box->transition()->snapshotTransform().opacity;
        // The split goes by the box's own value and not by elapsed time, so it holds wherever the
        // frames happen to fall.
        if (box->value() >= 0.3) {
            EXPECT_EQ(opacity, 1.0) << box->value();
        } else {
            EXPECT_LT(opacity, 1.0);
            // Without one opacity strictly between 0 and 1, a box that stayed invisible and then
            // jumped to opaque would pass as well.
            sawPartial = sawPartial || opacity > 0.0;
        }
    }
    EXPECT_TRUE(sawPartial);
    const double before = box->value();
    // The motion must still be under way here, or the checks after the rebuild would have nothing
    // left to observe.
    ASSERT_LT(before, 1.0);
    box->setChild(new Swatch(Qt::blue));
    EXPECT_EQ(box->value(), before);
    advance(16);
    EXPECT_GT(box->value(), before);
    advance(200);
    EXPECT_FALSE(box->transition()->showsSnapshot());

    auto* fresh = add(new FadeScaleEnterBox(new Swatch(Qt::green)));
    EXPECT_EQ(fresh->value(), 0.0) << "a new box starts over";
}

// The two heights, 40 and 80, let a size hint tell which child sets the size. Both children are
// handed to the slide in make(), so a test calls it once.
struct CrossSlideTest : SwitcherTest {
    Swatch* first = new Swatch(Qt::red, {200, 40});
    Swatch* second = new Swatch(Qt::blue, {200, 80});
    AnimatedCrossSlide* make(CrossSlideState state) {
        auto* slide = new AnimatedCrossSlide(first, second, state);
        layout->addWidget(slide);
        // The stretch takes the spare height of the 200 pixel window, leaving the slide at its
        // size hint; the geometry check during the motion relies on this.
        layout->addStretch();
        window->resize(200, 200);
        window->show();
        layout->activate();
        return slide;
    }
};

TEST_F(CrossSlideTest, CreatedShowingTheSecondShowsItWithoutMotion) {
    auto* slide = make(CrossSlideState::showSecond);
    EXPECT_TRUE(slide->secondOnTop());
    EXPECT_FALSE(slide->secondHost()->showsSnapshot());
    EXPECT_EQ(slide->firstHost()->snapshotTransform().opacity, 0.0);
    EXPECT_FALSE(slide->controller()->isAnimating());
    EXPECT_EQ(slide->sizeHint().height(), 80);
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_EQ(toString(slide->crossSlideState()), "CrossSlideState.showSecond");
}

TEST_F(CrossSlideTest, SwitchedBackMidwayItTurnsRoundWhereItIs) {
    auto* slide = make(CrossSlideState::showFirst);
    slide->setCrossSlideState(CrossSlideState::showSecond);
    advance(100);
    const double v = slide->controller()->value();
    // The incoming child's opacity follows the ease-out curve, while the outgoing one moves left
    // linearly, by the fraction v of its own width. The tolerance covers rounding only.
    EXPECT_NEAR(slide->secondHost()->snapshotTransform().opacity, Curves::easeOut()->transform(v),
                1e-12);
    EXPECT_NEAR(slide->firstHost()->snapshotTransform().fractionalTranslation.x(), -v, 1e-12);
    slide->setCrossSlideState(CrossSlideState::showFirst);
    EXPECT_EQ(slide->controller()->value(), v);
    EXPECT_FALSE(slide->secondOnTop());
    advance(16);
    EXPECT_LT(slide->controller()->value(), v);
    // One frame moves the value by 16/250 = 0.064; the limit of 17/250 = 0.068 allows a
    // millisecond of slack and rules out a restart from the end.
    EXPECT_GT(slide->controller()->value(), v - 17.0 / 250);
    EXPECT_NEAR(slide->firstHost()->snapshotTransform().opacity, 1 - slide->controller()->value(),
                1e-12);
    advance(250);
    EXPECT_TRUE(slide->controller()->isDismissed());
    EXPECT_FALSE(slide->firstHost()->showsSnapshot());
}

TEST_F(CrossSlideTest, TheChildUnderneathIsInertAndTheSizeFollowsTheTop) {
    auto* slide = make(CrossSlideState::showFirst);
    // At rest the lower child gets no mouse events, no focus and no ticks, though it still exists
    // and keeps its place in the slide.
    EXPECT_TRUE(slide->secondHost()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(second->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(tickersEnabled(second));
    EXPECT_EQ(first->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(slide->sizeHint().height(), 40);

    // Input and focus change over at once, before any frame runs. Only the tickers of the leaving
    // child stay on until the motion ends.
    slide->setCrossSlideState(CrossSlideState::showSecond);
    EXPECT_TRUE(slide->firstHost()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(slide->secondHost()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(first->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(second->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(tickersEnabled(first)) << "underneath ticks while the slide runs";
    advance(128);
    // At 128 of 250 ms the height is 40 + 40 * 0.512 = 60.48; the tolerance of 1 absorbs rounding
    // to whole pixels.
    EXPECT_NEAR(slide->sizeHint().height(), 40 + 40 * 128.0 / 250, 1);
    EXPECT_EQ(slide->geometry().height(), slide->sizeHint().height()) << "laid out each frame";
    advance(150);
    EXPECT_EQ(slide->sizeHint().height(), 80);
    EXPECT_FALSE(tickersEnabled(first));
}

// A screen reader finds the child on top only: the other is hidden or leaving.
TEST_F(CrossSlideTest, AScreenReaderFindsOnlyTheChildOnTop) {
    auto* slide = make(CrossSlideState::showFirst);
    // Queries the tree afresh on each call, so it reflects the current state. A missing interface
    // gives an empty list, which fails the comparison instead of crashing.
    const auto children = [slide] {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(slide);
        QList<QObject*> out;
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->object();
        return out;
    };
    EXPECT_EQ(children(), QList<QObject*>{slide->firstHost()});
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(slide->firstHost());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->child(0)->object(), first) << "the child itself is reached through its host";
    EXPECT_EQ(host->parent()->object(), slide);
    EXPECT_EQ(host->parent()->indexOfChild(host), 0);

    slide->setCrossSlideState(CrossSlideState::showSecond);
    EXPECT_EQ(children(), QList<QObject*>{slide->secondHost()}) << "as soon as it turns";
    // The interface fetched before the switch is still valid, but its parent no longer lists it,
    // hence -1. No time has passed, so this does not wait for the slide to end.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(slide)->indexOfChild(host), -1);
    advance(300);
    EXPECT_EQ(children(), QList<QObject*>{slide->secondHost()});
    slide->setCrossSlideState(CrossSlideState::showFirst);
    advance(300);
    EXPECT_EQ(children(), QList<QObject*>{slide->firstHost()});
}

}  // namespace
