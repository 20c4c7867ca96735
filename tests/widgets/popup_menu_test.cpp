/*
 * Checks where a popup card is placed and how the menu inside it reacts to clicks. The placement
 * tests call the layout delegate directly with sizes and a target point. The menu tests build a
 * themed menu in a window, click its entries and read one shared event list, in which the close
 * handler and the entries' actions both log, so the order of the two can be compared. The handler
 * only logs and does not remove the menu, so a test can go on clicking after a close.
 */
#include <QTest>
#include <functional>

#include "motion_fixture.h"
#include "theme/app_theme.h"
#include "widgets/material/divider.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/navigation/overflow_aware_layout_delegate.h"

using namespace ostrune;

namespace {

// The target is where the card's top-right corner should go; the expected point is its resulting
// top-left corner.
struct PlacementCase {
    const char* name;
    QSizeF area;
    QSizeF card;
    QPointF target;
    QPointF expected;
};

TEST(OverflowAwareLayoutDelegateTest, KeepsTheCardInsideTheArea) {
    // x starts as the target less the card's width, is held to 16 from the far edge, and then to
    // at least 0. Near the right edge, 828 - 220 = 608 is cut to 800 - 220 - 16 = 564. The limit
    // at 0 wins when both apply, and the left and top edges have no margin.
    const PlacementCase cases[] = {
        // Top-right corner at the target.
        {"free", {800, 600}, {220, 150}, {500, 200}, {280, 200}},
        // The right edge would pass the margin: 16 from the right edge.
        {"near the right edge", {800, 600}, {220, 150}, {828, 92}, {564, 92}},
        {"near the bottom", {800, 600}, {220, 150}, {400, 550}, {180, 434}},
        {"top-left", {800, 600}, {220, 150}, {100, -8}, {0, 0}},
        // Larger than the area on both axes: pinned at 0, no failure.
        {"oversize", {300, 200}, {400, 500}, {250, 100}, {0, 0}},
        {"oversize width only", {300, 600}, {400, 100}, {250, 100}, {0, 100}},
    };
    for (const auto& c : cases) {
        const OverflowAwareLayoutDelegate delegate(c.target);
        EXPECT_EQ(delegate.childPosition(c.area, c.card), c.expected) << c.name;
        EXPECT_EQ(delegate.size(c.area), c.area) << c.name;
    }
    // QRectF's right() is x plus width, here 564 + 220 = 784, without the one-pixel offset of the
    // integer QRect.
    const QRectF nearRight =
        OverflowAwareLayoutDelegate({828, 92}).childRect({800, 600}, {220, 150});
    EXPECT_EQ(nearRight.right(), 800 - 16);
}

TEST(OverflowAwareLayoutDelegateTest, LaysOutAgainOnlyWhenTheTargetMoves) {
    const OverflowAwareLayoutDelegate a({10, 20});
    EXPECT_FALSE(OverflowAwareLayoutDelegate({10, 20}).shouldRelayout(a));
    EXPECT_TRUE(OverflowAwareLayoutDelegate({10, 21}).shouldRelayout(a));
}

struct PopupMenuTest : test::MotionTest {
    ColorScheme scheme =
        ColorScheme::fromSeed(0xff6750a4, Brightness::light, DynamicSchemeVariant::tonalSpot);
    QStringList events;

    // The scope is in place before show() creates a menu, so that the menu takes its colours from
    // this scheme.
    PopupMenuTest() { AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme)); }

    CommonPopupMenu* show(QList<PopupMenuItemData> items) {
        auto* menu = new CommonPopupMenu(std::move(items));
        menu->setCloseHandler([this] { events << "closed"; });
        // Aligned to the top left, so the menu keeps its own size instead of being stretched to
        // the window. Activating the layout afterwards settles the geometry that click() depends
        // on.
        layout->addWidget(menu, 0, Qt::AlignLeft | Qt::AlignTop);
        window->resize(500, 500);
        window->show();
        layout->activate();
        return menu;
    }
    PopupMenuItemData entry(const QString& label, bool danger = false) {
        PopupMenuItemData item;
        item.label = label;
        item.danger = danger;
        // The label is captured by value, because the action runs long after this function has
        // returned.
        item.onPressed = [this, label] { events << label; };
        return item;
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    QColor role(QRgb ColorRoles::*r) const { return scheme.color(r); }
};

TEST_F(PopupMenuTest, ADisabledEntryIsFaintAndIgnoresClicks) {
    // With neither an action nor sub-entries there is nothing to run or open, and that alone
    // disables the entry.
    PopupMenuItemData disabled;
    disabled.label = "Nothing";
    auto* menu = show({entry("Edit"), disabled});
    PopupMenuEntry* off = menu->items()->entries()[1];
    EXPECT_FALSE(off->isEnabled());
    click(off);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(off->foregroundColor().alpha(), 77);
    // rgb() leaves the alpha out, so this compares the colour apart from the fading checked above.
    EXPECT_EQ(off->foregroundColor().rgb(), role(&ColorRoles::onSurface).rgb());
    // An entry with sub-entries but no action of its own still opens its sub-menu.
    PopupMenuItemData parent;
    parent.label = "More";
    parent.subItems = {entry("Inner")};
    EXPECT_TRUE(PopupMenuEntry(parent).isEnabled());
}

TEST_F(PopupMenuTest, DangerEntriesDrawOnTheErrorColour) {
    auto* menu = show({entry("Keep"), entry("Delete", true)});
    const QImage keep = menu->items()->entries()[0]->grab().toImage();
    const QImage danger = menu->items()->entries()[1]->grab().toImage();
    // Close to the right edge and at mid-height, beyond the end of the short label, so only the
    // entry's fill is sampled.
    const QPoint background(danger.width() - 8, danger.height() / 2);
    EXPECT_EQ(danger.pixelColor(background).rgb(), role(&ColorRoles::error).rgb());
    EXPECT_EQ(keep.pixelColor(background).rgb(), role(&ColorRoles::surfaceContainer).rgb());
    // The label is drawn in on-error: its darkest-to-lightest ink is closest to that colour.
    const QColor onError = role(&ColorRoles::onError);
    // Smoothed text may not contain a single pixel of the exact label colour, so the scan keeps
    // the smallest summed channel difference. The start value only has to exceed the largest
    // possible sum, 3 * 255 = 765.
    int best = 1 << 30;
    for (int y = 0; y < danger.height(); ++y)
        for (int x = 16; x < danger.width() - 64; ++x) {
            const QColor c = danger.pixelColor(x, y);
            best = std::min(best, std::abs(c.red() - onError.red()) +
                                      std::abs(c.green() - onError.green()) +
                                      std::abs(c.blue() - onError.blue()));
        }
    EXPECT_LT(best, 40);
}

TEST_F(PopupMenuTest, APlainEntryClosesTheMenuBeforeItsActionRuns) {
    auto* menu = show({entry("Edit"), entry("Share")});
    click(menu->items()->entries()[1]);
    // The list compares in order, so running the action first, or closing twice, would fail here.
    EXPECT_EQ(events, (QStringList{"closed", "Share"}));
}

TEST_F(PopupMenuTest, AnEntryWithSubEntriesSlidesToItsSubMenuAndBack) {
    PopupMenuItemData more;
    more.label = "Export";
    more.subItems = {entry("As file"), entry("To clipboard")};
    auto* menu = show({entry("Edit"), more});
    CommonPopupMenuItems* items = menu->items();
    click(items->entries()[1]);
    EXPECT_TRUE(events.isEmpty()) << "the menu stays open";
    EXPECT_TRUE(items->subMenuOpen());
    EXPECT_EQ(items->subMenuTitle(), "Export");
    // The state switches at the click, while secondOnTop is checked only after 260 ms, once the
    // slide has had time to end.
    EXPECT_EQ(items->crossSlide()->crossSlideState(), CrossSlideState::showSecond);
    advance(260);
    EXPECT_TRUE(items->crossSlide()->secondOnTop());
    // Must stop the test on null, since the loop below goes through the sub-menu's entries.
    ASSERT_NE(items->subMenuItems(), nullptr);
    QStringList labels;
    for (auto* e : items->subMenuItems()->entries())
        labels << e->item().label;
    EXPECT_EQ(labels, (QStringList{"As file", "To clipboard"}));

    click(items->subMenuItems()->entries()[1]);
    EXPECT_EQ(events, (QStringList{"closed", "To clipboard"}));

    // Cleared so that the final check covers the back button alone: going back neither closes the
    // menu nor runs an action.
    events.clear();
    click(items->subMenuBackButton());
    EXPECT_FALSE(items->subMenuOpen());
    advance(260);
    EXPECT_FALSE(items->crossSlide()->secondOnTop());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(PopupMenuTest, DividersSitOnlyBetweenEntriesAndEntriesKeepTheirWidth) {
    struct Case {
        int entries;
        int dividers;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{4, 3}}) {
        QList<PopupMenuItemData> items;
        for (int i = 0; i < c.entries; ++i)
            items << entry(QString::number(i));
        CommonPopupMenu menu(items);
        // Dividers number one less than the entries, so a single entry has none. The second check
        // counts the actual Divider widgets, so the reported number cannot drift from what was
        // built.
        EXPECT_EQ(menu.items()->dividerCount(), c.dividers) << c.entries;
        EXPECT_EQ(menu.findChildren<Divider*>().size(), c.dividers) << c.entries;
    }
    // Sixty wide letters and an icon push this entry well past the minimum width, so the short
    // entry A shows whether it is stretched to match.
    PopupMenuItemData wide = entry(QString(60, QChar('W')));
    wide.icon = IconData{"delete"};
    auto* menu = show({entry("A"), wide});
    const auto entries = menu->items()->entries();
    EXPECT_GE(entries[0]->sizeHint().width(), PopupMenuEntry::kMinWidth);
    const int wideHint = entries[1]->sizeHint().width();
    EXPECT_GT(wideHint, 16 + 19 + 16 + 64 + 200);
    // Every entry takes the width of the widest.
    EXPECT_EQ(entries[0]->width(), entries[1]->width());
    EXPECT_EQ(menu->cardRect().width(), entries[1]->width());
}

}  // namespace
