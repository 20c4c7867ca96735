// The application's window as people see it, under Xvfb: after start-up in light and dark, the
// first start's agreement, the failure frame with a long error, and an icon from the web. Written
// to the build folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include "app_fixture.h"
#include "loopback_http_server.h"
#include "main.h"
#include "providers/runtime.h"
#include "screenshots.h"
#include "widgets/icon/common_target_icon.h"
#include "widgets/icon/file_cache.h"
#include "widgets/navigation/common_route.h"

namespace ostrune::test {
namespace {

class AppScreenshotsTest : public AppFixture {
public:
    void storeTheme(ThemeMode mode) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.themeProps.themeMode = mode;
        storeConfig(config.toJson());
    }

    QImage capture() {
        EXPECT_TRUE(showAndWaitExposed(window));
        // The theme's and the dialog's motions end.
        drawFrames(40);
        return grabFromScreen(window);
    }
};

TEST_F(AppScreenshotsTest, TheWindowAfterStartUpLightAndDark) {
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(enumName(mode).toStdString());
        unmount();
        endCodes.clear();
        storeTheme(mode);
        ASSERT_TRUE(mount());
        ASSERT_TRUE(settle([&] { return rootContainer().read(initProvider); }));
        ASSERT_TRUE(window->isVisible());
        const QImage image = capture();
        EXPECT_EQ(image.size() / image.devicePixelRatio(), window->size());
        EXPECT_FALSE(saveScreenshot("app", "started_" + enumName(mode), image).isEmpty());
    }
}

TEST_F(AppScreenshotsTest, TheFirstStartAgreement) {
    ASSERT_TRUE(mount());
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() == 2; }));
    EXPECT_FALSE(saveScreenshot("app", "first_start_disclaimer", capture()).isEmpty());
}

// A page with one icon given by a web address, 48 by 48 at its top left.
class IconPage final : public QWidget {
public:
    explicit IconPage(const QString& url) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        icon = new CommonTargetIcon(url);
        icon->setFixedSize(48, 48);
        column->addWidget(icon, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch();
    }
    bool loaded() const {
        const auto* view = qobject_cast<ImageCacheWidget*>(icon->content());
        return view && view->stream() && view->stream()->isFinished() && view->file();
    }
    CommonTargetIcon* icon;
};

TEST_F(AppScreenshotsTest, AnIconFromTheWebIsDownloadedOnceThenReadFromTheCache) {
    const QColor colour(0, 160, 255);
    QImage png(8, 8, QImage::Format_ARGB32);
    png.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    LoopbackHttpServer server;
    server.answer({.body = bytes});
    const QString url = server.url("/icon.png");

    storeTheme(ThemeMode::light);
    ASSERT_TRUE(mount());
    ASSERT_TRUE(settle([&] { return rootContainer().read(initProvider); }));
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        QPointer<IconPage> page;
        (void)navigator()->push<Unit>(new CommonRoute([&]() -> QWidget* {
            page = new IconPage(url);
            return page;
        }));
        ASSERT_TRUE(settle([&] { return page && page->loaded(); }));
        const QImage image = capture();
        const QPoint centre = page->icon->mapTo(window, QPoint(24, 24)) * image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor(centre), colour);
        if (showing == 1)
            EXPECT_FALSE(saveScreenshot("app", "icon_from_the_web", image).isEmpty());
        EXPECT_EQ(server.requests().size(), 1) << "the second showing reads the file";
        EXPECT_EQ(cacheManager().downloadCount(), 1);
        navigator()->pop();
        drawFrames(40);
    }
    // The file lies in the application's own cache folder.
    EXPECT_TRUE(QFileInfo::exists(home.file("cache/icons/" + FileCache::fileNameFor(url))));
    unmount();
    EXPECT_THROW(cacheManager(), std::logic_error) << "the root's end removes the cache";
}

TEST(AppFailureScreenshotTest, TheFailureFrameWithALongError) {
    QMainWindow window;
    window.resize(800, 600);
    QList<int> ends;
    QString error;
    for (int i = 0; i < 12; ++i)
        error += QStringLiteral("Local data is damaged. A reset is required to fix this issue. ");
    QString stack;
    for (int i = 0; i < 40; ++i)
        stack += QStringLiteral("#%1 at GlobalState.init (start_up.cpp:%2)\n").arg(i).arg(300 + i);
    showFailureFrame(FailureFrameHost{.window = &window,
                                      .windowControl = nullptr,
                                      .platformColours = nullptr,
                                      .endProcess = [&](int code) { ends << code; }},
                     error, stack.trimmed());
    ASSERT_TRUE(showAndWaitExposed(&window));
    QElapsedTimer themeChange;
    themeChange.start();
    while (themeChange.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(
        saveScreenshot("app", "failure_frame_long_error", grabFromScreen(&window)).isEmpty());
}

}  // namespace
}  // namespace ostrune::test
