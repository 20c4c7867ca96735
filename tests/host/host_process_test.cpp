#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <memory>

#include "host_sandbox.h"
#include "models/theme_props.h"
#include "screenshots.h"
#include "theme/color/color_roles.h"
#include "wait_until.h"
#include "x_display.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

const QString kTitle = QStringLiteral("Ostrune");
// The sanitizer build starts slowly on a loaded machine.
constexpr auto kStartLimit = 60s;

// The host as a child process, killed if it still runs at the end.
class HostRun {
public:
    HostRun(const test::HostSandbox& sandbox, const test::XServer& x) {
        _process.setProgram(sandbox.executable());
        _process.setWorkingDirectory(sandbox.home());
        _process.setProcessEnvironment(sandbox.environment(x.display()));
        _process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&_process, &QProcess::readyRead,
                         [this] { _output += QString::fromUtf8(_process.readAll()); });
        _process.start();
        _started = _process.waitForStarted(10000);
    }
    ~HostRun() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool started() const { return _started; }
    qint64 pid() const { return _pid ? _pid : (_pid = _process.processId()); }
    bool running() const { return _process.state() == QProcess::Running; }
    const QString& output() const { return _output; }
    // Whether it ended, normally, within limit.
    bool waitForExit(std::chrono::milliseconds limit) {
        return test::waitUntil([this] { return _process.state() == QProcess::NotRunning; },
                               limit) &&
               _process.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return _process.exitCode(); }
    void signal(int number) const { ::kill(static_cast<pid_t>(pid()), number); }

private:
    QProcess _process;
    QString _output;
    bool _started = false;
    mutable qint64 _pid = 0;
};

struct HostProcessTest : ::testing::Test {
    test::XServer x;

    // Waits for the main window of run to become viewable; every sighting of one of its windows
    // before that must already be that window at its size.
    std::optional<test::XServer::Window> waitForWindow(HostRun& run) {
        std::optional<test::XServer::Window> found;
        const bool shown = test::waitUntil(
            [&] {
                for (const test::XServer::Window& w : x.topLevelWindows()) {
                    if (w.pid == run.pid() && w.viewable) {
                        EXPECT_EQ(w.title, kTitle);
                        EXPECT_EQ(w.size, QSize(680, 580));
                        found = w;
                    }
                }
                return found.has_value() || !run.running();
            },
            kStartLimit);
        if (!shown || !found)
            ADD_FAILURE() << "no window; output:\n" << run.output().toStdString();
        return found;
    }
    bool anyViewable(const HostRun& run) const {
        for (const test::XServer::Window& w : x.topLevelWindows()) {
            if (w.pid == run.pid() && w.viewable)
                return true;
        }
        return false;
    }
    // The window once two grabs 200 ms apart agree, so no animation is caught half-way.
    QImage settledGrab(unsigned long window) {
        QImage last = x.grab(window);
        for (int i = 0; i < 25; ++i) {
            (void)test::waitUntil([] { return false; }, 200ms);
            QImage next = x.grab(window);
            if (next == last)
                break;
            last = next;
        }
        return last;
    }
};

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

// The bridge library comes with the process, from the application's own folder, where the
// application looks for it.
TEST_F(HostProcessTest, TheBridgeLibraryLoadsWithTheProcessFromItsFolder) {
    test::HostSandbox sandbox;
    HostRun run(sandbox, x);
    ASSERT_TRUE(run.started());
    QString maps;
    const QString bridge = sandbox.appDir() + QStringLiteral("/libvessix.so");
    EXPECT_TRUE(test::waitUntil(
        [&] {
            QFile file(QStringLiteral("/proc/%1/maps").arg(run.pid()));
            if (file.open(QIODevice::ReadOnly))
                maps = QString::fromUtf8(file.readAll());
            return maps.contains(bridge) || !run.running();
        },
        10s));
    EXPECT_TRUE(maps.contains(bridge)) << maps.toStdString();
    EXPECT_TRUE(maps.contains(QStringLiteral("/libApp.so")));
    EXPECT_EQ(maps.count(QStringLiteral("libvessix.so")), maps.count(bridge));
}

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
        kStartLimit));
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
        kStartLimit);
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
