/*
 * Opens side sheets, bottom sheets and popup menus as routes on a navigator, then checks their
 * motion, barrier and closing. A test shows the window, opens a route, and moves time on with
 * advance, or with finish to let an animation end; only then does it look at geometry or at the
 * result of the pop. Each fixture finds its route through the navigator, so its helpers need an
 * open route of that kind. Results land in an Outcome, which tells a route closed without a value
 * from one still open.
 */
#include <QSignalSpy>
#include <QTest>

#include "navigation_fixture.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/common_popup_box.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/navigation/common_popup_route.h"
#include "widgets/navigation/modal_bottom_sheet.h"
#include "widgets/navigation/modal_bottom_sheet_route.h"
#include "widgets/navigation/modal_side_sheet.h"
#include "widgets/navigation/modal_side_sheet_route.h"
#include "widgets/navigation/side_sheet.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

struct SideSheetRouteTest : NavigationTest {
    SideSheetRouteTest() { window->resize(1000, 600); }
    ModalSideSheetRoute* route() const {
        // Null when another kind of route is on top, so the helpers below may be used only while
        // the sheet is open.
        return qobject_cast<ModalSideSheetRoute*>(navigator->topRoute());
    }
    QRect panel() const {
        SideSheet* s = route()->sheet()->sheet();
        // Mapped to the navigator, so the rectangle includes whatever offsets the widgets in
        // between have.
        return QRect(s->mapTo(navigator, QPoint(0, 0)), s->size());
    }
    PopResult<int> open(bool filter = false) {
        return showModalSideSheet<int>(
            home, [] { return new Swatch(Qt::green); }, BoxConstraints{0, 360}, filter);
    }
};

TEST_F(SideSheetRouteTest, OpensFromTheRightEdgeOnTheEasedCurveOver300Ms) {
    showWindow();
    Outcome<int> out;
    auto waiter = recordInto(open(), out);
    EXPECT_EQ(route()->barrierColor().alpha(), 0);
    EXPECT_EQ(panel().left(), 1000);
    // Half of the 300 ms opening.
    advance(150);
    // Frames fall every 16 ms: the value is near, not at, 0.5.
    const double v = route()->animation()->value();
    ASSERT_NEAR(v, 0.5, 0.06);
    const double eased = Curves::standardDecelerate()->transform(v);
    EXPECT_NEAR(panel().left(), 1000 - 360 * eased, 1) << "the eased progress, not the value";
    // Guards the check above: with the raw value the panel would stand more than 40 pixels further
    // right, at about 820 rather than under 780.
    EXPECT_LT(panel().left(), 1000 - 360 * v - 40);
    // The barrier has a curve of its own, different from the panel's, and ends at an alpha of 138.
    EXPECT_NEAR(route()->barrierColor().alpha(), 138 * Curves::ease()->transform(v), 1);
    // 320 ms in total, past the end of the opening.
    advance(170);
    EXPECT_EQ(route()->barrierColor(), QColor(0, 0, 0, 138));
    EXPECT_EQ(panel(), QRect(640, 0, 360, 600));
    EXPECT_EQ(route()->clipInsets(), QMargins(0, 0, 360, 0));

    // A taller window: the panel follows, full height, and the clip is reported again.
    window->resize(1000, 700);
    settle();
    EXPECT_EQ(panel(), QRect(640, 0, 360, 700));

    navigator->pop(5);
    // Ten milliseconds short of the closing time; the 20 that follow take it past the end.
    advance(190);
    EXPECT_EQ(navigator->routes().size(), 2u) << "closing takes 200 ms";
    advance(20);
    settle();
    EXPECT_EQ(navigator->routes().size(), 1u);
    EXPECT_EQ(out.value, 5);
}

TEST_F(SideSheetRouteTest, ABarrierTapClosesWithNoResult) {
    showWindow();
    Outcome<int> out;
    auto waiter = recordInto(open(), out);
    finish();
    // On the panel: nothing.
    QTest::mouseClick(route()->view(), Qt::LeftButton, {}, QPoint(800, 300));
    finish();
    // The waiter has not been resumed, so the click at x = 800, inside the panel's 640 to 1000,
    // left the sheet open.
    EXPECT_FALSE(out.resumed);
    QTest::mouseClick(route()->sheet(), Qt::LeftButton, {}, QPoint(100, 300));
    finish();
    EXPECT_TRUE(out.resumed);
    // Resumed but empty: the route has closed and no value was given.
    EXPECT_EQ(out.value, std::nullopt);
    EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST_F(SideSheetRouteTest, WithAFilterThePageIsBlurredBeforeThePanelMoves) {
    showWindow();
    auto waiter = open(true);
    ModalSideSheetRoute* blurred = route();
    // Connected after the route is opened, so the wait works only because the picture is finished
    // later, from the event loop.
    QSignalSpy ready(blurred, &ModalRoute::backdropReady);
    // This waits in real time while the test's own clock stands still, so the animation must still
    // be at 0.
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_FALSE(blurred->backdrop().isNull());
    EXPECT_EQ(blurred->animation()->value(), 0.0) << "no frame has passed yet";
    // The first sheet has to be gone before the second opens, as route() reads whatever is on top.
    navigator->pop();
    finish();

    auto plain = open(false);
    finish();
    EXPECT_TRUE(route()->backdrop().isNull());
    EXPECT_FALSE(route()->options().filter);
}

// Counts the paints a widget receives.
class PaintCount final : public QObject {
public:
    explicit PaintCount(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false passes the event on, so the counting does not change what the widget paints.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(SideSheetRouteTest, WhileThePanelMovesTheBlurredPictureStandsInForThePage) {
    showWindow();
    PaintCount homePaints(home);
    auto waiter = open(true);
    QSignalSpy ready(route(), &ModalRoute::backdropReady);
    ASSERT_TRUE(ready.wait(5000));
    // The page turns red after its picture was taken: the barrier still shows the white one.
    static_cast<Swatch*>(home)->setColour(Qt::red);
    // The count is taken after the colour change and before the first frame; a paint of the page
    // during the loop would raise it.
    const int before = homePaints.paints;
    // Six steps of 40 ms make 240, so every picture is taken during the 300 ms opening.
    for (int frame = 0; frame < 6; ++frame) {
        advance(40);
        const int alpha = route()->barrierColor().alpha();
        // grab renders the window and its visible children, so it would paint the page if the
        // picture did not stand in for it.
        const QImage shot = window->grab().toImage();
        // Left of the panel: the white page under the black barrier.
        const int expected = qRound(255.0 * (255 - alpha) / 255.0);
        // A point well left of the panel, which stops at 640. With an alpha of 138, black over
        // white gives 255 - 138 = 117 in each channel; the red page would give no green at all.
        const QColor seen = shot.pixelColor(100, 300);
        EXPECT_NEAR(seen.red(), expected, 1) << "frame " << frame << ", barrier " << alpha;
        EXPECT_NEAR(seen.green(), expected, 1) << "frame " << frame;
        EXPECT_EQ(seen.red(), seen.blue());
    }
    // If the animation had stood still, the alpha would be 0 and the loop would have compared
    // white with white.
    EXPECT_GT(route()->barrierColor().alpha(), 100) << "the frames ran";
    EXPECT_EQ(homePaints.paints, before) << "the page under the picture is painted no more";

    navigator->pop();
    finish();
    // Forces a paint now, so the counter can be read without waiting for the event loop.
    window->grab();
    EXPECT_GT(homePaints.paints, before) << "the page is painted again once the sheet is gone";
    EXPECT_EQ(window->grab().toImage().pixelColor(100, 300), QColor(Qt::red));
}

// Refuses every pop that may be refused, and counts them.
class RefusingGuard final : public PopGuard {
public:
    int refused = 0;

protected:
    void popRefused() override { ++refused; }
};

// The minimum equals the hint, so a layout cannot shrink the block and the sheet's own height rule
// decides.
class TallBlock final : public QWidget {
public:
    explicit TallBlock(int h) : _h(h) {}
    QSize sizeHint() const override { return {100, _h}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int _h;
};

struct BottomSheetRouteTest : NavigationTest {
    BottomSheetRouteTest() { window->resize(400, 800); }
    ModalBottomSheetRoute* route() const {
        return qobject_cast<ModalBottomSheetRoute*>(navigator->topRoute());
    }
    void drag(int dy) {
        BottomSheetPanel* panel = route()->sheet()->panel();
        // Grabbed 10 pixels below the panel's top, as a place on the screen. The panel moves
        // during the drag, so each step maps that place back to panel coordinates.
        const QPoint start = panel->mapToGlobal(QPoint(panel->width() / 2, 10));
        const auto local = [&](int d) { return panel->mapFromGlobal(start + QPoint(0, d)); };
        QTest::mousePress(panel, Qt::LeftButton, {}, local(0));
        for (int i = 1; i <= 10; ++i) {
            // Ten steps of 50 ms make the drag slow: 200 pixels come to 400 a second, too slow for
            // a fling, so the distance decides.
            advance(50);
            QTest::mouseMove(panel, local(dy * i / 10));
        }
        QTest::mouseRelease(panel, Qt::LeftButton, {}, local(dy));
    }
};

// A view of 800 caps the panel at 450, with its top at 350. With scroll control the full 700 are
// used and the top is at 100.
TEST_F(BottomSheetRouteTest, CappedAt9Of16UnlessScrollControlled) {
    showWindow();
    auto capped = showModalBottomSheet<int>(home, [] { return new TallBlock(700); });
    finish();
    EXPECT_EQ(route()->sheet()->panel()->geometry(), QRect(0, 350, 400, 450));
    EXPECT_EQ(route()->barrierColor(), QColor(0, 0, 0, 138));
    EXPECT_EQ(route()->sheet()->panel()->backgroundColor(),
              BuildContextExtension::colorScheme(home).color(&ColorRoles::surfaceContainerLow));
    navigator->pop();
    finish();
    // The second sheet turns scroll control on and passes a colour, which must replace the
    // theme's.
    auto tall = showModalBottomSheet<int>(
        home, [] { return new TallBlock(700); }, true, QColor(Qt::yellow));
    finish();
    EXPECT_EQ(route()->sheet()->panel()->geometry(), QRect(0, 100, 400, 700));
    EXPECT_EQ(route()->sheet()->panel()->backgroundColor(), QColor(Qt::yellow));
}

TEST_F(BottomSheetRouteTest, DraggingPastHalfCloses) {
    showWindow();
    Outcome<int> out;
    auto waiter =
        recordInto(showModalBottomSheet<int>(home, [] { return new TallBlock(300); }), out);
    finish();
    // 100 of 300 pixels leave the value at 2/3, above half. The later drag of 200 leaves 1/3 and
    // closes.
    drag(100);
    finish();
    EXPECT_EQ(navigator->routes().size(), 2u) << "a short drag springs back";
    EXPECT_EQ(route()->animation()->value(), 1.0);
    drag(200);
    finish();
    EXPECT_TRUE(out.resumed);
    EXPECT_EQ(out.value, std::nullopt);
    EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST_F(BottomSheetRouteTest, ARefusingGuardKeepsTheSheetOpen) {
    showWindow();
    RefusingGuard* guard = nullptr;
    // The builder fills in guard, so it may be read only once the sheet has been built. It is
    // owned by the block, and is still alive at the checks because the sheet stayed open.
    auto waiter = showModalBottomSheet<int>(home, [&guard] {
        auto* block = new TallBlock(300);
        guard = new RefusingGuard;
        // Being a child of the content is all that ties the guard to this sheet.
        guard->setParent(block);
        return block;
    });
    finish();
    drag(200);
    finish();
    // One release asks for one pop. The guard refuses it, and the sheet then has to run back to
    // 1.0 by itself.
    EXPECT_EQ(guard->refused, 1);
    EXPECT_EQ(navigator->routes().size(), 2u);
    EXPECT_EQ(route()->animation()->value(), 1.0) << "sprung back open";
    EXPECT_EQ(route()->sheet()->panel()->y(), 500);
}

// The stretch pushes the box to the right, 8 pixels from the edge, where a card placed beside it
// runs into the edge margin. The box gets two builders: one makes the button and is given the
// callback that opens the menu, the other makes the menu.
struct PopupRouteTest : NavigationTest {
    CommonPopupBox* box = nullptr;
    QStringList events;
    QHBoxLayout* row = nullptr;

    PopupRouteTest() {
        window->resize(800, 600);
        row = new QHBoxLayout(home);
        row->setContentsMargins(0, 0, 8, 0);
        row->addStretch(1);
        box = new CommonPopupBox(
            [](CommonPopupBox::OpenCallback open) {
                auto* button = new IconButton(IconButtonKind::standard, "more_vert");
                QObject::connect(button, &QAbstractButton::clicked, button,
                                 [open] { open(QPointF()); });
                return button;
            },
            [this] { return new CommonPopupMenu(items()); });
        row->addWidget(box, 0, Qt::AlignTop);
    }
    QList<PopupMenuItemData> items() {
        PopupMenuItemData edit;
        edit.label = "Edit";
        edit.onPressed = [this] {
            // Notes whether the popup is still the top route at the moment the entry's action
            // runs.
            auto* top = qobject_cast<CommonPopupRoute*>(navigator->topRoute());
            events << (top ? "menu still current" : "menu gone");
        };
        PopupMenuItemData more;
        more.label = "More";
        // The submenu gets a copy of edit, so both entries share the same action.
        more.subItems = {edit};
        return {edit, more};
    }
    CommonPopupRoute* route() const {
        // Looks through all routes rather than at the top one, and gives null when no popup is
        // left, which tests use as the sign that it has closed.
        for (Route* r : navigator->routes())
            if (auto* p = qobject_cast<CommonPopupRoute*>(r))
                return p;
        return nullptr;
    }
    QRect boxInWindow() const { return QRect(box->mapTo(window.get(), QPoint(0, 0)), box->size()); }
};

TEST_F(PopupRouteTest, TheCardSitsAtItsButtonAndFollowsItAFrameAfterAResize) {
    showWindow();
    QTest::mouseClick(box->target(), Qt::LeftButton);
    EXPECT_TRUE(box->isOpen());
    finish();
    ASSERT_NE(route(), nullptr);
    // Kept by value for the comparison after the resize.
    const QRect card = route()->layer()->cardRect();
    // Top-right at the box's corner moved (48, −8), kept 16 from the right edge.
    EXPECT_EQ(card.right() + 1, std::min(boxInWindow().left() + 48, 800 - 16));
    EXPECT_EQ(card.top(), 0) << "the box is at the top: pinned at 0";

    window->resize(1000, 600);
    // Puts the box in its new place at once, so the next check shows that the card waits for a
    // frame and not for the layout.
    layout->activate();
    QCoreApplication::processEvents();
    // The wider area frees the card from the edge margin, but it stays at the old target.
    EXPECT_EQ(route()->layer()->cardRect().right() + 1, 800) << "not before the frame";
    advance(40);
    settle();
    const QRect moved = route()->layer()->cardRect();
    // QRect::right is the last pixel inside, hence the + 1. Before the resize the box's left edge
    // is at 752: 752 + 48 = 800, cut to 784. Afterwards it is 200 further right: 1000, cut to 984.
    EXPECT_EQ(moved.right() + 1, std::min(boxInWindow().left() + 48, 1000 - 16));
    // Moved by exactly the 200 pixels the window grew, with the same top and size.
    EXPECT_EQ(moved.translated(-200, 0), card);
    EXPECT_TRUE(box->isOpen());
}

TEST_F(PopupRouteTest, AnEntryRunsAfterTheMenuIsGoneAndAClickOutsideCloses) {
    showWindow();
    QTest::mouseClick(box->target(), Qt::LeftButton);
    finish();
    CommonPopupRoute* menuRoute = route();
    ASSERT_NE(menuRoute, nullptr);
    // Copied, because menuRoute must not be used after the menu has closed.
    const QString firstLabel = menuRoute->options().barrierLabel;
    EXPECT_FALSE(firstLabel.isEmpty());
    auto* menu = qobject_cast<CommonPopupMenu*>(menuRoute->layer()->card());
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->items()->entries()[0], Qt::LeftButton);
    // Checked before any time passes: the action runs within the click, and by then the popup is
    // no longer on top, even though its closing has yet to finish.
    EXPECT_EQ(events, QStringList{"menu gone"});
    finish();
    EXPECT_EQ(route(), nullptr);
    EXPECT_FALSE(box->isOpen());

    QTest::mouseClick(box->target(), Qt::LeftButton);
    finish();
    EXPECT_NE(route()->options().barrierLabel, firstLabel) << "a fresh label at every opening";
    // Beside the card, where the layer of the route takes the click.
    QTest::mouseClick(route()->layer(), Qt::LeftButton, {}, QPoint(20, 500));
    finish();
    EXPECT_EQ(route(), nullptr);
    EXPECT_FALSE(box->isOpen());
}

// Scale follows e past 1 while opacity stops at 1. The shift is -0.02 * (1 - e): at 0.5 it is
// -0.01, a little above the final place, and at 1.1 it is 0.002, a little below.
TEST_F(PopupRouteTest, TheCardGrowsFromItsTopRightCornerWithAnOvershoot) {
    struct Case {
        double e;
        double opacity;
    };
    for (const Case c : {Case{0.0, 0.0}, Case{0.5, 0.5}, Case{1.1, 1.0}, Case{1.0, 1.0}}) {
        const SnapshotTransform t = PopupRouteLayer::cardTransform(c.e, 14);
        EXPECT_DOUBLE_EQ(t.opacity, c.opacity) << c.e;
        EXPECT_DOUBLE_EQ(t.scale, c.e);
        EXPECT_EQ(t.scaleAlignment, Qt::AlignTop | Qt::AlignRight);
        EXPECT_DOUBLE_EQ(t.fractionalTranslation.y(), -0.02 * (1 - c.e));
    }
    // Halfway through the route's 250 ms the curve is already past its end value.
    showWindow();
    QTest::mouseClick(box->target(), Qt::LeftButton);
    // 150 of 250 ms is about 0.6 of the route's time, where the curve has already gone over 1.
    advance(150);
    const double e = Curves::easeOutBack()->transform(route()->animation()->value());
    EXPECT_GT(e, 1.0);
    // The layer on screen must take its scale from the same curve, unclamped.
    EXPECT_DOUBLE_EQ(route()->layer()->host()->snapshotTransform().scale, e);
}

}  // namespace
