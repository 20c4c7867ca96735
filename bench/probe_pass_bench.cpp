// One probe pass of the smart proxy controller (three latency tests through the stand-in core,
// three samples stored, the window read and the decision) over a probe table of 20,000 rows,
// against the same three latency tests and the same window query awaited in a row.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

#include "bench_await.h"
#include "bench_ratio.h"
#include "common/app_path.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "custom/smart_proxy/smart_proxy_probe_controller.h"
#include "custom/smart_proxy/smart_proxy_probe_repository.h"
#include "database/database.h"
#include "models/group.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/rx.h"

namespace {

using namespace ostrune;

using bench::await;

// A coroutine because the service's hook expects a task, although the path is known at build time.
QCoro::Task<QString> corePath() {
    co_return QStringLiteral(OSTRUNE_FAKE_CORE_PATH);
}

// The delay script below repeats these names as literals, so a change here has to be made there
// too.
const QStringList kNodes = {QStringLiteral("HK-A1"), QStringLiteral("HK-A2"),
                            QStringLiteral("HK-A3")};

// Owns the set-up both benchmarks run on. The constructor builds in order of dependency: paths,
// script, service, core, database, container, controller. The destructor takes them down by hand,
// because closing the database and stopping the service have to be awaited. Core and container are
// built on objects owned by other fields, so the order of steps matters at both ends.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<AppPath> paths;
    // Takes the core's events, also its "core done" at the teardown.
    CoreEventManager events;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> core;
    std::unique_ptr<Database> db;
    std::unique_ptr<rx::Container> container;
    std::shared_ptr<SmartProxyProbeController> controller;
    QDateTime since;
    bool ok = false;

    World() {
        const QString home = dir.path();
        paths = std::make_unique<AppPath>(AppDirs{home, home, home, home, home});
        setAppPath(paths.get());
        const QString script = QDir(home).filePath(QStringLiteral("script.json"));
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(
            nlohmann::json{{"delays", {{"HK-A1", 80}, {"HK-A2", 80}, {"HK-A3", 80}}}}.dump()));
        // Closing flushes the script to disk before anything is told where to find it.
        file.close();
        // Set before preload, so that a core process started from here on inherits it.
        qputenv("QUELLIX_FAKE_SCRIPT", script.toUtf8());
        await(VessixLib::instance().init(QStringLiteral(OSTRUNE_VESSIX_LIBRARY)));
        CoreService::Hooks hooks;
        hooks.coreExecutablePath = corePath;
        hooks.events = &events;
        service = std::make_unique<CoreService>(
            QDir(home).filePath(QStringLiteral("QuellixSocket_7.sock")), hooks);
        await(service->serverStarted());
        core = std::make_unique<CoreController>(*service, QDir(home).filePath("assets"));
        // A truthy result means failure. Database, container and controller then stay null and ok
        // stays false, so the benchmarks skip and the destructor has to cope with a half-built
        // object.
        if (await(service->preload()))
            return;

        db = Database::atPath(QDir(home).filePath(QStringLiteral("database.sqlite")));
        fillTable();
        // The container is given raw pointers to the core and database; this object keeps
        // ownership and must outlive the container's use of them.
        container = std::make_unique<rx::Container>(
            std::vector<rx::Override>{coreControllerProvider.overrideWithValue(core.get()),
                                      databaseProvider.overrideWithValue(db.get())});
        rx::Container& c = *container;
        c.read(currentProfileIdProvider.notifier())->set(1);
        c.read(coreStatusProvider.notifier())->set(CoreStatus::connected);
        c.read(runTimeProvider.notifier())->set(0);
        c.read(localIpProvider.notifier())->set(QStringLiteral("10.0.0.9"));
        Group group;
        group.name = QStringLiteral("香港节点");
        for (const QString& node : kNodes) {
            Proxy proxy;
            proxy.name = node;
            group.all << proxy;
        }
        group.now = kNodes.first();
        c.read(groupsProvider.notifier())->set({group});
        controller = c.read(smartProxyProbeControllerProvider);
        controller->activate(SmartProxyPolicy::daily,
                             BeginnerProxyTarget{.groupName = group.name,
                                                 .proxyName = kNodes.first(),
                                                 .type = BeginnerProxyTargetType::autoCountry,
                                                 .countryCode = QStringLiteral("HK")});
        // The baseline's lower time limit, taken once here, so it does not move forward while the
        // benchmarks run.
        since = QDateTime::currentDateTime().addSecs(-SmartProxyScorer::windowSeconds);
        ok = true;
    }

    // 20,000 rows over 14 days; 500 of profile 1 in Hong Kong within the last 6 hours.
    void fillTable() {
        const QDateTime now = QDateTime::currentDateTime();
        QList<SmartProxyProbeSample> samples;
        for (int i = 0; i < 20000; ++i) {
            // Every 40th row falls in the queried window, 20,000 / 40 = 500. Row 40 is profile 1,
            // HK, node HK-A2, 40 s old with delay 120; row 1 is profile 3, JP, 60 s old with delay
            // 81.
            const bool window = i % 40 == 0;
            SmartProxyCandidate candidate{
                .profileId = window ? QStringLiteral("1") : QString::number(2 + i % 7),
                .groupName = QStringLiteral("香港节点"),
                .proxyName = kNodes[i % 3],
                .countryCode = window ? QStringLiteral("HK") : QStringLiteral("JP"),
                .providerName = std::nullopt};
            // Window rows reach back at most 19,960 s, about 5.5 hours. The others step by 60 s up
            // to 1,199,940 s, just under 14 days; the last hour of that span is left free.
            const qint64 back = window ? (i % 21000) : (i * 60) % (14 * 86400 - 3600);
            samples << SmartProxyProbeSample::delay(candidate, now.addSecs(-back), 80 + i % 50,
                                                    SmartProxyProbeEventType::backgroundProbe);
        }
        SmartProxyProbeRepository repository(*db);
        await(repository.putAll(samples));
    }

    ~World() {
        // Controller and container go first, while the core and database they use still exist.
        controller.reset();
        container.reset();
        if (db)
            await(db->close());
        if (service) {
            await(service->shutdown());
            await(service->destroy());
        }
        // The core was built on a reference to the service, so it goes before it.
        core.reset();
        service.reset();
        setAppPath(nullptr);
    }
};

// Made on first use and ended before the application object goes: its ending awaits the
// database and the stand-in core on the event loop.
std::unique_ptr<World>& worldHolder() {
    // Left to static destruction, this would end after main has returned and the application
    // object is gone, so main resets it explicitly.
    static std::unique_ptr<World> w;
    return w;
}

// Both benchmarks, and repeated runs of either, share one set-up; filling the table and starting
// the core happen on the first call, outside the timed loops.
World& world() {
    if (!worldHolder())
        worldHolder() = std::make_unique<World>();
    return *worldHolder();
}

void BM_ProbePass(benchmark::State& state) {
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("the stand-in core did not start");
        return;
    }
    for (auto _ : state)
        await(w.controller->probeCurrentMode(SmartProxyProbeEventType::manualTest));
}

void BM_TestsAndWindowQuery(benchmark::State& state) {
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("the stand-in core did not start");
        return;
    }
    const QString url = QStringLiteral("https://www.gstatic.com/generate_204");
    for (auto _ : state) {
        // Each test is awaited before the next starts, so their waiting times add up.
        for (const QString& node : kNodes)
            benchmark::DoNotOptimize(await(w.core->getDelay(url, node)));
        // Profile 1 and HK select the window rows written by fillTable.
        benchmark::DoNotOptimize(await(w.db->smartProxyProbeRecordsDao.queryWindow(
            QStringLiteral("1"), QStringLiteral("HK"), w.since)));
    }
}

}  // namespace

// Much of a pass is spent waiting on the core and the event loop, which CPU time would miss, so
// real time is measured.
BENCHMARK(BM_ProbePass)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TestsAndWindowQuery)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The library appends the minimum time and real-time setting to each name, so these strings
    // must change together with the registrations above.
    const int code =
        ostrune::bench::runWithRatio(argc, argv, "BM_ProbePass/min_time:2.000/real_time",
                                     "BM_TestsAndWindowQuery/min_time:2.000/real_time");
    // The teardown awaits on the event loop, so it has to run while app is alive.
    worldHolder().reset();
    return code;
}
