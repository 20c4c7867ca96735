// The application's window as people see it, under Xvfb: after start-up in light and dark, the
// first start's agreement, and the failure frame with a long error. Written to the build folder.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "app_fixture.h"
#include "main.h"
#include "providers/runtime.h"
#include "screenshots.h"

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
