// Reply latency and peak memory while the core floods the channel with log events, through the
// bridge library, its binding, the transport, the core service and the event fan-out, against
// the same flood with every such event dropped at the socket. Each run is a child process of its
// own, so its peak memory is its own. Last line: "ratio=<median latency, bounded / dropped>".

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "common/common_print.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "models/record_json.h"
#include "vessix/port_manager.h"

namespace {

using namespace ostrune;
using Clock = std::chrono::steady_clock;

constexpr long long kFloodEvents = 3'000'000;
constexpr int kRequests = 300;

struct Counter : CoreEventListener {
    long long logs = 0;
    void onLog(const Log&) override { ++logs; }
};

// Runs task while pumping the event loop; false when it did not finish in time. finished gets
// the moment it completed, not the later one at which the event loop hands control back.
template <class T>
bool pump(QCoro::Task<T> task, Clock::time_point* finished = nullptr, int limitMs = 30000) {
    bool done = false;
    auto runner = [](QCoro::Task<T> t, bool& d, Clock::time_point* at) -> QCoro::Task<> {
        co_await std::move(t);
        if (at)
            *at = Clock::now();
        d = true;
    }(std::move(task), done, finished);
    QDeadlineTimer deadline(limitMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done;
}

long peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// One run: prints "latency_us=<median> p90_us=<p90> peak_kb=<peak> events=<handled>".
int runOnce(bool dropAtSocket) {
    commonPrint().setConsole([](const QString&) {});
    if (dropAtSocket) {
        PortManager::FrameLimits limits;
        limits.events = 0;
        PortManager::setFrameLimits(limits);
    }
    if (!pump(VessixLib::instance().init(QStringLiteral(OSTRUNE_VESSIX_LIBRARY))))
        return 1;
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("script.json")));
    if (!script.open(QIODevice::WriteOnly))
        return 1;
    script.write(nlohmann::json{{"flood", {{"count", kFloodEvents}}}}.dump().c_str());
    script.close();
    qputenv("QUELLIX_FAKE_SCRIPT", QFile::encodeName(script.fileName()));

    CoreEventManager events;
    Counter counter;
    events.addListener(&counter);
    CoreService::Hooks hooks;
    hooks.events = &events;
    hooks.coreExecutablePath = []() -> QCoro::Task<QString> {
        co_return QStringLiteral(OSTRUNE_FAKE_CORE_PATH);
    };
    auto service = std::make_unique<CoreService>(
        QDir(dir.path()).filePath(QStringLiteral("ipc/QuellixSocket_1.sock")), hooks);
    if (!pump(service->serverStarted()) || !pump(service->start()))
        return 1;

    std::vector<double> latencies;
    for (int i = 0; i < kRequests; ++i) {
        const auto start = Clock::now();
        Clock::time_point end;
        if (!pump(service->invoke(ActionMethod::getMemory, JsonValue(), std::chrono::seconds(10)),
                  &end))
            return 1;
        latencies.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("latency_us=%.1f p90_us=%.1f peak_kb=%ld events=%lld\n",
                latencies[latencies.size() / 2], latencies[latencies.size() * 9 / 10], peakRssKb(),
                counter.logs);
    std::fflush(stdout);
    pump(service->destroy());
    events.removeListener(&counter);
    return 0;
}

struct Figures {
    double latency = 0;
    QString line;
};

Figures runChild(const QString& mode) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        return {};
    const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    Figures f;
    f.line = line;
    for (const QString& part : line.split(' ')) {
        if (part.startsWith(QStringLiteral("latency_us=")))
            f.latency = part.mid(11).toDouble();
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--dropped")))
        return runOnce(true);
    if (args.contains(QStringLiteral("--bounded")))
        return runOnce(false);

    const Figures dropped = runChild(QStringLiteral("--dropped"));
    const Figures bounded = runChild(QStringLiteral("--bounded"));
    std::printf("flood of %lld log events, %d requests one after another\n", kFloodEvents,
                kRequests);
    std::printf("dropped at the socket: %s\n", qPrintable(dropped.line));
    std::printf("bounded queue:         %s\n", qPrintable(bounded.line));
    if (dropped.latency <= 0 || bounded.latency <= 0) {
        std::printf("ratio=unavailable\n");
        return 1;
    }
    std::printf("ratio=%.3f\n", bounded.latency / dropped.latency);
    return 0;
}
