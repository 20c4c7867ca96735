// The sheet frame: its buttons by surface and place, the bottom sheet's header, the floating
// header over a scrolled body.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "navigation_fixture.h"
#include "theme/app_theme.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_colors.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

IconButtonData action(const char* icon, int* presses) {
    return IconButtonData{.icon = IconData{QString::fromLatin1(icon)},
                          .onPressed = [presses] { ++*presses; }};
}

struct SheetScaffoldTest : NavigationTest {
    int presses = 0;
    QList<std::any> closedWith;

    AdaptiveSheetScaffold* frame(QList<IconButtonData> actions, bool floating = false,
                                 QWidget* body = nullptr) {
        return new AdaptiveSheetScaffold(body ? body : new Swatch(Qt::white),
                                         QStringLiteral("Edit"), floating, std::move(actions));
    }
    // Shows content as the only page of the root navigator, on the given surface.
    AdaptiveSheetScaffold* show(AdaptiveSheetScaffold* content, std::optional<SheetType> type) {
        if (type)
            SheetProvider::provide(content, SheetProvider{.sheetType = *type, .popCallback = {}});
        (void)navigator->push<int>(plainPage(content));
        window->resize(400, 500);
        showWindow();
        finish();
        content->ensureBuilt();
        return content;
    }
    static QList<IconButton*> trailing(AdaptiveSheetScaffold* s) {
        QList<IconButton*> out;
        for (IconButton* b : s->headerBar()->findChildren<IconButton*>()) {
            if (b->isVisible() && b->x() > s->headerBar()->width() / 2)
                out.append(b);
        }
        return out;
    }
    static IconButton* leading(AdaptiveSheetScaffold* s) {
        for (IconButton* b : s->headerBar()->findChildren<IconButton*>()) {
            if (b->isVisible() && b->x() < s->headerBar()->width() / 2)
                return b;
        }
        return nullptr;
    }
};

TEST_F(SheetScaffoldTest, ButtonsBySurfaceAndActions) {
    struct Case {
        const char* name;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<IconButtonData> actions;
        if (c.actions > 0)
            actions.append(action("edit", &presses));
        if (c.actions > 1)
            actions.append(action("delete", &presses));
        AdaptiveSheetScaffold* s = show(frame(actions), c.type);
        EXPECT_EQ(s->sheetType(), c.type.value_or(SheetType::page));
        IconButton* lead = leading(s);
        EXPECT_EQ(lead ? lead->iconName() : QString(), c.leading);
        QStringList icons;
        for (IconButton* b : trailing(s))
            icons.append(b->iconName());
        EXPECT_EQ(icons, c.trailingIcons);
        navigator->pop();
        finish();
    }
}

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
    SheetProvider::provide(holder,
                           SheetProvider{.sheetType = SheetType::sideSheet,
                                         .popCallback = makeSheetPopCallback(
                                             [this](std::any r) { closedWith.append(r); })});
    (void)navigator->push<int>(plainPage(holder));
    window->resize(400, 500);
    showWindow();
    finish();

    auto* root = frame({});
    (void)nested->push<int>(plainPage(root));
    finish();
    root->ensureBuilt();
    EXPECT_TRUE(root->isRoot());
    EXPECT_NE(root->findChild<IconButton*>(QStringLiteral("sheetClose")), nullptr);

    auto* sub = new AdaptiveSheetScaffold(new Swatch(Qt::white), QStringLiteral("Sub"), false,
                                          {action("edit", &presses)});
    (void)nested->push<int>(plainPage(sub));
    finish();
    sub->ensureBuilt();
    EXPECT_FALSE(sub->isRoot());
    IconButton* back = leading(sub);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->objectName(), QStringLiteral("sheetBack"));
    QTest::mouseClick(back, Qt::LeftButton);
    finish();
    EXPECT_EQ(nested->routes().size(), 1u) << "only the sub-page went";
    EXPECT_EQ(navigator->routes().size(), 2u) << "the sheet stays";
    EXPECT_TRUE(closedWith.isEmpty());

    QTest::mouseClick(root->findChild<IconButton*>(QStringLiteral("sheetClose")), Qt::LeftButton);
    settle();
    EXPECT_EQ(closedWith.size(), 1) << "the root closes the sheet through its callback";
}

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
    int backs = 0;
    auto* sub = new AdaptiveSheetScaffold(new Swatch(Qt::white), QStringLiteral("Sub"), false, {},
                                          [&backs] { ++backs; });
    (void)nested->push<int>(plainPage(sub));
    finish();
    sub->ensureBuilt();
    QTest::mouseClick(sub->findChild<IconButton*>(QStringLiteral("sheetBack")), Qt::LeftButton);
    finish();
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(nested->routes().size(), 2u);
}

TEST_F(SheetScaffoldTest, APageGetsNoOwnButtonButTheWayBack) {
    auto* s = frame({});
    SheetProvider::provide(s, SheetProvider{.sheetType = SheetType::page, .popCallback = {}});
    showWindow();
    (void)navigator->push<int>(plainPage(s));
    finish();
    s->ensureBuilt();
    EXPECT_EQ(s->findChild<IconButton*>(QStringLiteral("sheetClose")), nullptr);
    EXPECT_EQ(s->findChild<IconButton*>(QStringLiteral("sheetBack")), nullptr);
    IconButton* back = s->findChild<IconButton*>(QStringLiteral("pageBack"));
    ASSERT_NE(back, nullptr) << "the route can be popped";
    QTest::mouseClick(back, Qt::LeftButton);
    finish();
    EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST_F(SheetScaffoldTest, TheBottomSheetHeaderIsLowerWithASmallerTitleOnTheLowSurface) {
    AdaptiveSheetScaffold* s = show(frame({action("edit", &presses)}), SheetType::bottomSheet);
    const AppTheme& theme = AppTheme::of(s);
    EXPECT_EQ(s->headerBar()->height(), AdaptiveSheetScaffold::kBottomSheetBarHeight);
    EXPECT_EQ(s->headerBar()->titleLabel()->font().pixelSize(),
              qRound(*theme.textTheme.titleLarge.fontSize) - 4);
    EXPECT_EQ(s->surfaceColor(), theme.colorScheme.color(&ColorRoles::surfaceContainerLow));
    EXPECT_EQ(s->headerBar()->backgroundColor().alpha(), 0);
    QList<IconButton*> buttons = s->headerBar()->findChildren<IconButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (IconButton* b : buttons)
        EXPECT_EQ(b->kind(), IconButtonKind::tonal);
    EXPECT_GE(s->header()->height(), AdaptiveSheetScaffold::kBottomSheetBarHeight + 10 + 6);
    // The drag handle: 28 × 4, 6 below the top, centred.
    const QImage header = s->header()->grab().toImage();
    const QColor handle = theme.colorScheme.color(&ColorRoles::onSurfaceVariant);
    EXPECT_EQ(QColor(header.pixel(header.width() / 2, 7)), handle);
    EXPECT_NE(QColor(header.pixel(header.width() / 2, 3)), handle);
    EXPECT_NE(QColor(header.pixel(header.width() / 2 + 20, 7)), handle);
}

TEST_F(SheetScaffoldTest, TheFloatingHeaderTurnsTranslucentPastSix) {
    auto* area = new QScrollArea;
    area->setWidget(new Swatch(Qt::darkGreen, {380, 2000}));
    AdaptiveSheetScaffold* s = show(frame({}, true, area), SheetType::bottomSheet);
    const QColor surface = s->surfaceColor();
    EXPECT_EQ(s->header()->parentWidget(), area->parentWidget()) << "over the body, not above";
    EXPECT_EQ(s->header()->y(), 0);
    EXPECT_EQ(area->y(), 0);
    struct Step {
        int offset;
        bool scrolled;
    };
    for (const Step step : {Step{6, false}, Step{7, true}, Step{40, true}, Step{6, false}}) {
        SCOPED_TRACE(step.offset);
        area->verticalScrollBar()->setValue(step.offset);
        EXPECT_EQ(s->isScrolled(), step.scrolled);
        EXPECT_EQ(s->headerFillColor().rgb(), surface.rgb());
        EXPECT_EQ(s->headerFillColor().alpha(), step.scrolled ? 153 : 255);
    }
}

}  // namespace
