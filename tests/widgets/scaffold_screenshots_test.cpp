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
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Rows of text on the surface, so the chips and the bar have something under them.
QWidget* requestList(int rows, const ColorScheme& scheme) {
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
        row->setTextFormat(Qt::PlainText);
        row->setMinimumHeight(40);
        row->setForegroundRole(QPalette::WindowText);
        column->addWidget(row);
    }
    column->addStretch(1);
    area->setWidget(list);
    QPalette pal = list->palette();
    pal.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
    list->setPalette(pal);
    area->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    return area;
}

struct Scene {
    test::VirtualScheduler clock;
    rx::Container container;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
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
        container.read(viewSizeProvider.notifier())->set(QSizeF(size));
        Navigator::setApplicationRoot(navigator);
    }
    ~Scene() {
        window.reset();
        Navigator::setApplicationRoot(nullptr);
        QCoreApplication::processEvents();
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
        scene.clock.advance(500ms);
        ASSERT_NE(scaffold, nullptr);
        const QImage browsing = scene.shot();
        images << browsing;
        captions << QStringLiteral("%1, browsing, loading").arg(dark ? "dark" : "light");
        // Outside search the bar has the scheme's surface.
        EXPECT_EQ(browsing.pixelColor(240, 10), scene.scheme.color(&ColorRoles::surface));

        QTest::mouseClick(scaffold->findChild<IconButton*>(QStringLiteral("searchOpen")),
                          Qt::LeftButton);
        QTest::keyClicks(scaffold->searchInput(), QStringLiteral("example"));
        for (const char* k : {"host-3.example", "200", "api", "GET"})
            scaffold->addKeyword(QString::fromLatin1(k));
        scene.clock.advance(500ms);
        const QImage searching = scene.shot();
        images << searching;
        captions << QStringLiteral("%1, searching, chips").arg(dark ? "dark" : "light");
        EXPECT_EQ(searching.pixelColor(240, 10).rgba(), dark
                                                            ? CommonScaffoldState::kSearchBarDark
                                                            : CommonScaffoldState::kSearchBarLight);
        // The chips start 16 in from the body's corner.
        const QRect chips(scaffold->keywordsArea()->mapTo(scene.window.get(), QPoint()),
                          scaffold->keywordsArea()->size());
        EXPECT_EQ(chips.top(), CommonScaffoldState::kBarHeight);
        EXPECT_EQ(chips.height(), 16 + 32 + 16) << "one row of chips";
        // The body lies on the scheme's surface.
        EXPECT_EQ(searching.pixelColor(4, chips.bottom() + 30),
                  scene.scheme.color(&ColorRoles::surface));
    }
    EXPECT_FALSE(
        test::saveScreenshot("scaffold", "scaffold", test::strip(images, captions)).isEmpty());
}

}  // namespace
