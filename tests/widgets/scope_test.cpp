// The scopes handed down the widget tree: lookups, and when dependants hear of a change.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>

#include "log_capture.h"
#include "navigation_fixture.h"
#include "widgets/scope/common_scaffold_fab_extended_provider.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/scope/profile_id_provider.h"
#include "widgets/scope/proxy_decorator_provider.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/scope/sheet_provider.h"

using namespace ostrune;

namespace {

// A provider with a child below it; counts the notifications the child hears.
struct Tree {
    // The root owns the other two through Qt's parent link. Most tests provide at middle and look
    // up from leaf; root lies above the scope and serves as an outer level.
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    QWidget* middle = new QWidget(root.get());
    QWidget* leaf = new QWidget(middle);
    // Raised by the callback a test registers, which captures the tree by reference and so must
    // not run after it is gone.
    int heard = 0;
};

}  // namespace

// The sheet scope notifies when type and callback have both changed; a change of one alone stays
// silent. The profile, position and extended scopes notify whenever their single value differs.
TEST(ScopesTest, EachScopeNotifiesByItsOwnRule) {
    // Both bodies are empty, yet two separately made callbacks count as different, while using
    // popA twice counts as unchanged.
    const SheetPopCallback popA = makeSheetPopCallback([](std::any) {});
    const SheetPopCallback popB = makeSheetPopCallback([](std::any) {});
    struct Case {
        const char* name;
        std::function<void(QWidget*)> first;
        std::function<void(QWidget*)> second;
        // Returns whether a scope was found to depend on. The parameters are the context and then
        // the widget, whereas the dependOn functions take the widget first, so each adapter below
        // swaps them.
        std::function<bool(QObject*, QWidget*, std::function<void()>)> depend;
        bool notifies;
    };
    const auto dependSheet = [](QObject* ctx, QWidget* w, std::function<void()> f) {
        return SheetProvider::dependOn(w, ctx, std::move(f));
    };
    // Returns a function instead of providing at once, because the tree does not exist yet when
    // the table is built. Type and callback are captured by value and applied to the row's own
    // tree later.
    const auto sheet = [](SheetType type, SheetPopCallback pop) {
        return [type, pop](QWidget* w) { SheetProvider::provide(w, {type, pop}); };
    };
    const auto profile = [](qint64 id) {
        return [id](QWidget* w) { ProfileIdProvider::provide(w, id); };
    };
    const auto dependProfile = [](QObject* ctx, QWidget* w, std::function<void()> f) {
        return ProfileIdProvider::dependOn(w, ctx, std::move(f));
    };
    const auto position = [](ItemPosition p) {
        return [p](QWidget* w) { ItemPositionProvider::provide(w, p); };
    };
    const auto dependPosition = [](QObject* ctx, QWidget* w, std::function<void()> f) {
        return ItemPositionProvider::dependOn(w, ctx, std::move(f));
    };
    const auto fab = [](bool extended) {
        return [extended](QWidget* w) { CommonScaffoldFabExtendedProvider::provide(w, extended); };
    };
    const auto dependFab = [](QObject* ctx, QWidget* w, std::function<void()> f) {
        return CommonScaffoldFabExtendedProvider::dependOn(w, ctx, std::move(f));
    };
    const Case cases[] = {
        {"sheet: same type, new callback", sheet(SheetType::sideSheet, popA),
         sheet(SheetType::sideSheet, popB), dependSheet, false},
        {"sheet: new type, same callback", sheet(SheetType::sideSheet, popA),
         sheet(SheetType::bottomSheet, popA), dependSheet, false},
        {"sheet: new type and new callback", sheet(SheetType::sideSheet, popA),
         sheet(SheetType::bottomSheet, popB), dependSheet, true},
        {"profile: same id", profile(7), profile(7), dependProfile, false},
        {"profile: new id", profile(7), profile(8), dependProfile, true},
        {"position: same", position(ItemPosition::start), position(ItemPosition::start),
         dependPosition, false},
        {"position: new", position(ItemPosition::start), position(ItemPosition::end),
         dependPosition, true},
        {"fab: same", fab(true), fab(true), dependFab, false},
        {"fab: new", fab(true), fab(false), dependFab, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each row starts the count at 0 and keeps scopes of earlier rows out of
        // the lookup.
        Tree t;
        c.first(t.middle);
        // Without this check the rows that expect silence would also pass when no dependency had
        // been made at all.
        ASSERT_TRUE(c.depend(t.leaf, t.leaf, [&t] { ++t.heard; }));
        // Provides again at the same widget after the dependency exists; this second call is the
        // change whose notification is counted.
        c.second(t.middle);
        EXPECT_EQ(t.heard, c.notifies ? 1 : 0);
    }
}

// Replacing just the callback is silent by the sheet's rule, so a dependant is not told that its
// copy is out of date. Code that closes a sheet should look the callback up at the moment of use,
// as is done here.
TEST(ScopesTest, ANewLookupSeesTheNewValueEvenWithoutANotification) {
    Tree t;
    // Stays 0 if no callback runs, so the final 2 proves that the second one ran and was not
    // followed by the first.
    int closedWith = 0;
    const SheetPopCallback first = makeSheetPopCallback([&](std::any) { closedWith = 1; });
    const SheetPopCallback second = makeSheetPopCallback([&](std::any) { closedWith = 2; });
    SheetProvider::provide(t.middle, {SheetType::bottomSheet, first});
    SheetProvider::dependOn(t.leaf, t.leaf, [&t] { ++t.heard; });
    SheetProvider::provide(t.middle, {SheetType::bottomSheet, second});
    EXPECT_EQ(t.heard, 0);
    const SheetProvider* found = SheetProvider::of(t.leaf);
    ASSERT_NE(found, nullptr);
    (*found->popCallback)(std::any());
    EXPECT_EQ(closedWith, 2);
}

// A missing scope shows up as null, an empty optional or false, depending on the provider. The
// sheet type is the exception: it falls back to SheetType::page.
TEST(ScopesTest, LookupsOutsideAnyScopeFindNothing) {
    Tree t;
    EXPECT_EQ(SheetProvider::of(t.leaf), nullptr);
    EXPECT_EQ(SheetProvider::sheetTypeOf(t.leaf), SheetType::page);
    EXPECT_FALSE(ProfileIdProvider::of(t.leaf).has_value());
    EXPECT_FALSE(ItemPositionProvider::of(t.leaf).has_value());
    EXPECT_FALSE(CommonScaffoldFabExtendedProvider::of(t.leaf).has_value());
    EXPECT_FALSE(ProxyDecoratorProvider::of(t.leaf));
    // Depending on a scope that is not there reports false instead of failing, which the table
    // test above uses as its guard.
    EXPECT_FALSE(ProfileIdProvider::dependOn(t.leaf, t.leaf, [] {}));

    // A scope below does not reach up.
    ProfileIdProvider::provide(t.leaf, 5);
    EXPECT_FALSE(ProfileIdProvider::of(t.middle).has_value());
    // The search includes the starting widget, so a scope provided at the leaf is found from the
    // leaf itself but not from its parent.
    EXPECT_EQ(ProfileIdProvider::of(t.leaf), 5);
    // This scope carries no value; being below it is the whole answer.
    ProxyDecoratorProvider::provide(t.middle);
    EXPECT_TRUE(ProxyDecoratorProvider::of(t.leaf));
    EXPECT_FALSE(ProxyDecoratorProvider::of(t.root.get()));
}

TEST(ScopesTest, NearestScopeWinsAndCopyWithKeepsTheSurface) {
    Tree t;
    int outer = 0;
    int inner = 0;
    const SheetProvider sideSheet{SheetType::sideSheet,
                                  makeSheetPopCallback([&](std::any) { ++outer; })};
    SheetProvider::provide(t.root.get(), sideSheet);
    // Provides a new scope at middle with the sheet type of the original and the given callback.
    // The scope at root remains in place but is hidden from everything below middle.
    sideSheet.copyWith(t.middle, makeSheetPopCallback([&](std::any) { ++inner; }));
    const SheetProvider* nearest = SheetProvider::of(t.leaf);
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->sheetType, SheetType::sideSheet);
    (*nearest->popCallback)(std::any());
    // Calling the nearest callback must not pass the result on to the outer sheet as well, hence
    // the check that outer stays 0.
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 0);
}

TEST(SheetTopPaddingTest, BottomSheetsLeaveRoomForTheirHandle) {
    struct Case {
        SheetType type;
        double padding;
    };
    for (const Case& c : {Case{SheetType::bottomSheet, 68}, Case{SheetType::sideSheet, 10},
                          Case{SheetType::page, 10}}) {
        Tree t;
        // The callback is null on purpose: the padding follows from the sheet type alone.
        SheetProvider::provide(t.middle, {c.type, nullptr});
        EXPECT_EQ(BuildContextExtension::sheetTopPadding(t.leaf), c.padding)
            << enumText(c.type).toStdString();
    }
    Tree outside;
    // Unlike sheetTypeOf(), which answers page outside any sheet, the padding lookup throws there,
    // so callers need a sheet scope above them.
    EXPECT_THROW(BuildContextExtension::sheetTopPadding(outside.leaf), std::logic_error);
}

// Adds nothing to the navigation fixture; it gives these tests a suite name of their own.
struct SafeNestedPopTest : test::NavigationTest {};

TEST_F(SafeNestedPopTest, TheSheetsCallbackClosesItElseTheNavigatorPops) {
    struct Case {
        const char* name;
        bool scope;
        bool callback;
    };
    for (const Case& c :
         {Case{"sheet with a callback", true, true}, Case{"sheet without a callback", true, false},
          Case{"no sheet", false, false}}) {
        SCOPED_TRACE(c.name);
        showWindow();
        auto* content = new QWidget;
        auto* button = new QPushButton(QStringLiteral("Done"), content);
        std::optional<int> closedWith;
        if (c.scope) {
            // Left empty in the second row, which puts a sheet scope above the button that has no
            // way to close itself. The pop must then go to the navigator, just as it does without
            // a scope.
            SheetPopCallback pop;
            if (c.callback)
                pop = makeSheetPopCallback(
                    [&](std::any result) { closedWith = std::any_cast<int>(result); });
            SheetProvider::provide(content, {SheetType::bottomSheet, pop});
        }
        test::Outcome<int> out;
        // Records what the push yields, so out.resumed tells whether the navigator itself closed
        // the modal, and with which value.
        auto waiter = test::recordInto(navigator->push<int>(test::plainModal(content)), out);
        finish();
        BuildContextExtension::safeNestedPop(button, 5);
        finish();
        if (c.callback) {
            EXPECT_EQ(closedWith, 5);
            // With a callback the navigator is left alone: the value 5 goes to the callback, the
            // push is still waiting and the modal is still on the stack.
            EXPECT_FALSE(out.resumed);
            EXPECT_EQ(navigator->routes().size(), 2u);
            // The callback here merely records, so the test removes the modal itself. Each pass
            // must end with home alone, since the next one pushes onto the same navigator.
            navigator->pop();
            finish();
        } else {
            EXPECT_TRUE(out.resumed);
            EXPECT_EQ(out.value, 5);
        }
        EXPECT_EQ(navigator->routes().size(), 1u);
    }
}

TEST(SafeNestedPopOutsideTest, WithoutSheetOrNavigatorItOnlyWarns) {
    // Created before the call so that the warning is caught. Comparing the whole list means
    // exactly one warning, and reaching that line shows that the call did not throw.
    test::LogCapture log;
    QWidget lone;
    BuildContextExtension::safeNestedPop(&lone, 1);
    EXPECT_EQ(log.at(LogLevel::warning),
              QStringList({"safeNestedPop: no navigator above the view"}));
}
