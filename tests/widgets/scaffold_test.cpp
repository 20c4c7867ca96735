// The page scaffold: search mode and its back handling, keyword chips, the floating button's
// label, rebuilds by the page, the loading strip, and the small layouts under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "navigation_fixture.h"
#include "theme/app_theme.h"
#include "widgets/card/common_chip.h"
#include "widgets/material/app_bar.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/linear_progress.h"
#include "widgets/material/material_colors.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/system_back_block.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/flow_layout.h"
#include "widgets/scaffold/gen_actions.h"
#include "widgets/scope/common_scaffold_fab_extended_provider.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// A page with a scaffold pushed over home, so a back request has a page it could leave.
struct ScaffoldTest : NavigationTest {
    // Each call of the search callback appends its text here, so a test sees both the number and
    // the order of calls. A list holding one empty string means one call with an empty query,
    // while an empty list means no call.
    QList<QString> searched;
    // One entry per report of the whole keyword list, oldest first, so first() belongs to the
    // earliest report and last() to the newest.
    QList<QList<QString>> keywordReports;
    // Kept as one member so that every view() of a fixture carries a copy of the same callback.
    // The rebuild test depends on this: there a configuration with a freshly written lambda counts
    // as a different one and ends the search.
    Callback<void(const QString&)> onSearch = [this](const QString& text) {
        searched.append(text);
    };
    // Null until open() has run. The helpers find(), click() and chips() dereference it unchecked,
    // so open() has to come first.
    CommonScaffoldState* scaffold = nullptr;

    // Returns a new description with a new body widget on each call; a test that puts in another
    // body must delete the one made here. Without an argument search is configured and recorded in
    // searched, while std::nullopt leaves searchState unset.
    CommonScaffold view(std::optional<AppBarSearchState> search = AppBarSearchState{}) {
        CommonScaffold v;
        v.title = QStringLiteral("Requests");
        v.body = new Swatch(Qt::white);
        if (search) {
            // Fills in the recorder just where the case brought no callback, so a case can pass
            // its own and keep it.
            if (!search->onSearch)
                search->onSearch = onSearch;
            v.searchState = search;
        }
        v.onKeywordsUpdate = [this](const QList<QString>& k) { keywordReports.append(k); };
        return v;
    }
    // Takes the description by value and moves it into the state, so a caller that needs the body
    // pointer later must save it before the call.
    void open(CommonScaffold v) {
        scaffold = new CommonScaffoldState(std::move(v));
        (void)navigator->push<int>(plainPage(scaffold));
        // The fixed window size matters to several tests: twelve chips have to wrap within 480,
        // and content 3000 high has to be scrollable within 400.
        window->resize(480, 400);
        showWindow();
        finish();
    }
    // Requests a frame, steps time by 16, roughly one frame at 60 Hz in milliseconds, and then
    // settles. Tests call it before they read keyword reports, chips or the back block.
    void frame() {
        FrameClock::of(window.get())->requestFrame();
        advance(16);
        settle();
    }
    // Searches all descendants and matches both type and object name. Null is a useful answer
    // here: the search tests take it as proof that a button is gone from the bar.
    template <typename T = IconButton>
    T* find(const char* name) const {
        return scaffold->findChild<T*>(QString::fromLatin1(name));
    }
    void click(const char* name) {
        auto* button = find(name);
        // A failed ASSERT returns from this helper alone, not from the test that called it. The
        // test goes on with the failure recorded, so later expectations may fail as a consequence.
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    bool blocked() { return container.read(backBlockProvider); }
    // Queries the widget tree on every call instead of caching, because chips come and go with the
    // keywords and an old pointer could outlive its chip.
    QList<CommonChip*> chips() const {
        return scaffold->keywordsArea()->findChildren<CommonChip*>();
    }
};

// ---- Search mode ----

enum class Leave { closeButton, backArrow, backRequest };

struct SearchCase {
    // Used as the trace label, so a failure inside the loop names its row.
    const char* name;
    QString typed;
    Leave how;
    // Holds just the calls caused by leaving, because the test empties searched after the typing.
    QList<QString> expectedCalls;
    bool stillSearching;
};

// Opening search reports nothing by itself. Each key then reports the whole text so far rather
// than the added letter, so typing "ab" gives "a" and then "ab".
TEST_F(ScaffoldTest, EnteringSearchCallsNothingAndFocusesTheInput) {
    open(view());
    EXPECT_FALSE(scaffold->isSearch());
    click("searchOpen");
    EXPECT_TRUE(scaffold->isSearch());
    EXPECT_EQ(scaffold->query(), QString());
    EXPECT_TRUE(searched.isEmpty());
    EXPECT_TRUE(scaffold->searchInput()->isVisible());
    EXPECT_TRUE(scaffold->searchInput()->hasFocus());
    EXPECT_EQ(scaffold->searchInput()->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(find("searchOpen"), nullptr) << "the bar shows the input, back and close instead";
    QTest::keyClicks(scaffold->searchInput(), QStringLiteral("ab"));
    EXPECT_EQ(searched, (QList<QString>{QStringLiteral("a"), QStringLiteral("ab")}));
}

// The close button works in two stages: with text it clears the input, reports one empty query and
// stays in search; on an empty input it leaves without a report. The back arrow and the back
// request leave at once and report one empty query, and the arrow does so even when nothing was
// typed.
TEST_F(ScaffoldTest, LeavingSearchTable) {
    const SearchCase cases[] = {
        {"clear a typed input", QStringLiteral("abc"), Leave::closeButton, {QString()}, true},
        {"close an empty input", QString(), Leave::closeButton, {}, false},
        {"back arrow with text", QStringLiteral("ab"), Leave::backArrow, {QString()}, false},
        {"back arrow on empty", QString(), Leave::backArrow, {QString()}, false},
        {"back request", QStringLiteral("x"), Leave::backRequest, {QString()}, false},
    };
    open(view());
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row ends with search still open. Without this exit the next row would look for
        // "searchOpen", which does not exist during search, and fail in click().
        if (scaffold->isSearch())
            scaffold->handleExitSearching();
        click("searchOpen");
        QTest::keyClicks(scaffold->searchInput(), c.typed);
        // Drops the calls made by typing and by the exit above. For "abc" those would be "a", "ab"
        // and "abc" ahead of the one empty query the row expects.
        searched.clear();
        switch (c.how) {
            case Leave::closeButton:
                click("searchClose");
                break;
            case Leave::backArrow:
                click("searchBack");
                break;
            case Leave::backRequest:
                // Runs a frame between entering search and the back request, as the back block
                // test does before it reads the block.
                frame();
                EXPECT_TRUE(Navigator::back(window.get()));
                settle();
                break;
        }
        EXPECT_EQ(searched, c.expectedCalls);
        EXPECT_EQ(scaffold->isSearch(), c.stillSearching);
        EXPECT_TRUE(scaffold->searchInput()->text().isEmpty());
        // The two routes are home and the scaffold's page. For the back request this means that
        // back() returned true although no route was popped: search used up the request.
        EXPECT_EQ(navigator->routes().size(), 2u) << "the page stays";
        // Compares two booleans, so it checks both directions: the button exists when search has
        // ended and is absent while it goes on.
        EXPECT_EQ(find("searchOpen") != nullptr, !c.stillSearching);
    }
}

// Two requests in a row have different effects: the first ends search and leaves the routes at 2,
// the second pops the page and brings them to 1.
TEST_F(ScaffoldTest, ABackRequestAfterSearchEndedLeavesThePage) {
    open(view());
    EXPECT_NE(find("pageBack"), nullptr) << "a pushed page has a way back";
    click("searchOpen");
    frame();
    Navigator::back(window.get());
    settle();
    EXPECT_FALSE(scaffold->isSearch());
    frame();
    Navigator::back(window.get());
    settle();
    finish();
    EXPECT_EQ(navigator->routes().size(), 1u);
}

// Watches the block through two sources, the provider value and the count of shown blocks. The
// count is static, not tied to this scaffold, so its final 0 also shows that no block was left
// behind.
TEST_F(ScaffoldTest, TheBackBlockIsHeldExactlyWhileTheSearchBarShows) {
    open(view());
    frame();
    EXPECT_FALSE(blocked());
    click("searchOpen");
    frame();
    EXPECT_TRUE(blocked());
    EXPECT_EQ(SystemBackBlock::shownCount(), 1);
    QTest::keyClicks(scaffold->searchInput(), QStringLiteral("q"));
    click("searchClose");  // clears, still searching
    frame();
    EXPECT_TRUE(blocked());
    click("searchClose");  // empty: leaves
    frame();
    EXPECT_FALSE(blocked());
    EXPECT_EQ(SystemBackBlock::shownCount(), 0);
}

TEST_F(ScaffoldTest, TheSearchButtonShowsOnlyWithAConfigurationThatAsksForIt) {
    struct Case {
        const char* name;
        std::optional<AppBarSearchState> search;
        bool button;
    };
    const Case cases[] = {
        {"no search", std::nullopt, false},
        {"auto-add off", AppBarSearchState{.onSearch = {}, .autoAddSearch = false, .query = {}},
         false},
        {"auto-add on", AppBarSearchState{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built on the stack without parent or window. The check is therefore for the button's
        // existence and not its visibility, since a widget that was never shown is not visible.
        CommonScaffoldState s(view(c.search));
        EXPECT_EQ(s.findChild<IconButton*>(QStringLiteral("searchOpen")) != nullptr, c.button);
        EXPECT_FALSE(s.isSearch());
    }
}

TEST_F(ScaffoldTest, TheSearchLookIsGreyOrWhiteByBrightness) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        AppTheme theme = AppTheme::fromScheme(
            ColorScheme::fromSeed(0xFF3F51B5, b, DynamicSchemeVariant::tonalSpot));
        auto holder = std::make_unique<QWidget>();
        // The theme scope is put on the holder before the scaffold is created beneath it, so the
        // scaffold can find this theme above itself from its construction on.
        AppTheme::provideScope(holder.get(), theme);
        auto* s = new CommonScaffoldState(view(), holder.get());
        holder->resize(400, 300);
        holder->show();
        QTest::mouseClick(s->findChild<IconButton*>(QStringLiteral("searchOpen")), Qt::LeftButton);
        ASSERT_TRUE(s->isSearch());
        const QColor bar = s->ownBar()->backgroundColor();
        // Compared as packed rgba values, the form the scaffold's constants have. The bar's
        // expected colour depends on the brightness, whereas the icon colour checked next is one
        // constant for both.
        EXPECT_EQ(bar.rgba(), b == Brightness::dark ? CommonScaffoldState::kSearchBarDark
                                                    : CommonScaffoldState::kSearchBarLight);
        EXPECT_EQ(materialRoles(s->findChild<IconButton*>(QStringLiteral("searchClose")))
                      .onSurfaceVariant,
                  CommonScaffoldState::kSearchIcon);
        // Search colours must not stick: after the exit the bar has to show the surface colour of
        // the very theme that was provided on the holder.
        s->handleExitSearching();
        EXPECT_EQ(s->ownBar()->backgroundColor().rgba(), theme.colorScheme.roles.surface)
            << "outside search the bar is the theme's";
    }
}

// ---- Keywords ----

TEST_F(ScaffoldTest, TheKeywordsCallbackHearsTheEmptyListAfterTheFirstBuild) {
    open(view());
    frame();
    // Guards the first() call below, which may not be used on an empty list. The number of reports
    // is left open; just the content of the first one is fixed.
    ASSERT_FALSE(keywordReports.isEmpty());
    EXPECT_EQ(keywordReports.first(), QList<QString>{});
    EXPECT_FALSE(scaffold->keywordsArea()->isVisible());
    // The position is relative to the body's parent, so 0 means that the hidden keywords area
    // takes no height there.
    EXPECT_EQ(scaffold->view().body->y(), 0) << "no chips, no room above the body";
}

TEST_F(ScaffoldTest, ADuplicateKeywordIsIgnoredAndRemovingTheLastChipReportsAnEmptyList) {
    open(view());
    frame();
    // Forgets the empty report of the first build, so that last() below has to come from the
    // keywords added here.
    keywordReports.clear();
    scaffold->addKeyword(QStringLiteral("example.com"));
    scaffold->addKeyword(QStringLiteral("chrome"));
    // A repeat neither adds a second chip nor moves the first one: the keywords stay
    // "example.com", "chrome", in the order they were first added.
    scaffold->addKeyword(QStringLiteral("example.com"));
    frame();
    EXPECT_EQ(scaffold->keywords(),
              (QList<QString>{QStringLiteral("example.com"), QStringLiteral("chrome")}));
    ASSERT_EQ(chips().size(), 2);
    EXPECT_EQ(keywordReports.last(), scaffold->keywords());

    for (int left = 2; left > 0; --left) {
        // Fetched afresh in each pass, since the click removes the chip and leaves its pointer
        // unusable. The count goes from 2 to 1 and then to 0.
        CommonChip* chip = chips().first();
        EXPECT_EQ(chip->type(), ChipType::delete_);
        // Aims at the centre of the chip's delete area, given in the chip's own coordinates,
        // because it is this part that removes the keyword.
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->deleteRect().center());
        settle();
        frame();
        EXPECT_EQ(scaffold->keywords().size(), left - 1);
    }
    EXPECT_TRUE(chips().isEmpty());
    EXPECT_EQ(keywordReports.last(), QList<QString>{});
}

TEST_F(ScaffoldTest, ChipsWrapInsideTheInset) {
    open(view());
    for (int i = 0; i < 12; ++i)
        scaffold->addKeyword(QStringLiteral("keyword number %1").arg(i));
    frame();
    const QList<CommonChip*> all = chips();
    ASSERT_EQ(all.size(), 12);
    const int areaWidth = scaffold->keywordsArea()->width();
    // Starts at 1 because the first chip opens a row without having a neighbour to compare with.
    int rows = 1;
    for (int i = 0; i < all.size(); ++i) {
        const QRect g = all[i]->geometry();
        EXPECT_GE(g.left(), 16);
        EXPECT_LE(g.right(), areaWidth - 16);
        if (i > 0 && g.top() > all[i - 1]->geometry().top()) {
            ++rows;
            // QRect::bottom() is the last pixel inside the rectangle, hence the 1 before the
            // spacing of 8. A chip at 16 with height 32 has its bottom at 47, so the next row
            // starts at 56.
            EXPECT_EQ(g.top(), all[i - 1]->geometry().bottom() + 1 + 8);
        }
    }
    EXPECT_GT(rows, 1);
    // The area ends 16 below the last row, so its height follows from the wrapped rows and grows
    // with them.
    EXPECT_EQ(scaffold->keywordsArea()->height(), all.last()->geometry().bottom() + 1 + 16);
}

// Nests one scaffold in the body of another. A lookup climbs from the given widget and stops at
// the first scaffold it meets; home is not below either of them, so it yields null.
TEST_F(ScaffoldTest, TheNearestScaffoldIsFoundFromBelow) {
    open(view());
    QWidget* inside = new QWidget(scaffold->view().body);
    auto* inner = new CommonScaffoldState(view(), scaffold->view().body);
    QWidget* deeper = new QWidget(inner->view().body);
    EXPECT_EQ(BuildContextExtension::commonScaffoldState(inside), scaffold);
    EXPECT_EQ(BuildContextExtension::commonScaffoldState(deeper), inner);
    EXPECT_EQ(BuildContextExtension::commonScaffoldState(home), nullptr);
    // A change made through the lookup reaches the inner scaffold alone; the outer one keeps its
    // empty list.
    BuildContextExtension::commonScaffoldState(deeper)->addKeyword(QStringLiteral("k"));
    EXPECT_EQ(inner->keywords(), QList<QString>{QStringLiteral("k")});
    EXPECT_TRUE(scaffold->keywords().isEmpty());
}

// ---- Floating button ----

struct FabTest : ScaffoldTest {
    // Member initialisers run before the constructor body, so both widgets exist by the time they
    // are put into the description.
    QScrollArea* area = new QScrollArea;
    QWidget* fab = new Swatch(Qt::blue, {120, 56});

    // Opens the page in the constructor, so each test starts with it on screen. The base fixtures
    // are complete here, but googletest has not yet called SetUp(), so nothing in this body may
    // rely on it.
    FabTest() {
        area->setWidget(new Swatch(Qt::gray, {400, 3000}));
        CommonScaffold v = view();
        // The body made by view() has no parent yet and would leak if its pointer were simply
        // overwritten.
        delete v.body;
        v.body = area;
        v.floatingActionButton = fab;
        open(std::move(v));
    }
    // Sends a real wheel event to the viewport, so the scroll counts as the user's. The pixel
    // delta is empty and the angle delta carries the movement: 120 is one notch, and a negative
    // value scrolls towards the end.
    void wheel(int dy) {
        QWidget* port = area->viewport();
        const QPointF at(20, 20);
        QWheelEvent event(at, port->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &event);
        settle();
    }
    // The lookup starts at the button itself. It gives no value when no scope is found, so
    // comparing with true or false also fails if the scaffold provides none.
    std::optional<bool> extended() const { return CommonScaffoldFabExtendedProvider::of(fab); }
};

TEST_F(FabTest, AReverseScrollFoldsTheLabelAndAForwardOneUnfoldsIt) {
    EXPECT_EQ(extended(), true);
    wheel(-120);  // towards the end
    // Makes sure that the wheel really moved the content; otherwise the label checks would say
    // nothing about scrolling.
    ASSERT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(extended(), false);
    // A second step in the same direction must leave the label folded, so the state follows the
    // direction and does not toggle with each event.
    wheel(-120);
    EXPECT_EQ(extended(), false);
    wheel(120);
    EXPECT_EQ(extended(), true);
    EXPECT_TRUE(fab->isVisible()) << "the scaffold never hides the button itself";
    const QRect g = fab->geometry();
    // QRect::right() is the last pixel inside, hence the extra 1. In a scaffold 480 wide the
    // button's last column is 480 - 1 - 16 = 463.
    EXPECT_EQ(g.right(), scaffold->width() - 1 - 16);
    EXPECT_EQ(g.bottom(), scaffold->height() - 1 - 16);
}

TEST_F(FabTest, AScrollByCodeIsNotTheUsers) {
    // Moves the bar to 500 without a wheel event. The position changes just as it does for the
    // user, yet the label must stay extended.
    area->verticalScrollBar()->setValue(500);
    settle();
    EXPECT_EQ(extended(), true);
}

// ---- Rebuilds by the page ----

TEST_F(ScaffoldTest, ARebuildWithAnEqualConfigurationKeepsTheQuery) {
    CommonScaffold first = view();
    // Saved before first is moved away, because the later descriptions have to name this same
    // widget.
    QWidget* body = first.body;
    open(std::move(first));
    click("searchOpen");
    QTest::keyClicks(scaffold->searchInput(), QStringLiteral("abc"));

    CommonScaffold same = view();
    // The second view() brought its own body. It is exchanged for the one already on the page, so
    // the rebuild differs neither in the body nor in the search callback.
    delete same.body;
    same.body = body;
    scaffold->rebuild(same);
    EXPECT_TRUE(scaffold->isSearch());
    EXPECT_EQ(scaffold->searchInput()->text(), QStringLiteral("abc"));

    CommonScaffold other = same;
    // This lambda does nothing, but it is not the stored recorder. That difference alone makes the
    // search configuration a new one, and as its query is unset, search ends.
    other.searchState->onSearch = [](const QString&) {};
    scaffold->rebuild(other);
    EXPECT_FALSE(scaffold->isSearch()) << "a new configuration without a query ends search";
    // The back block is read after a frame, as elsewhere, to see that a search ended by a rebuild
    // releases it too.
    frame();
    EXPECT_FALSE(blocked());
}

TEST_F(ScaffoldTest, TheLoadingStripLiesOverTheBarsBottomEdgeWhileLoading) {
    CommonScaffold v = view();
    v.isLoading = true;
    QWidget* body = v.body;
    open(std::move(v));
    // The pointer is used again after the rebuild, so the strip has to be hidden when loading
    // stops, not destroyed.
    LinearProgress* strip = scaffold->loadingStrip();
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(strip->value().has_value()) << "indeterminate";
    // The strip's last row is the bar's last row, so it lies over the bar. The slot's height stays
    // kBarHeight, which means loading does not push the body down.
    EXPECT_EQ(strip->geometry().bottom(), CommonScaffoldState::kBarHeight - 1);
    EXPECT_EQ(strip->width(), scaffold->width());
    EXPECT_EQ(scaffold->barSlot()->height(), CommonScaffoldState::kBarHeight);

    CommonScaffold idle = view();
    delete idle.body;
    idle.body = body;
    scaffold->rebuild(idle);
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(ScaffoldTest, BaseScaffoldHasTitleActionsAndBodyOnly) {
    auto* action = new IconButton(IconButtonKind::standard, QStringLiteral("add"));
    auto* body = new Swatch(Qt::white);
    // The state is built without a parent, so the unique_ptr is its owner. The action and the body
    // become its descendants and are deleted with it.
    std::unique_ptr<CommonScaffoldState> s(
        BaseScaffold{QStringLiteral("Scripts"), {action}, body}.build());
    EXPECT_EQ(s->ownBar()->title(), QStringLiteral("Scripts"));
    EXPECT_EQ(action->parentWidget(), s->ownBar());
    EXPECT_TRUE(s->isAncestorOf(body));
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(s->findChild<IconButton*>(QStringLiteral("searchOpen")), nullptr);
    EXPECT_FALSE(s->view().floatingActionButton);
    EXPECT_EQ(s->findChild<IconButton*>(QStringLiteral("pageBack")), nullptr)
        << "nothing to go back to";
}

// ---- Layout helpers ----

TEST(GenActions, GapsBetweenNeighboursAndEightAtTheEnd) {
    struct Case {
        int views;
        // Empty means the overload without a gap is called, which is how the default of 4 gets
        // tested. A gap given explicitly changes the boxes between views but not the closing 8.
        std::optional<int> gap;
        QList<int> expected;  // -1 marks a view, else a box's width
    };
    const Case cases[] = {
        {0, {}, {8}},
        {1, {}, {-1, 8}},
        {2, {}, {-1, 4, -1, 8}},
        {3, 12, {-1, 12, -1, 12, -1, 8}},
    };
    for (const Case& c : cases) {
        QList<QWidget*> views;
        for (int i = 0; i < c.views; ++i)
            views.append(new QWidget);
        const QList<QWidget*> out = c.gap ? genActions(views, *c.gap) : genActions(views);
        // Has to be fatal, because the loop below indexes expected by positions in out.
        ASSERT_EQ(out.size(), c.expected.size());
        for (qsizetype i = 0; i < out.size(); ++i) {
            // Views and boxes alternate, so views sit at even positions and i / 2 gives their
            // index: position 4 of the three-view row is view 2.
            if (c.expected[i] < 0)
                EXPECT_EQ(out[i], views[i / 2]);
            else
                EXPECT_EQ(out[i]->minimumWidth(), c.expected[i]);
        }
        // The result holds the views as well as the boxes, so this frees both, and views must not
        // be deleted separately.
        qDeleteAll(out);
    }
}

// At width 200 the content ends at 184. Three items of 50 start at 16, 74 and 132, the last ending
// at 182; a fourth would start at 190, so it goes to the next row at 16 + 32 + 8 = 56. An item
// wider than the whole row still takes the first row, with no empty row before it.
TEST(FlowLayout, RowsBreakWhereTheNextItemWouldNotFit) {
    struct Case {
        int width;
        QList<int> itemWidths;
        QList<QPoint> expected;
        // Both insets are included: two rows give 16 + 32 + 8 + 32 + 16 = 104, and a layout
        // without items still measures 32.
        int height;
    };
    // Inset 16, spacing 8, rows of 32 high 8 apart.
    const Case cases[] = {
        {200, {50, 50, 50}, {{16, 16}, {74, 16}, {132, 16}}, 64},
        {200, {50, 50, 50, 10}, {{16, 16}, {74, 16}, {132, 16}, {16, 56}}, 104},
        {100, {200, 20}, {{16, 16}, {16, 56}}, 104},
        {200, {}, {}, 32},
    };
    for (const Case& c : cases) {
        QWidget host;
        auto* flow = new FlowLayout(8, 8, &host);
        flow->setContentsMargins(16, 16, 16, 16);
        QList<QWidget*> items;
        for (int w : c.itemWidths) {
            auto* item = new Swatch(Qt::red, {w, 32});
            flow->addWidget(item);
            items.append(item);
        }
        EXPECT_EQ(flow->heightForWidth(c.width), c.height);
        // The host is never shown, so the layout is run by hand. Measuring and placing are
        // separate calls and must break the rows at the same items.
        flow->setGeometry(QRect(0, 0, c.width, c.height));
        for (qsizetype i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->geometry().topLeft(), c.expected[i]) << c.width << " item " << i;
    }
}

}  // namespace
