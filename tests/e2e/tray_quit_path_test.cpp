// Quitting from the tray's menu in the real program on its own display, with a standalone tray
// on that display: the program ends with 0, its core is gone and no socket file is left.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include "e2e_steps.h"
#include "host_run.h"
#include "x_input.h"

namespace ostrune::test {
namespace {

// The processes running the program at path.
int processesOf(const QString& path) {
    int count = 0;
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        const QString exe =
            QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        count += exe == target ? 1 : 0;
    }
    return count;
}

QStringList socketsBelow(const QString& dir) {
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".sock")))
            found << path;
    }
    return found;
}

class TrayQuitPath : public HostProcessTest {
public:
    QProcess tray;
    Steps steps{QStringLiteral("tray_quit")};

    void TearDown() override {
        if (tray.state() != QProcess::NotRunning) {
            tray.terminate();
            tray.waitForFinished(5000);
        }
    }

    // The program's main window. Its tray icon is a small window of its own with the same
    // title, viewable at the top level until the tray takes it in: the main window is the one
    // at the window's size.
    std::optional<XServer::Window> mainWindowOf(HostRun& run) {
        std::optional<XServer::Window> found;
        const bool shown = waitUntil(
            [&] {
                for (const XServer::Window& w : x.topLevelWindows()) {
                    if (w.pid == run.pid() && w.viewable && w.size == QSize(680, 580))
                        found = w;
                }
                return found.has_value() || !run.running();
            },
            kHostStartLimit);
        if (!shown || !found)
            ADD_FAILURE() << "no window; output:\n" << run.output().toStdString();
        return found;
    }

    // The program's viewable windows on the display.
    QSet<unsigned long> viewableWindowsOf(const HostRun& run) const {
        QSet<unsigned long> ids;
        for (const XServer::Window& w : x.topLevelWindows()) {
            if (w.pid == run.pid() && w.viewable)
                ids.insert(w.id);
        }
        return ids;
    }

    // The tray's window on the display.
    std::optional<XServer::Window> trayWindow(qint64 appPid) const {
        for (const XServer::Window& w : x.topLevelWindows()) {
            if (w.viewable && w.pid != appPid && (w.pid == tray.processId() || w.title == "panel"))
                return w;
        }
        return std::nullopt;
    }

    // The middle of what differs from the tray's own background: the icon.
    static std::optional<QPoint> iconIn(const QImage& image) {
        if (image.isNull())
            return std::nullopt;
        const QRgb background = image.pixel(0, 0);
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background)
                    box |= QRect(x, y, 1, 1);
            }
        }
        if (box.width() < 8 || box.height() < 8)
            return std::nullopt;
        return box.center();
    }
};

TEST_F(TrayQuitPath, ExitInTheTrayMenuEndsWithZeroStopsTheCoreAndLeavesNoSocket) {
    XInput input(x.display());
    ASSERT_TRUE(input.valid());
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), x.display());
    tray.setProcessEnvironment(env);
    tray.start(QStringLiteral("/usr/bin/trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                QStringLiteral("40"), QStringLiteral("--transparent"), QStringLiteral("false"),
                QStringLiteral("--tint"), QStringLiteral("0x202020")});
    ASSERT_TRUE(tray.waitForStarted(10000)) << "no tray program";

    HostSandbox sandbox(true);
    sandbox.storeSettings(true, false);
    HostRun run(sandbox, x);
    ASSERT_TRUE(run.started());
    const auto window = mainWindowOf(run);
    ASSERT_TRUE(window);
    const QString core = sandbox.appDir() + QStringLiteral("/QuellixCore");
    ASSERT_TRUE(waitUntil([&] { return processesOf(core) > 0; }, kHostStartLimit))
        << "the core never started";
    ASSERT_FALSE(socketsBelow(sandbox.home()).isEmpty()) << "no socket to the core";
    steps.shot(QStringLiteral("window"), settledGrab(window->id));

    std::optional<XServer::Window> trayOn;
    std::optional<QPoint> icon;
    ASSERT_TRUE(waitUntil(
        [&] {
            trayOn = trayWindow(run.pid());
            icon = trayOn ? iconIn(x.grab(trayOn->id)) : std::nullopt;
            return icon.has_value();
        },
        kHostStartLimit))
        << "no icon in the tray";
    steps.shot(QStringLiteral("tray_icon"), x.grab(trayOn->id));

    // The menu is a window the program shows on the click.
    const QSet<unsigned long> before = viewableWindowsOf(run);
    input.click(input.origin(trayOn->id) + *icon, 3);
    std::optional<XServer::Window> menu;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const XServer::Window& w : x.topLevelWindows()) {
                if (w.pid == run.pid() && w.viewable && !before.contains(w.id))
                    menu = w;
            }
            return menu.has_value();
        },
        20s))
        << "the tray's menu did not open";
    steps.shot(QStringLiteral("menu"), settledGrab(menu->id));

    // The last entry is "Exit": up from the top wraps to it.
    EXPECT_TRUE(input.key("Up"));
    EXPECT_TRUE(input.key("Return"));
    ASSERT_TRUE(run.waitForExit(30s)) << run.output().toStdString();
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return processesOf(core) == 0; }, 10s)) << "the core still runs";
    EXPECT_EQ(socketsBelow(sandbox.home()), QStringList());
}

}  // namespace
}  // namespace ostrune::test
