// The page scaffold and the sheets in real windows, saved for people to look at, with pixels
// checked where the colour is known.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "actions/global_state.h"
#include "models/theme_props.h"
#include "providers/runtime.h"
#include "rx/rx.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "wait_until.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/modal_bottom_sheet_route.h"
#include "widgets/navigation/modal_side_sheet_route.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Rows of text on the surface, so the chips and the bar have something under them.
QWidget* requestList(int rows, const ColorScheme& scheme) {
    // Returned without a parent, so the widget it is placed in takes it over; the list inside
    // belongs to the area from setWidget on.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 8, 16, 8);
    for (int i = 0; i < rows; ++i) {
        auto* row =
            new QLabel(QStringLiteral("GET https://host-%1.example/api/v1/items  200  %2 ms")
                           .arg(i)
                           .arg(40 + i * 7));
        // Fixes the format, since a label otherwise guesses from the text whether it is rich text.
        row->setTextFormat(Qt::PlainText);
        row->setMinimumHeight(40);
        row->setForegroundRole(QPalette::WindowText);
        column->addWidget(row);
    }
    // Takes up the spare height, so a few rows in a tall area stay at the top instead of spreading
    // out.
    column->addStretch(1);
    area->setWidget(list);
    // Only the text colour is replaced, in a copy of the list's palette; the labels inherit it
    // from the list because they draw with the WindowText role.
    QPalette pal = list->palette();
    pal.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
    list->setPalette(pal);
    area->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the widget's background filling on. With both fills
    // off, whatever lies under the list shows through, and the pixel checks below read that
    // colour.
    list->setAutoFillBackground(false);
    return area;
}

// One window with its own clock, container and colours. Application-wide pointers are set in the
// constructor and cleared in the destructor, so only one scene may exist at a time; the tests
// build each one inside a loop body so that it is gone before the next begins.
struct Scene {
    test::VirtualScheduler clock;
    rx::Container container;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window once the constructor has added it to the layout.
    Navigator* navigator = new Navigator;
    ColorScheme scheme;

    Scene(bool dark, QSize size) {
        globalState().setContainer(&container);
        scheme = ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                       dark ? Brightness::dark : Brightness::light,
                                       DynamicSchemeVariant::content);
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        // The provider is given the window's size by hand, so that what reads it agrees with the
        // size being drawn.
        container.read(viewSizeProvider.notifier())->set(QSizeF(size));
        Navigator::setApplicationRoot(navigator);
    }
    ~Scene() {
        // The window goes first, taking the navigator and its pages with it while the container
        // and the clock still exist. The root pointer is then cleared, as it would dangle.
        window.reset();
        Navigator::setApplicationRoot(nullptr);
        QCoreApplication::processEvents();
        // Plain event processing leaves deferred deletions waiting, so they are sent explicitly,
        // and before the global container pointer is cleared in case a destructor still needs it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        globalState().setContainer(nullptr);
    }
    void show() { EXPECT_TRUE(test::showAndWaitExposed(window.get())); }
    QImage shot() { return test::grabFromScreen(window.get()); }
};

TEST(ScaffoldScreenshots, BrowsingLoadingAndSearchingWithChipsInLightAndDark) {
    QList<QImage> images;
    QStringList captions;
    for (bool dark : {false, true}) {
        Scene scene(dark, {480, 520});
        // Stays null until the route's builder has run and filled it in through the captured
        // reference; the assertion after the first advance guards its use.
        CommonScaffoldState* scaffold = nullptr;
        (void)scene.navigator->push<int>(new CommonRoute([&scaffold, &scene] {
            CommonScaffold view;
            view.title = QStringLiteral("Requests");
            view.isLoading = true;
            view.body = requestList(14, scene.scheme);
            view.actions = {new IconButton(IconButtonKind::standard, QStringLiteral("more_vert"))};
            view.searchState = AppBarSearchState{};
            view.floatingActionButton =
                new FloatingActionButton(QStringLiteral("add"), QStringLiteral("Add"));
            scaffold = new CommonScaffoldState(std::move(view));
            return scaffold;
        }));
        scene.show();
        // Longer than the 300 ms a CommonRoute takes to enter, so the picture shows the page at
        // rest.
        scene.clock.advance(500ms);
        ASSERT_NE(scaffold, nullptr);
        const QImage browsing = scene.shot();
        images << browsing;
        captions << QStringLiteral("%1, browsing, loading").arg(dark ? "dark" : "light");
        // Outside search the bar has the scheme's surface.
        EXPECT_EQ(browsing.pixelColor(240, 10), scene.scheme.color(&ColorRoles::surface));

        // The button is found by its object name, so renaming it breaks this test.
        QTest::mouseClick(scaffold->findChild<IconButton*>(QStringLiteral("searchOpen")),
                          Qt::LeftButton);
        QTest::keyClicks(scaffold->searchInput(), QStringLiteral("example"));
        // Four short keywords, few enough to fit on one row at this width; the height check below
        // depends on that.
        for (const char* k : {"host-3.example", "200", "api", "GET"})
            scaffold->addKeyword(QString::fromLatin1(k));
        scene.clock.advance(500ms);
        const QImage searching = scene.shot();
        images << searching;
        captions << QStringLiteral("%1, searching, chips").arg(dark ? "dark" : "light");
        // While searching, the bar has a fixed colour for each brightness instead of one from the
        // scheme, so the same pixel as before must now match the constant.
        EXPECT_EQ(searching.pixelColor(240, 10).rgba(), dark
                                                            ? CommonScaffoldState::kSearchBarDark
                                                            : CommonScaffoldState::kSearchBarLight);
        // The chips start 16 in from the body's corner.
        const QRect chips(scaffold->keywordsArea()->mapTo(scene.window.get(), QPoint()),
                          scaffold->keywordsArea()->size());
        // The chip area begins directly under the bar. Its height is one 32 pixel chip between two
        // margins of 16, 64 in all, and a second row would make it taller.
        EXPECT_EQ(chips.top(), CommonScaffoldState::kBarHeight);
        EXPECT_EQ(chips.height(), 16 + 32 + 16) << "one row of chips";
        // The body lies on the scheme's surface.
        EXPECT_EQ(searching.pixelColor(4, chips.bottom() + 30),
                  scene.scheme.color(&ColorRoles::surface));
    }
    // Saved once after both passes: one strip of four pictures, two for each brightness.
    EXPECT_FALSE(
        test::saveScreenshot("scaffold", "scaffold", test::strip(images, captions)).isEmpty());
}

// The sheet frame around a few settings rows; with an action, so its own button leads.
QWidget* sheetContent(const QString& title, bool withAction, const ColorScheme& scheme) {
    QList<IconButtonData> actions;
    // The action has an empty handler; it is there to be drawn, not pressed.
    if (withAction)
        actions.append(IconButtonData{.icon = IconData{QStringLiteral("edit")}, .onPressed = {}});
    return new AdaptiveSheetScaffold(requestList(6, scheme), title, false, std::move(actions));
}

// Each way secondary content opens, in a narrow and a wide window, light and dark.
TEST(ScaffoldScreenshots, EachSheetTypeNarrowAndWideInLightAndDark) {
    // Pairs a caption with a way to open content, so that every way goes through the same steps
    // and checks below.
    struct Opening {
        const char* caption;
        std::function<PopResult<int>(QWidget* home, const ColorScheme&)> open;
    };
    const QList<Opening> openings = {
        {"showSheet",
         [](QWidget* home, const ColorScheme& scheme) {
             // The builder holds the scheme by reference. That reference leads to the scene's own
             // member, so it remains valid after this function returns, for as long as the scene
             // exists.
             return showSheet<int>(
                 [&scheme](QWidget*) {
                     return sheetContent(QStringLiteral("Card settings"), false, scheme);
                 },
                 home);
         }},
        {"showExtend",
         [](QWidget* home, const ColorScheme& scheme) {
             // Default properties here; the two entries after this one change only the blur or
             // force a full page.
             return showExtend<int>(home, [&scheme](QWidget*) {
                 return sheetContent(QStringLiteral("Group editor"), true, scheme);
             });
         }},
        {"showExtend, no blur",
         [](QWidget* home, const ColorScheme& scheme) {
             return showExtend<int>(
                 home,
                 [&scheme](QWidget*) {
                     return sheetContent(QStringLiteral("Group editor"), true, scheme);
                 },
                 ExtendProps{.maxWidth = std::nullopt, .blur = false, .forcePage = false});
         }},
        {"showExtend, page",
         [](QWidget* home, const ColorScheme& scheme) {
             // With forcePage set, the content is expected as a whole page in both window sizes,
             // so it ends up in the last branch of the colour checks.
             return showExtend<int>(
                 home,
                 [&scheme](QWidget*) {
                     return sheetContent(QStringLiteral("Details"), false, scheme);
                 },
                 ExtendProps{.maxWidth = std::nullopt, .blur = true, .forcePage = true});
         }},
    };
    for (bool dark : {false, true}) {
        for (const QSize size : {QSize(420, 600), QSize(1000, 600)}) {
            // Used only in the file name; the checks go by the type of route that was really
            // opened.
            const bool narrow = size.width() <= 600;
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(dark).arg(size.width()).toStdString());
            Scene scene(dark, size);
            // Filled in by the builder, then handed to each opening as the page it starts from.
            QWidget* home = nullptr;
            (void)scene.navigator->push<int>(new CommonRoute([&home, &scene] {
                CommonScaffold view;
                view.title = QStringLiteral("Dashboard");
                view.body = requestList(14, scene.scheme);
                home = new CommonScaffoldState(std::move(view));
                return home;
            }));
            scene.show();
            scene.clock.advance(500ms);
            // The strip begins with the bare page, so it holds five pictures: this one and one for
            // each opening.
            QList<QImage> images{scene.shot()};
            QStringList captions{QStringLiteral("page under it")};
            for (const Opening& opening : openings) {
                (void)opening.open(home, scene.scheme);
                // Only a modal route with a filter has a backdrop to wait for. It is waited for
                // until it exists rather than by advancing the virtual clock, as the picture could
                // otherwise be taken without it.
                if (auto* modal = qobject_cast<ModalRoute*>(scene.navigator->topRoute());
                    modal && modal->options().filter) {
                    EXPECT_TRUE(test::waitUntil([modal] { return !modal->backdrop().isNull(); }));
                }
                scene.clock.advance(600ms);
                const QImage shot = scene.shot();
                images << shot;
                captions << QString::fromLatin1(opening.caption);
                Route* route = scene.navigator->topRoute();
                const QColor surface = scene.scheme.color(&ColorRoles::surface);
                // The same opening can give a different route in each window size, so the expected
                // colour follows from the route on top.
                if (qobject_cast<ModalSideSheetRoute*>(route)) {
                    // The panel along the right edge, 360 wide, in the surface colour.
                    EXPECT_EQ(shot.pixelColor(size.width() - 4, size.height() - 4), surface);
                    // In the window 1000 wide the panel starts at x = 640: 644 is just inside it
                    // and 636 just outside.
                    EXPECT_EQ(shot.pixelColor(size.width() - 356, size.height() - 4), surface);
                    // The page underneath has the same surface colour, so this fails if that page
                    // shows through unchanged beside the panel.
                    EXPECT_NE(shot.pixelColor(size.width() - 364, size.height() - 4), surface);
                } else if (qobject_cast<ModalBottomSheetRoute*>(route)) {
                    // A bottom sheet has a different surface role from the side panel, so the two
                    // cannot be mistaken for one another here.
                    EXPECT_EQ(shot.pixelColor(size.width() / 2, size.height() - 4),
                              scene.scheme.color(&ColorRoles::surfaceContainerLow));
                } else {
                    EXPECT_EQ(shot.pixelColor(size.width() / 2, 4), surface) << "a whole page";
                }
                // Each opening is closed and given time to leave before the next, so all of them
                // start from the same page.
                scene.navigator->pop();
                scene.clock.advance(600ms);
                QCoreApplication::processEvents();
            }
            // One strip for each pair of width and brightness, four files in all.
            EXPECT_FALSE(
                test::saveScreenshot("scaffold",
                                     QStringLiteral("sheets_%1_%2")
                                         .arg(narrow ? "narrow" : "wide", dark ? "dark" : "light"),
                                     test::strip(images, captions))
                    .isEmpty());
        }
    }
}

}  // namespace
