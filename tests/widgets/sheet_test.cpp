// The sheet frame: its buttons by surface and place, the bottom sheet's header, the floating
// header over a scrolled body. Secondary content opened by view mode, page and blur flags.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <array>

#include "navigation_fixture.h"
#include "theme/app_theme.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_colors.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/side_sheet.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// The callback keeps the bare pointer, so the counter must outlive the last click on the button;
// the tests here pass the fixture's own member.
IconButtonData action(const char* icon, int* presses) {
    return IconButtonData{.icon = IconData{QString::fromLatin1(icon)},
                          .onPressed = [presses] { ++*presses; }};
}

// Builds a frame, shows it on a chosen surface and reads its header back by position. The order is
// frame, then show, then leading or trailing, since the header can only be searched once show has
// laid it out.
struct SheetScaffoldTest : NavigationTest {
    int presses = 0;
    QList<std::any> closedWith;

    // Without a body a white swatch stands in. The frame has no parent yet; it joins the widget
    // tree when a page holding it is pushed.
    AdaptiveSheetScaffold* frame(QList<IconButtonData> actions, bool floating = false,
                                 QWidget* body = nullptr) {
        return new AdaptiveSheetScaffold(body ? body : new Swatch(Qt::white),
                                         QStringLiteral("Edit"), floating, std::move(actions));
    }
    // Shows content as the only page of the root navigator, on the given surface.
    AdaptiveSheetScaffold* show(AdaptiveSheetScaffold* content, std::optional<SheetType> type) {
        // An empty type provides nothing at all, which differs from providing SheetType::page: the
        // frame then has no scope to find and must fall back by itself. The scope is set before
        // the push, so it is in place when the frame enters the navigator.
        if (type)
            SheetProvider::provide(content, SheetProvider{.sheetType = *type, .popCallback = {}});
        (void)navigator->push<int>(plainPage(content));
        // The size is fixed because leading and trailing split the header at half its width.
        window->resize(400, 500);
        showWindow();
        finish();
        // Makes sure the header and its buttons exist before a test searches for them.
        content->ensureBuilt();
        return content;
    }
    // Picks the visible buttons whose left edge lies past the middle of the header. They come in
    // findChildren order and are not sorted by x, so a comparison of the order relies on the
    // buttons being children in the order they are seen.
    static QList<IconButton*> trailing(AdaptiveSheetScaffold* s) {
        QList<IconButton*> out;
        for (IconButton* b : s->headerBar()->findChildren<IconButton*>()) {
            if (b->isVisible() && b->x() > s->headerBar()->width() / 2)
                out.append(b);
        }
        return out;
    }
    // The first visible button that starts left of the middle, or null. Both helpers compare
    // strictly, so a button starting exactly at the middle belongs to neither side.
    static IconButton* leading(AdaptiveSheetScaffold* s) {
        for (IconButton* b : s->headerBar()->findChildren<IconButton*>()) {
            if (b->isVisible() && b->x() < s->headerBar()->width() / 2)
                return b;
        }
        return nullptr;
    }
};

// Runs one table over the surfaces and action counts. The rule for sheets shows in the first three
// rows: with no actions the close button sits trailing, and with actions it moves to the leading
// side to leave the trailing side to them.
TEST_F(SheetScaffoldTest, ButtonsBySurfaceAndActions) {
    struct Case {
        const char* name;
        // Empty means no provider, not a page.
        std::optional<SheetType> type;
        int actions;
        QString leading;            // objectName or icon of the leading button; "" for none
        QStringList trailingIcons;  // in order
    };
    const Case cases[] = {
        {"side sheet, no actions", SheetType::sideSheet, 0, {}, {QStringLiteral("close")}},
        {"side sheet, actions",
         SheetType::sideSheet,
         2,
         QStringLiteral("close"),
         {QStringLiteral("edit"), QStringLiteral("delete")}},
        {"bottom sheet, no actions", SheetType::bottomSheet, 0, {}, {QStringLiteral("close")}},
        // Pushed over home: the page's usual back arrow, none of the frame's own.
        {"page, actions",
         SheetType::page,
         1,
         QStringLiteral("arrow_back"),
         {QStringLiteral("edit")}},
        {"no scope at all", std::nullopt, 0, QStringLiteral("arrow_back"), {}},
    };
    // Every case pushes its own page over home and pops it again, so no case sees the header of
    // another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<IconButtonData> actions;
        // The two steps build up the list: 0 gives none, 1 gives edit, 2 gives edit and then
        // delete, the order trailingIcons expects.
        if (c.actions > 0)
            actions.append(action("edit", &presses));
        if (c.actions > 1)
            actions.append(action("delete", &presses));
        AdaptiveSheetScaffold* s = show(frame(actions), c.type);
        // Without a scope the frame must report a page, the same as when a page is provided.
        EXPECT_EQ(s->sheetType(), c.type.value_or(SheetType::page));
        IconButton* lead = leading(s);
        // A missing button becomes a default QString, which equals the {} of the rows that expect
        // no leading button.
        EXPECT_EQ(lead ? lead->iconName() : QString(), c.leading);
        QStringList icons;
        for (IconButton* b : trailing(s))
            icons.append(b->iconName());
        EXPECT_EQ(icons, c.trailingIcons);
        // Must go before the next case, or pages would pile up on the navigator.
        navigator->pop();
        finish();
    }
}

// With an empty popCallback the close button has only the route to act on, so it must pop the page
// from the navigator it was pushed to.
TEST_F(SheetScaffoldTest, TheCloseButtonClosesTheSheetsRoute) {
    Outcome<int> out;
    auto* s = frame({});
    SheetProvider::provide(s, SheetProvider{.sheetType = SheetType::sideSheet, .popCallback = {}});
    showWindow();
    auto wait = recordInto(navigator->push<int>(plainPage(s)), out);
    finish();
    s->ensureBuilt();
    QTest::mouseClick(s->findChild<IconButton*>(QStringLiteral("sheetClose")), Qt::LeftButton);
    finish();
    // The awaiter of push resumes only when its route ends, so this shows the route completed,
    // while the count below shows that home alone is left.
    EXPECT_TRUE(out.resumed);
    EXPECT_EQ(navigator->routes().size(), 1u);
}

// A sheet holding its own navigator: the root page closes the whole sheet through the callback,
// a sub-page goes back to the root page only.
TEST_F(SheetScaffoldTest, ASubPageOfANestedNavigatorGoesBackWithinTheSheet) {
    auto* holder = new QWidget;
    auto* nested = new Navigator(holder);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(nested);
    // The scope sits on the holder, above the nested navigator, so the pages pushed inside find
    // the surface and the callback through their ancestors without scopes of their own.
    SheetProvider::provide(holder,
                           SheetProvider{.sheetType = SheetType::sideSheet,
                                         .popCallback = makeSheetPopCallback(
                                             [this](std::any r) { closedWith.append(r); })});
    (void)navigator->push<int>(plainPage(holder));
    window->resize(400, 500);
    showWindow();
    finish();

    // The first route of the nested navigator is its root, and a root in a sheet gets the close
    // button instead of a back button.
    auto* root = frame({});
    (void)nested->push<int>(plainPage(root));
    finish();
    root->ensureBuilt();
    EXPECT_TRUE(root->isRoot());
    EXPECT_NE(root->findChild<IconButton*>(QStringLiteral("sheetClose")), nullptr);

    // The one action matters for the lookup below: it takes the trailing side, so the back button
    // is found as the leading one.
    auto* sub = new AdaptiveSheetScaffold(new Swatch(Qt::white), QStringLiteral("Sub"), false,
                                          {action("edit", &presses)});
    (void)nested->push<int>(plainPage(sub));
    finish();
    sub->ensureBuilt();
    // Being the second route of the nested navigator makes it a sub-page, though the outer
    // navigator also holds two routes, home and the holder.
    EXPECT_FALSE(sub->isRoot());
    IconButton* back = leading(sub);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->objectName(), QStringLiteral("sheetBack"));
    QTest::mouseClick(back, Qt::LeftButton);
    finish();
    // The click takes the nested navigator from 2 routes to 1. The outer one must keep its 2 and
    // the callback must stay silent, or the sub-page would have closed the whole sheet.
    EXPECT_EQ(nested->routes().size(), 1u) << "only the sub-page went";
    EXPECT_EQ(navigator->routes().size(), 2u) << "the sheet stays";
    EXPECT_TRUE(closedWith.isEmpty());

    // The callback only records here and pops nothing, so the recorded entry, not a route count,
    // is the proof that the root went through it.
    QTest::mouseClick(root->findChild<IconButton*>(QStringLiteral("sheetClose")), Qt::LeftButton);
    settle();
    EXPECT_EQ(closedWith.size(), 1) << "the root closes the sheet through its callback";
}

// A back callback given to the frame replaces the pop: the click must count once and leave the
// routes alone.
TEST_F(SheetScaffoldTest, TheBackCallbackRunsInsteadOfPopping) {
    auto* holder = new QWidget;
    auto* nested = new Navigator(holder);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(nested);
    SheetProvider::provide(holder,
                           SheetProvider{.sheetType = SheetType::bottomSheet,
                                         .popCallback = makeSheetPopCallback([](std::any) {})});
    (void)navigator->push<int>(plainPage(holder));
    showWindow();
    (void)nested->push<int>(plainPage(new Swatch(Qt::white)));
    // Captured by reference in the frame's callback, so it is only valid for clicks made while
    // this test runs.
    int backs = 0;
    // A plain page was pushed first, so this frame is not the root and gets the back button. It
    // has no actions, which is why the button is looked up by object name below and not through
    // leading.
    auto* sub = new AdaptiveSheetScaffold(new Swatch(Qt::white), QStringLiteral("Sub"), false, {},
                                          [&backs] { ++backs; });
    (void)nested->push<int>(plainPage(sub));
    finish();
    sub->ensureBuilt();
    QTest::mouseClick(sub->findChild<IconButton*>(QStringLiteral("sheetBack")), Qt::LeftButton);
    finish();
    EXPECT_EQ(backs, 1);
    // Still the plain page and the sub-page; a pop in addition to the callback would leave 1.
    EXPECT_EQ(nested->routes().size(), 2u);
}

// On a page the way back belongs to the page's own bar, under the name pageBack, so neither of the
// frame's two sheet buttons may exist beside it.
TEST_F(SheetScaffoldTest, APageGetsNoOwnButtonButTheWayBack) {
    auto* s = frame({});
    SheetProvider::provide(s, SheetProvider{.sheetType = SheetType::page, .popCallback = {}});
    showWindow();
    (void)navigator->push<int>(plainPage(s));
    finish();
    s->ensureBuilt();
    EXPECT_EQ(s->findChild<IconButton*>(QStringLiteral("sheetClose")), nullptr);
    EXPECT_EQ(s->findChild<IconButton*>(QStringLiteral("sheetBack")), nullptr);
    // It is there because the route lies over home and so can be popped.
    IconButton* back = s->findChild<IconButton*>(QStringLiteral("pageBack"));
    ASSERT_NE(back, nullptr) << "the route can be popped";
    QTest::mouseClick(back, Qt::LeftButton);
    finish();
    // Only home is left, so the page's button really pops the route.
    EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST_F(SheetScaffoldTest, TheBottomSheetHeaderIsLowerWithASmallerTitleOnTheLowSurface) {
    AdaptiveSheetScaffold* s = show(frame({action("edit", &presses)}), SheetType::bottomSheet);
    const AppTheme& theme = AppTheme::of(s);
    EXPECT_EQ(s->headerBar()->height(), AdaptiveSheetScaffold::kBottomSheetBarHeight);
    // The title is 4 pixels smaller than the theme's large title, after rounding; a size of 22
    // would give 18.
    EXPECT_EQ(s->headerBar()->titleLabel()->font().pixelSize(),
              qRound(*theme.textTheme.titleLarge.fontSize) - 4);
    EXPECT_EQ(s->surfaceColor(), theme.colorScheme.color(&ColorRoles::surfaceContainerLow));
    // The bar itself paints nothing, so the sheet's low surface shows through it.
    EXPECT_EQ(s->headerBar()->backgroundColor().alpha(), 0);
    QList<IconButton*> buttons = s->headerBar()->findChildren<IconButton*>();
    // One is the action, the other the sheet's close button.
    ASSERT_EQ(buttons.size(), 2);
    for (IconButton* b : buttons)
        EXPECT_EQ(b->kind(), IconButtonKind::tonal);
    // The header holds the handle above the bar, so it must be taller than the bar by at least 10
    // + 6 = 16.
    EXPECT_GE(s->header()->height(), AdaptiveSheetScaffold::kBottomSheetBarHeight + 10 + 6);
    // The drag handle: 28 × 4, 6 below the top, centred.
    const QImage header = s->header()->grab().toImage();
    const QColor handle = theme.colorScheme.color(&ColorRoles::onSurfaceVariant);
    // The handle covers rows 6 to 9, so row 7 hits it and row 3 is above it. It reaches 14 to each
    // side of the centre, so 20 to the right is past its end.
    EXPECT_EQ(QColor(header.pixel(header.width() / 2, 7)), handle);
    EXPECT_NE(QColor(header.pixel(header.width() / 2, 3)), handle);
    EXPECT_NE(QColor(header.pixel(header.width() / 2 + 20, 7)), handle);
}

TEST_F(SheetScaffoldTest, TheFloatingHeaderTurnsTranslucentPastSix) {
    auto* area = new QScrollArea;
    // 2000 high in a window of 500, so the scroll bar has range for every offset used below.
    area->setWidget(new Swatch(Qt::darkGreen, {380, 2000}));
    AdaptiveSheetScaffold* s = show(frame({}, true, area), SheetType::bottomSheet);
    const QColor surface = s->surfaceColor();
    // Sharing a parent and both starting at y 0 means the header overlaps the body's top edge; a
    // stacked header would push the area down.
    EXPECT_EQ(s->header()->parentWidget(), area->parentWidget()) << "over the body, not above";
    EXPECT_EQ(s->header()->y(), 0);
    EXPECT_EQ(area->y(), 0);
    struct Step {
        int offset;
        bool scrolled;
    };
    // The limit is exclusive: 6 is still at rest and 7 counts as scrolled. The last step returns
    // to 6 to show that the header turns opaque again.
    for (const Step step : {Step{6, false}, Step{7, true}, Step{40, true}, Step{6, false}}) {
        SCOPED_TRACE(step.offset);
        area->verticalScrollBar()->setValue(step.offset);
        // Read straight after setValue with no event processing in between, so the state must
        // follow the scroll bar's signal at once.
        EXPECT_EQ(s->isScrolled(), step.scrolled);
        // rgb() leaves the alpha out, so this compares the colour alone and the next line checks
        // the opacity: 153 of 255 is 60 percent.
        EXPECT_EQ(s->headerFillColor().rgb(), surface.rgb());
        EXPECT_EQ(s->headerFillColor().alpha(), step.scrolled ? 153 : 255);
    }
}

// Content that asks to be wide and closes itself with a result through its button.
class SheetProbe final : public QWidget {
public:
    // The context is the one the sheet's builder was called with. It is kept only for comparing
    // and is not the parent.
    SheetProbe(QWidget* context, int result) : context(context) {
        auto* layout = new QVBoxLayout(this);
        auto* done = new QPushButton(QStringLiteral("Done"));
        layout->addWidget(done);
        // The result must be wrapped as an int, since the awaiting side reads it back as one. The
        // pop starts from this widget, so it closes whichever route holds the probe.
        connect(done, &QPushButton::clicked, this,
                [this, result] { BuildContextExtension::safeNestedPop(this, std::any(result)); });
        button = done;
    }
    // Far wider than the panels expected in the tests, so a width of 360 or 500 comes from the
    // sheet's limits and not from the content.
    QSize sizeHint() const override { return {1000, 200}; }

    QWidget* context;
    QPushButton* button;
};

// The four route classes that kindOf tells apart.
enum class Opened { bottomSheet, sideSheet, narrowPage, widePage };
// Which function opens the content: showSheet or showExtend.
enum class Opener { sheet, extend };

// Opens probes at chosen view widths. builder leaves the newest probe in the shared field, the
// test inspects it and its route, and a click on its button closes it with a result.
struct ShowSheetTest : NavigationTest {
    SheetProbe* probe = nullptr;

    // Sets the view size in the container and resizes the real window to match, so what is derived
    // from the provider agrees with the layout.
    void setViewWidth(int width) {
        container.read(viewSizeProvider.notifier())->set(QSizeF(width, 500));
        window->resize(width, 500);
    }
    // probe is written when the returned function runs, not when builder is called, and each later
    // build overwrites it. A test that needs an earlier probe has to keep its own pointer.
    SheetBuilder builder(int result) {
        return [this, result](QWidget* context) {
            probe = new SheetProbe(context, result);
            return probe;
        };
    }
    // Ends every route before the outcomes their awaiters write to go out of scope.
    auto closeAllOnExit() {
        // Destroying the window ends the routes, and settle then lets their awaiters run while the
        // outcomes still exist.
        return qScopeGuard([this] {
            window.reset();
            settle();
        });
    }
    static Opened kindOf(Route* route) {
        if (qobject_cast<ModalBottomSheetRoute*>(route))
            return Opened::bottomSheet;
        if (qobject_cast<ModalSideSheetRoute*>(route))
            return Opened::sideSheet;
        if (qobject_cast<CommonRoute*>(route))
            return Opened::narrowPage;
        // An unknown class fails the test here but still returns widePage, because a function that
        // returns a value cannot use a fatal assertion.
        EXPECT_NE(qobject_cast<CommonDesktopRoute*>(route), nullptr);
        return Opened::widePage;
    }
};

// Opens the same probe through both functions at three widths and checks the route class, the
// scope, the build context, the blur, the panel and the returned result.
TEST_F(ShowSheetTest, ViewModeAndFlagsChooseTheSurface) {
    const QColor tint(0x33, 0x66, 0x99);
    // One width for each view mode.
    constexpr int narrow = 400, laptop = 700, desktop = 1000;
    struct Case {
        const char* name;
        int width;
        Opener opener;
        // Filled by position: panel width, scroll control, background. {500, true, tint} gives a
        // tinted side sheet 500 wide; without a width the panel is 360.
        SheetProps sheet;
        // Also by position: panel width, blur, open as a page. {280, false, false} gives an
        // unblurred side sheet 280 wide.
        ExtendProps extend;
        Opened opened;
        bool blurred;
        bool builtForNavigator;  // else for the caller
        int panelWidth;          // side sheets only
    };
    const Case cases[] = {
        {"narrow, sheet",
         narrow,
         Opener::sheet,
         {std::nullopt, true, tint},
         {},
         Opened::bottomSheet,
         false,
         false,
         0},
        {"laptop, sheet", laptop, Opener::sheet, {}, {}, Opened::sideSheet, true, false, 360},
        {"desktop, sheet, wider and tinted",
         desktop,
         Opener::sheet,
         {500, true, tint},
         {},
         Opened::sideSheet,
         true,
         false,
         500},
        {"narrow, extend", narrow, Opener::extend, {}, {}, Opened::narrowPage, false, false, 0},
        {"narrow, extend, no blur",
         narrow,
         Opener::extend,
         {},
         {std::nullopt, false, false},
         Opened::narrowPage,
         false,
         false,
         0},
        {"laptop, extend", laptop, Opener::extend, {}, {}, Opened::sideSheet, true, true, 360},
        {"laptop, extend as a page",
         laptop,
         Opener::extend,
         {},
         {std::nullopt, true, true},
         Opened::widePage,
         false,
         false,
         0},
        {"desktop, extend, no blur",
         desktop,
         Opener::extend,
         {},
         {280, false, false},
         Opened::sideSheet,
         false,
         true,
         280},
        {"desktop, extend as a page, no blur",
         desktop,
         Opener::extend,
         {},
         {std::nullopt, false, true},
         Opened::widePage,
         false,
         false,
         0},
    };
    // One slot for each case, all living to the end of the test, so a late awaiter never writes
    // into an outcome of a finished iteration.
    std::array<Outcome<int>, std::size(cases)> outcomes;
    // Declared after the outcomes on purpose: locals are destroyed in reverse order, so the routes
    // end first.
    const auto closeAll = closeAllOnExit();
    showWindow();
    int result = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is taken before the increment. The first case uses slot 0 and returns 41, the
        // ninth slot 8 and 49, so a result left over from another case cannot match.
        Outcome<int>& out = outcomes[result - 40];
        ++result;
        setViewWidth(c.width);
        settle();
        // The two functions take the builder and the context in opposite order.
        auto wait =
            recordInto(c.opener == Opener::sheet ? showSheet<int>(builder(result), home, c.sheet)
                                                 : showExtend<int>(home, builder(result), c.extend),
                       out);
        finish();
        // The field is cleared after each case, so a non-null value proves that this case called
        // its builder.
        ASSERT_NE(probe, nullptr);
        ASSERT_EQ(navigator->routes().size(), 2u);
        Route* route = navigator->topRoute();
        const Opened opened = kindOf(route);
        EXPECT_EQ(opened, c.opened);
        // Looked up from the button, a child of the content, so the scope must reach down the
        // tree. Narrow and wide pages both count as SheetType::page.
        EXPECT_EQ(SheetProvider::sheetTypeOf(probe->button),
                  c.opened == Opened::bottomSheet ? SheetType::bottomSheet
                  : c.opened == Opened::sideSheet ? SheetType::sideSheet
                                                  : SheetType::page);
        ASSERT_NE(SheetProvider::of(probe), nullptr);
        // The scope is present but carries no callback, so closing falls to the route itself.
        EXPECT_EQ(SheetProvider::of(probe)->popCallback, nullptr);
        // Only side sheets opened by showExtend are built for the navigator; the other cases get
        // the caller's widget, home.
        EXPECT_EQ(probe->context, c.builtForNavigator ? static_cast<QWidget*>(navigator) : home);
        // The blur flag is compared for modal routes only; other routes have no such option to
        // read.
        if (auto* modal = qobject_cast<ModalRoute*>(route))
            EXPECT_EQ(modal->options().filter, c.blurred);
        if (auto* side = qobject_cast<ModalSideSheetRoute*>(route)) {
            EXPECT_EQ(side->sheet()->sheet()->width(), c.panelWidth);
            if (c.opener == Opener::sheet)
                EXPECT_EQ(
                    side->sheet()->sheet()->backgroundColor(),
                    c.sheet.backgroundColor.value_or(side->sheet()->sheet()->backgroundColor()));
        }
        if (auto* bottom = qobject_cast<ModalBottomSheetRoute*>(route)) {
            EXPECT_EQ(bottom->sheet()->scrollControlled(), c.sheet.isScrollControlled);
            // The colour is dereferenced without a check, so a table row that opens a bottom sheet
            // must set one.
            EXPECT_EQ(bottom->sheet()->panel()->backgroundColor(), *c.sheet.backgroundColor);
        }

        QTest::mouseClick(probe->button, Qt::LeftButton);
        finish();
        EXPECT_TRUE(out.resumed);
        // The outcome must hold the very number given to this case's builder, carried from the
        // click through the pop to the awaiter.
        EXPECT_EQ(out.value, std::optional<int>(result));
        EXPECT_EQ(navigator->routes().size(), 1u);
        probe = nullptr;
    }
}

// Widens the view while a bottom sheet is open: the open sheet keeps its kind and only the next
// call picks the new one.
TEST_F(ShowSheetTest, ViewModeIsReadOnceAtTheCall) {
    Outcome<int> first;
    Outcome<int> second;
    const auto closeAll = closeAllOnExit();
    showWindow();
    setViewWidth(400);
    auto waitFirst = recordInto(showSheet<int>(builder(1), home), first);
    finish();
    // Kept because the second sheet's builder overwrites the field.
    SheetProbe* narrowProbe = probe;
    setViewWidth(1000);
    finish();
    EXPECT_EQ(kindOf(navigator->topRoute()), Opened::bottomSheet) << "open content stays";
    EXPECT_EQ(SheetProvider::sheetTypeOf(narrowProbe), SheetType::bottomSheet);

    // Opened from inside the first sheet's content, so the side sheet lies on top of the bottom
    // sheet.
    auto waitSecond = recordInto(showSheet<int>(builder(2), narrowProbe), second);
    finish();
    EXPECT_EQ(kindOf(navigator->topRoute()), Opened::sideSheet) << "the next one follows";

    // A barrier tap closes the side sheet without a result; the bottom sheet stays.
    auto* side = qobject_cast<ModalSideSheetRoute*>(navigator->topRoute());
    ASSERT_NE(side, nullptr);
    // The panel takes the right 360 of 1000 and so starts at 640; x 20 is well out on the barrier.
    QTest::mouseClick(side->sheet(), Qt::LeftButton, {}, QPoint(20, 250));
    finish();
    EXPECT_TRUE(second.resumed);
    EXPECT_EQ(second.value, std::nullopt);
    // The tap may close only the topmost route; the first sheet is still waiting for its own
    // button.
    EXPECT_FALSE(first.resumed);
    QTest::mouseClick(narrowProbe->button, Qt::LeftButton);
    finish();
    EXPECT_EQ(first.value, std::optional<int>(1));
}

}  // namespace
