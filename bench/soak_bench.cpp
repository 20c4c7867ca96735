// A busy day, compressed into ten minutes of wall time: the real entry in the real main window on
// a display of its own, with the stand-in core pushing 200 log lines a second while the logs
// page is kept open, a traffic sample a second, 50 new connections a second (and as many closed)
// while the connections page is open, and a delay test over 300 nodes every 30 s.
//
// Prints the resident memory after the first minute and at the end, the gaps between two turns
// of the interface thread's event loop (percentiles and the longest), and last
// "ratio=<resident memory at the end / after the first minute>". Run by hand; the length can be
// shortened with OSTRUNE_SOAK_SECONDS for a trial run (the first minute stays the reference).
#include <malloc.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "actions/start_up.h"
#include "core/core_controller.h"
#include "main.h"
#include "main_window.h"
#include "models/config.h"
#include "net/profile_file_ops.h"
#include "platform/qprocess_runner.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "register_platform_services.h"
#include "test_paths.h"
#include "views/connection/connections_view.h"
#include "views/proxies/delay_test.h"
#include "x_display.h"

using namespace ostrune;

namespace {

constexpr int kNodes = 300;
constexpr qint64 kReferenceMs = 60'000;
constexpr qint64 kDelayBatchMs = 30'000;
// How often the interface thread is asked to turn: the gap between two turns is the stall.
constexpr int kTurnProbeMs = 5;

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QByteArray profileYaml() {
    QByteArray yaml = "mixed-port: 7890\nproxies:\n";
    QByteArray names;
    for (int i = 0; i < kNodes; ++i) {
        const QByteArray name = "Node " + QByteArray::number(i);
        yaml += "  - {name: \"" + name +
                "\", type: ss, server: 127.0.0.1, port: " + QByteArray::number(10000 + i) +
                ", cipher: aes-128-gcm, password: a}\n";
        names += (i ? ", \"" : "\"") + name + "\"";
    }
    yaml += "proxy-groups:\n  - {name: \"Proxy\", type: select, proxies: [" + names + "]}\n";
    yaml += "rules:\n  - MATCH,Proxy\n";
    return yaml;
}

nlohmann::ordered_json coreScript() {
    nlohmann::ordered_json script;
    script["traffic"] = {{"up", 20'000}, {"down", 400'000}};
    script["totalTraffic"] = {{"up", 2'000'000}, {"down", 40'000'000}};
    // Polled once a second: 500 open, a tenth of them replaced at each poll.
    script["connectionsFeed"] = {{"count", 500},
                                 {"changeShare", 0.1},
                                 {"bytesPerSecond", 30'000},
                                 {"chains", {"Proxy", "Node 1", "Node 2", "DIRECT"}},
                                 {"processes", {"curl", "Safari", "sshd", "git"}}};
    script["eventFeed"] = {
        {"type", "log"},
        {"perSecond", 200},
        {"template",
         {{"LogLevel", "info"},
          {"Payload",
           "[TCP] 192.168.1.20:5{n} --> host{n}.example.com:443 match Match using "
           "Proxy[Node 1]"}}}};
    script["defaultDelay"] = 120;
    return script;
}

template <typename T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> out;
    bool failed = false;
    auto runner = [](QCoro::Task<T> task, std::optional<T>& out, bool& failed) -> QCoro::Task<> {
        try {
            out = co_await std::move(task);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "soak: %s\n", e.what());
            failed = true;
        }
    }(std::move(task), out, failed);
    while (!out && !failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (failed)
        std::exit(1);
    return std::move(*out);
}

void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

bool waitFor(const std::function<bool()>& done, int limitMs, const char* what) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            std::fprintf(stderr, "soak: %s did not happen within %d ms\n", what, limitMs);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

double percentile(std::vector<qint64> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1));
    return static_cast<double>(values[at]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const qint64 totalMs = qEnvironmentVariableIsSet("OSTRUNE_SOAK_SECONDS")
                               ? qEnvironmentVariableIntValue("OSTRUNE_SOAK_SECONDS") * 1000LL
                               : 600'000LL;
    ostrune::test::XServer x;
    qputenv("DISPLAY", x.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir root;
    const QDir dir(root.path());
    for (const char* name : {"home", "tmp", "downloads", "config", "runtime"})
        dir.mkpath(QLatin1String(name));
    // The socket to the core lies below it: a folder of this run's own.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("runtime")).toLocal8Bit());
    QFile::copy(ostrune::test::vessixLibrary(), dir.filePath(QStringLiteral("libvessix.so")));
    QFile scriptFile(dir.filePath(QStringLiteral("core-script.json")));
    if (!scriptFile.open(QIODevice::WriteOnly) ||
        scriptFile.write(QByteArray::fromStdString(coreScript().dump())) < 0)
        return 1;
    scriptFile.close();
    qputenv("QUELLIX_FAKE_SCRIPT", scriptFile.fileName().toLocal8Bit());
    {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.appSettingProps.openLogs = true;
        const nlohmann::json document = {{"config", config.toJson().dump()}, {"version", 1}};
        QFile prefs(dir.filePath(QStringLiteral("home/shared_preferences.json")));
        if (!prefs.open(QIODevice::WriteOnly) ||
            prefs.write(QByteArray::fromStdString(document.dump())) < 0)
            return 1;
    }

    QApplication app(argc, argv);
    MainWindow window;
    auto runner = std::make_shared<QProcessRunner>();
    HostContext context;
    context.dirs =
        AppDirs{dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("tmp")),
                dir.filePath(QStringLiteral("downloads")), root.path(),
                dir.filePath(QStringLiteral("config"))};
    const auto services = registerPlatformServices(window, runner, context.dirs.config);
    context.runner = runner;
    context.vessixLibrary = dir.filePath(QStringLiteral("libvessix.so"));
    context.coreHooks.coreExecutablePath = []() -> QCoro::Task<QString> {
        co_return ostrune::test::fakeCore();
    };
    context.mainWindow = &window;
    // Nothing leaves the machine: no update check, no exit-IP look-up.
    context.requestSettings.manifest = QUrl(QStringLiteral("http://127.0.0.1:9/latest.json"));
    for (IpInfoService& service : context.requestSettings.ipInfoServices)
        service.url = QUrl(QStringLiteral("http://127.0.0.1:9/ip"));
    int ended = -1;
    context.endProcess = [&ended](int code) { ended = code; };
    services->fill(context);
    appMain(context);

    if (!waitFor([] { return globalState().attached; }, 60'000, "the start"))
        return 1;
    rx::Container& c = globalState().container();
    if (!waitFor([&] { return c.read(initProvider); }, 60'000, "the first frame"))
        return 1;

    // The day's profile, then the proxy on.
    CoreController* core = c.read(coreControllerProvider);
    const Profile profile = awaitTask(ProfileExtension::saveFile(
        Profile::normal(QStringLiteral("Soak")), profileYaml(),
        [core](QString path) { return core->validateConfig(std::move(path)); }));
    c.read(profilesActionProvider.notifier())->putProfile(profile);
    if (!waitFor([&] { return !c.read(groupsProvider).isEmpty(); }, 60'000, "the groups"))
        return 1;
    awaitTask(c.read(setupActionProvider.notifier())->updateStatus(true));
    if (!waitFor([&] { return c.read(isStartProvider); }, 60'000, "the start of the proxy"))
        return 1;
    // The logs page is kept once opened; the connections page stays in front.
    c.read(currentPageLabelProvider.notifier())->set(PageLabel::logs);
    pump(2000);
    c.read(currentPageLabelProvider.notifier())->set(PageLabel::connections);
    pump(2000);

    std::vector<qint64> gaps;
    gaps.reserve(static_cast<size_t>(totalMs / kTurnProbeMs) + 16);
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kTurnProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        gaps.push_back(sinceTurn.nsecsElapsed() / 1000);
        sinceTurn.restart();
    });

    const auto group = [&] {
        for (const Group& g : c.read(groupsProvider)) {
            if (g.name == QLatin1String("Proxy"))
                return g.all;
        }
        return QList<Proxy>();
    };
    QTimer delays;
    delays.setInterval(kDelayBatchMs);
    QObject::connect(&delays, &QTimer::timeout, [&] {
        detach(delayTest(group(), std::nullopt), QStringLiteral("soak delays"));
    });

    // A trial run shorter than two minutes takes its reference half-way.
    const qint64 referenceMs = std::min(kReferenceMs, totalMs / 2);
    long reference = -1;
    qint64 minutesShown = 0;
    long last = -1;
    QElapsedTimer clock;
    clock.start();
    probe.start();
    delays.start();
    detach(delayTest(group(), std::nullopt), QStringLiteral("soak delays"));
    // A loop of its own: the application's quit would start its exit.
    QEventLoop day;
    QTimer reading;
    reading.setInterval(1000);
    QObject::connect(&reading, &QTimer::timeout, [&] {
        // The trend, a minute at a time: growth that goes on, or growth that levels off.
        if (clock.elapsed() / 60'000 > minutesShown) {
            minutesShown = clock.elapsed() / 60'000;
            // The heap in use beside it: growth of the heap, or of the room the allocator keeps.
            const struct mallinfo2 heap = mallinfo2();
            std::printf("resident at minute %lld: %ld KiB, heap in use %zu KiB, widgets %lld\n",
                        static_cast<long long>(minutesShown), residentKiB(), heap.uordblks / 1024,
                        static_cast<long long>(QApplication::allWidgets().size()));
            std::fflush(stdout);
        }
        if (reference < 0 && clock.elapsed() >= referenceMs) {
            reference = residentKiB();
            std::printf("resident after %lld s: %ld KiB\n",
                        static_cast<long long>(referenceMs / 1000), reference);
            std::fflush(stdout);
        }
        if (clock.elapsed() >= totalMs) {
            last = residentKiB();
            day.quit();
        }
    });
    reading.start();
    day.exec();
    probe.stop();

    const qint64 logs = c.read(logsProvider).list().size();
    auto* connections = window.findChild<ConnectionsView*>();
    std::printf("logs kept: %lld, connections shown: %lld, proxy %s\n",
                static_cast<long long>(logs),
                connections ? static_cast<long long>(connections->shown().size()) : -1LL,
                c.read(isStartProvider) ? "on" : "off");
    std::printf("resident at the end: %ld KiB\n", last);
    std::printf(
        "event-loop gaps (ms): p50=%.1f p90=%.1f p99=%.1f p99.9=%.1f max=%.1f over %zu "
        "turns\n",
        percentile(gaps, 0.5), percentile(gaps, 0.9), percentile(gaps, 0.99),
        percentile(gaps, 0.999), percentile(gaps, 1.0), gaps.size());
    if (reference <= 0 || last <= 0) {
        std::printf("ratio=unavailable\n");
        std::fflush(stdout);
        std::_Exit(1);
    }
    std::printf("ratio=%.3f\n", static_cast<double>(last) / static_cast<double>(reference));
    std::fflush(stdout);
    // The exit procedure of a day's state is not what is measured.
    std::_Exit(0);
}
