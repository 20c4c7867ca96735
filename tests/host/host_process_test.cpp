#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QFileInfo>
#include <chrono>

#include "host_run.h"
#include "models/theme_props.h"
#include "screenshots.h"
#include "theme/color/color_roles.h"

using namespace ostrune;
using namespace ostrune::test;
using namespace std::chrono_literals;

namespace {

struct LaunchCase {
    const char* name;
    bool disclaimerAccepted;
};

struct HostLaunchTest : HostProcessTest, ::testing::WithParamInterface<LaunchCase> {};

TEST_P(HostLaunchTest, TheApplicationShowsItsWindowAtItsSize) {
    test::HostSandbox sandbox;
    if (GetParam().disclaimerAccepted)
        sandbox.storeSettings(true, false);
    HostRun run(sandbox, x);
    ASSERT_TRUE(run.started());
    const auto window = waitForWindow(run);
    ASSERT_TRUE(window);
    const QImage shot = settledGrab(window->id);
    ASSERT_EQ(shot.size(), QSize(680, 580));
    EXPECT_FALSE(test::saveScreenshot(QStringLiteral("host"), QLatin1String(GetParam().name), shot)
                     .isEmpty());
    if (GetParam().disclaimerAccepted) {
        // The rail beside the shell, below its icon, on surfaceContainer of the default scheme.
        const ThemeProps theme = ThemeProps::fallback();
        ASSERT_EQ(theme.themeMode, ThemeMode::dark);
        const QRgb expected = schemeFromSeed(static_cast<QRgb>(*theme.primaryColor),
                                             Brightness::dark, theme.schemeVariant)
                                  .surfaceContainer;
        EXPECT_EQ(QColor(shot.pixel(4, 560)).rgb(), QColor(expected).rgb())
            << QColor(shot.pixel(4, 560)).name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Homes, HostLaunchTest,
                         ::testing::Values(LaunchCase{"first_start_disclaimer", false},
                                           LaunchCase{"shell_beside_rail", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(HostProcessTest, ASilentLaunchShowsNoWindow) {
    test::HostSandbox sandbox;
    // Launch at login on: the deferred start-up writes the login item just before it decides
    // whether to show the window, which tells this test how far it has come.
    sandbox.storeSettings(true, true, true);
    HostRun run(sandbox, x);
    ASSERT_TRUE(run.started());
    bool mapped = false;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            mapped = mapped || anyViewable(run);
            return QFileInfo::exists(sandbox.autostartEntry()) || !run.running();
        },
        kHostStartLimit));
    ASSERT_TRUE(run.running()) << run.output().toStdString();
    (void)test::waitUntil([&] { return (mapped = mapped || anyViewable(run)); }, 3s);
    EXPECT_FALSE(mapped);
    EXPECT_TRUE(run.running());
}

// SIGTERM goes through the application's exit, which ends the process with 0 within its 3 s
// fallback; the lock is free for the next launch.
TEST_F(HostProcessTest, SigtermEndsWithZeroAndFreesTheLock) {
    test::HostSandbox sandbox;
    sandbox.storeSettings(true, false);
    {
        HostRun first(sandbox, x);
        ASSERT_TRUE(waitForWindow(first));
        first.signal(SIGTERM);
        ASSERT_TRUE(first.waitForExit(5s)) << first.output().toStdString();
        EXPECT_EQ(first.exitCode(), 0);
    }
    HostRun second(sandbox, x);
    EXPECT_TRUE(waitForWindow(second));
    EXPECT_TRUE(second.running());
}

// On one CPU every pool has a single thread: the first start still shows its window with the
// disclaimer over the blurred shell, keeps drawing, and SIGTERM still ends it with 0.
TEST_F(HostProcessTest, OnOneCpuTheFirstStartShowsTheDisclaimerAndEndsOnSigterm) {
    test::HostSandbox sandbox;
    HostRun run(sandbox, x, true);
    ASSERT_TRUE(run.started());
    const auto window = waitForWindow(run);
    ASSERT_TRUE(window);
    // The dialog's surface between its text and its buttons, on the default dark scheme; one
    // CPU shared with a sanitizer build takes a while to draw it.
    const ThemeProps theme = ThemeProps::fallback();
    const QColor dialog(schemeFromSeed(static_cast<QRgb>(*theme.primaryColor), Brightness::dark,
                                       theme.schemeVariant)
                            .surfaceContainerHigh);
    QImage shot;
    const bool shown = test::waitUntil(
        [&] {
            shot = x.grab(window->id);
            return QColor(shot.pixel(340, 350)) == dialog;
        },
        kHostStartLimit);
    EXPECT_FALSE(test::saveScreenshot(QStringLiteral("host"), QStringLiteral("one_cpu_disclaimer"),
                                      settledGrab(window->id))
                     .isEmpty());
    EXPECT_TRUE(shown) << QColor(shot.pixel(340, 350)).name().toStdString();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitForExit(5s)) << run.output().toStdString();
    EXPECT_EQ(run.exitCode(), 0);
}

TEST_F(HostProcessTest, ASecondCopyEndsAtOnceWithoutAWindow) {
    test::HostSandbox sandbox;
    sandbox.storeSettings(true, false);
    HostRun first(sandbox, x);
    ASSERT_TRUE(waitForWindow(first));

    HostRun second(sandbox, x);
    ASSERT_TRUE(second.started());
    bool mapped = false;
    const bool ended = test::waitUntil(
        [&] {
            mapped = mapped || anyViewable(second);
            return !second.running();
        },
        kHostStartLimit);
    ASSERT_TRUE(ended && second.waitForExit(1s)) << second.output().toStdString();
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(mapped);
    EXPECT_TRUE(first.running());
}

TEST_F(HostProcessTest, ACloseRequestHidesTheWindowAndTheProcessGoesOn) {
    test::HostSandbox sandbox;
    sandbox.storeSettings(true, false);
    HostRun run(sandbox, x);
    const auto window = waitForWindow(run);
    ASSERT_TRUE(window);
    x.requestClose(window->id);
    EXPECT_TRUE(test::waitUntil([&] { return !anyViewable(run); }, 10s));
    // Long enough for an exit procedure to have ended it.
    (void)test::waitUntil([] { return false; }, 4s);
    EXPECT_TRUE(run.running()) << run.output().toStdString();
}

}  // namespace
