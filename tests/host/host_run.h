#pragma once

// The host executable as a child process on the test's own Xvfb display.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <optional>

#include "host_sandbox.h"
#include "wait_until.h"
#include "x_display.h"

namespace ostrune::test {

using namespace std::chrono_literals;

inline const QString kHostTitle = QStringLiteral("Ostrune");
// The sanitizer build starts slowly on a loaded machine.
constexpr auto kHostStartLimit = 60s;

// Whether every pixel of image has one colour: on Xvfb a window not yet painted is all black,
// and stays so for as long as its program is kept from painting.
inline bool unpainted(const QImage& image) {
    if (image.isNull())
        return true;
    // The grab's fourth byte is whatever the server left there.
    const QRgb first = image.pixel(0, 0) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(),
                        [first](QRgb p) { return (p & RGB_MASK) != first; }))
            return false;
    }
    return true;
}

// The window once painted and two grabs 200 ms apart agree, so no animation is caught half-way.
inline QImage settledGrab(const XServer& x, unsigned long window) {
    QImage last;
    (void)waitUntil([&] { return !unpainted(last = x.grab(window)); }, 20s);
    for (int i = 0; i < 25; ++i) {
        (void)waitUntil([] { return false; }, 200ms);
        QImage next = x.grab(window);
        if (next == last)
            break;
        last = next;
    }
    return last;
}

// The host as a child process, killed if it still runs at the end.
class HostRun {
public:
    // oneCpu: the child runs on one CPU only (the first this process may use), as on a
    // single-core machine, where every thread pool has one thread.
    HostRun(const HostSandbox& sandbox, const XServer& x, bool oneCpu = false) {
        if (oneCpu) {
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            int first = 0;
            if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
                while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed))
                    ++first;
            }
            _process.setChildProcessModifier([first] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(first, &one);
                ::sched_setaffinity(0, sizeof one, &one);
            });
        }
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
        return waitUntil([this] { return _process.state() == QProcess::NotRunning; }, limit) &&
               _process.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return _process.exitCode(); }
    // What each thread of a program still running is doing, for a failure that found it stuck;
    // empty where no debugger is installed.
    QString threadStacks() const {
        if (!running())
            return {};
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(QStringLiteral("gdb"),
                  {QStringLiteral("-p"), QString::number(pid()), QStringLiteral("-batch"),
                   QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30")});
        if (!gdb.waitForStarted(5000))
            return {};
        if (!gdb.waitForFinished(60000))
            gdb.kill();
        return QString::fromLocal8Bit(gdb.readAll());
    }
    // The program's output, and its threads' stacks while it still runs.
    std::string report() const {
        return (_output + QStringLiteral("\nthreads:\n") + threadStacks()).toStdString();
    }
    void signal(int number) const { ::kill(static_cast<pid_t>(pid()), number); }

private:
    QProcess _process;
    QString _output;
    bool _started = false;
    mutable qint64 _pid = 0;
};

// The first viewable window of run; none, with a failure naming the program's output, when the
// program ended first or the time ran out.
inline std::optional<XServer::Window> viewableWindowOf(const XServer& x, HostRun& run) {
    std::optional<XServer::Window> found;
    (void)waitUntil(
        [&] {
            for (const XServer::Window& w : x.topLevelWindows()) {
                if (w.pid == run.pid() && w.viewable)
                    found = w;
            }
            return found.has_value() || !run.running();
        },
        kHostStartLimit);
    if (!found)
        ADD_FAILURE() << "no window; output:\n" << run.report();
    return found;
}

struct HostProcessTest : ::testing::Test {
    XServer x;

    // Waits for the main window of run to become viewable; every sighting of one of its windows
    // before that must already be that window at its size.
    std::optional<XServer::Window> waitForWindow(HostRun& run) {
        std::optional<XServer::Window> found;
        const bool shown = waitUntil(
            [&] {
                for (const XServer::Window& w : x.topLevelWindows()) {
                    if (w.pid == run.pid() && w.viewable) {
                        EXPECT_EQ(w.title, kHostTitle);
                        EXPECT_EQ(w.size, QSize(680, 580));
                        found = w;
                    }
                }
                return found.has_value() || !run.running();
            },
            kHostStartLimit);
        if (!shown || !found)
            ADD_FAILURE() << "no window; output:\n" << run.report();
        return found;
    }
    bool anyViewable(const HostRun& run) const {
        for (const XServer::Window& w : x.topLevelWindows()) {
            if (w.pid == run.pid() && w.viewable)
                return true;
        }
        return false;
    }
    QImage settledGrab(unsigned long window) { return test::settledGrab(x, window); }
};

}  // namespace ostrune::test
