// The side sheet, the bottom sheet and the popup menu over a page in a real window, in light and
// dark, saved for people to look at, with a few pixels checked against the colours that must be
// there.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "navigation_fixture.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/common_popup_box.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/navigation/common_popup_route.h"
#include "widgets/navigation/modal_bottom_sheet_route.h"
#include "widgets/navigation/modal_side_sheet.h"
#include "widgets/navigation/modal_side_sheet_route.h"
#include "widgets/navigation/side_sheet.h"
#include "widgets/scroll/base_scroll_behavior.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// A busy page, so the blur and the dimming show.
QWidget* busyPage(const ColorScheme& scheme) {
    auto* page = new QWidget;
    // A plain widget paints no background of its own, so the surface colour set below only shows
    // with this on.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
    palette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
    page->setPalette(palette);
    auto* grid = new QGridLayout(page);
    // Pointers to members, so the roles can be looked up in whichever scheme is passed.
    QRgb ColorRoles::*roles[] = {&ColorRoles::primary, &ColorRoles::tertiary,
                                 &ColorRoles::secondaryContainer, &ColorRoles::error};
    // Three rows of four. Both the role and the column are i % 4, so each column has one colour:
    // tile 6 lands in row 1, column 2, in the secondary container colour. The top left tile is
    // primary.
    for (int i = 0; i < 12; ++i) {
        auto* tile = new QLabel(QStringLiteral("Profile %1\nupdated 3 min ago").arg(i + 1));
        tile->setTextFormat(Qt::PlainText);
        tile->setAlignment(Qt::AlignCenter);
        tile->setAutoFillBackground(true);
        QPalette p = tile->palette();
        p.setColor(QPalette::Window, scheme.color(roles[i % 4]));
        p.setColor(QPalette::WindowText, scheme.color(&ColorRoles::surface));
        tile->setPalette(p);
        grid->addWidget(tile, i / 4, i % 4);
    }
    return page;
}

// A heading and numbered rows on no background, so the colour of the sheet behind stays visible.
// The caller hands the widget to the sheet that asked for it.
QWidget* sheetContent(const QString& title, int rows, const ColorScheme& scheme) {
    auto* content = new QWidget;
    // Set on the parent so that the labels inherit the text colour.
    QPalette palette = content->palette();
    palette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
    content->setPalette(palette);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    auto* heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(22);
    heading->setFont(font);
    column->addWidget(heading);
    for (int i = 0; i < rows; ++i) {
        auto* row = new QLabel(QStringLiteral("Setting %1").arg(i + 1));
        row->setTextFormat(Qt::PlainText);
        column->addWidget(row);
    }
    // Takes up the spare height, keeping the rows at the top of a tall panel.
    column->addStretch(1);
    return content;
}

// The test parameter; the name goes into the test's name and the picture's file name.
struct Theme {
    const char* name;
    bool dark;
};

// Puts the busy page into the fixture's window, themed by the parameter, so each test starts from
// the same visible 1000 by 600 page. The order of the two fields matters: page is built from
// scheme.
struct SheetsScreenshots : NavigationTest, ::testing::WithParamInterface<Theme> {
    ColorScheme scheme = ColorScheme::fromSeed(
        static_cast<QRgb>(defaultPrimaryColor),
        GetParam().dark ? Brightness::dark : Brightness::light, DynamicSchemeVariant::content);
    QWidget* page = busyPage(scheme);

    SheetsScreenshots() {
        // The application's scroll views, as the application root installs them.
        BaseScrollBehavior::install();
        // Given to the window before it is shown, so the first paint already uses the theme.
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        auto* column = new QVBoxLayout(home);
        column->setContentsMargins(0, 0, 0, 0);
        // The layout gives the page its parent and with it an owner.
        column->addWidget(page);
        window->resize(1000, 600);
        showWindow();
        // The pictures are read from the screen, so the window must really be exposed before the
        // first one.
        EXPECT_TRUE(showAndWaitExposed(window.get()));
    }
    QImage shot() { return grabFromScreen(window.get()); }
    // Adds the theme, as in side_sheet_dark, so the two runs do not overwrite each other's
    // pictures.
    QString name(const char* what) const {
        return QStringLiteral("%1_%2").arg(what, GetParam().name);
    }
};

// Takes the page before, during and after the opening, then compares the last picture with the
// first.
TEST_P(SheetsScreenshots, SideSheetHalfOpenAndOpenOverABlurredPage) {
    // Must come before the sheet opens, because the dimmed colour below is worked out from it.
    const QImage before = shot();
    // The width limit is 360 and the last argument turns the blur on.
    auto result = showModalSideSheet<int>(
        home, [this] { return sheetContent(QStringLiteral("Side sheet"), 6, scheme); },
        BoxConstraints{0, 360}, true);
    auto* route = qobject_cast<ModalSideSheetRoute*>(navigator->topRoute());
    // The backdrop is not there at once, so the test waits for its signal, at most 5 seconds,
    // before moving the animation. Otherwise the half-open picture could be taken without the
    // blur.
    QSignalSpy ready(route, &ModalRoute::backdropReady);
    ASSERT_TRUE(ready.wait(5000));
    // Stops part way through the opening, at the moment the caption of the middle picture names.
    advance(80);
    settle();
    const QImage half = shot();
    finish();
    const QImage open = shot();
    EXPECT_FALSE(saveScreenshot("sheets", name("side_sheet"),
                                strip({before, half, open}, {"page", "80 ms of 300", "open"}))
                     .isEmpty());
    // The panel in the surface colour; the page under the barrier darker than it was.
    EXPECT_EQ(open.pixelColor(990, 590).rgb(), scheme.color(&ColorRoles::surface).rgb());
    // Inside a tile, away from text and edges, the blur keeps the colour: only the dimming shows.
    const QColor was = before.pixelColor(30, 30);
    // (30, 30) lies in the first tile, far from the panel, which covers only the right 360 of
    // 1000.
    const QColor now = open.pixelColor(30, 30);
    // A black layer of alpha 138 leaves 117/255 of each channel: 200 becomes 91. The tolerance of
    // 6 leaves room for rounding in the blur and the blending.
    EXPECT_NEAR(now.red(), was.red() * (255 - 138) / 255, 6);
    EXPECT_NEAR(now.green(), was.green() * (255 - 138) / 255, 6);
}

TEST_P(SheetsScreenshots, BottomSheet) {
    // Resized before opening, as the expected sheet height follows from the window's 700.
    window->resize(500, 700);
    settle();
    auto result = showModalBottomSheet<int>(
        home, [this] { return sheetContent(QStringLiteral("Bottom sheet"), 20, scheme); });
    finish();
    const QImage image = shot();
    EXPECT_FALSE(saveScreenshot("sheets", name("bottom_sheet"), image).isEmpty());
    // 9/16 of 700 high, in the low surface container.
    const int top = 700 - 700 * 9 / 16;
    // In whole numbers 700 * 9 / 16 is 393, so the top edge is at 307. Row 309 must be sheet and
    // row 304 must not; the small distances keep both samples off the edge itself.
    EXPECT_EQ(image.pixelColor(250, top + 2).rgb(),
              scheme.color(&ColorRoles::surfaceContainerLow).rgb());
    EXPECT_NE(image.pixelColor(250, top - 3).rgb(),
              scheme.color(&ColorRoles::surfaceContainerLow).rgb());
}

// Opens the menu by its button, then the sub-menu by its entry, and keeps a picture of each state.
TEST_P(SheetsScreenshots, PopupMenuWithAnOpenSubMenu) {
    // The first function builds the target and is handed the callback that opens the menu; the
    // second builds the menu's card.
    auto* box = new CommonPopupBox(
        [](CommonPopupBox::OpenCallback open) {
            auto* button = new IconButton(IconButtonKind::standard, "more_vert");
            // A zero point, so the menu opens with no extra offset.
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [open] { open(QPointF()); });
            return button;
        },
        [] {
            // Makes an ordinary entry. The empty handler counts as a handler, which sets it apart
            // from the entry without one below.
            const auto entry = [](const QString& label, const char* icon, bool danger = false) {
                PopupMenuItemData item;
                item.label = label;
                item.icon = IconData{icon};
                item.danger = danger;
                item.onPressed = [] {};
                return item;
            };
            PopupMenuItemData share = entry("Share", "upload");
            // Clears the handler that entry filled in, so the sub-items are all this entry has to
            // offer.
            share.onPressed = {};
            share.subItems = {entry("Copy link", "link"), entry("Export file", "file_upload")};
            // Has neither a handler nor sub-items, to show how an entry with nothing to do looks.
            PopupMenuItemData off;
            off.label = "Update (nothing to do)";
            return new CommonPopupMenu(
                {entry("Edit", "edit"), share, off, entry("Delete", "delete", true)});
        },
        page);
    // Placed by hand, since the box is a child of the page but not part of its grid.
    box->setGeometry(600, 40, 40, 40);
    // A child added to a parent that is already visible stays hidden until it is shown.
    box->show();
    QTest::mouseClick(box->target(), Qt::LeftButton);
    finish();
    auto* route = qobject_cast<CommonPopupRoute*>(navigator->topRoute());
    ASSERT_NE(route, nullptr);
    const QImage menu = shot();
    auto* card = qobject_cast<CommonPopupMenu*>(route->layer()->card());
    // Index 1 is Share, the entry with the sub-items; moving the entries above means changing this
    // index.
    QTest::mouseClick(card->items()->entries()[1], Qt::LeftButton);
    finish();
    const QImage sub = shot();
    EXPECT_FALSE(
        saveScreenshot("sheets", name("popup_menu"), strip({menu, sub}, {"menu", "sub-menu"}))
            .isEmpty());
    // Read after the sub-menu opened but used on the picture from before, so the check relies on
    // the card's top edge and centre column staying where they were.
    const QRect r = route->layer()->cardRect();
    EXPECT_EQ(menu.pixelColor(r.center().x(), r.top() + 3).rgb(),
              scheme.color(&ColorRoles::surfaceContainer).rgb());
}

// The suffix comes from the theme's name, so the runs end in light and dark and not in a number.
INSTANTIATE_TEST_SUITE_P(Sheets, SheetsScreenshots,
                         ::testing::Values(Theme{"light", false}, Theme{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
