// A user's latency test of 500 beginner targets (500 nodes in 10 groups) through the stand-in
// core, which answers each test at once: the running marks, the answers written to the delay
// table together, a sample stored for each target, with the daily recommendation watched (its
// throttled recomputation follows after the round, untimed). Against the same 500 latency tests
// through the same controller with the same 100 in flight, their answers kept in a QHash.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

#include "actions/global_state.h"
#include "bench_await.h"
#include "bench_ratio.h"
#include "common/app_path.h"
#include "common/scheduler.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "database/database.h"
#include "models/group.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "virtual_scheduler.h"

namespace {

using namespace ostrune;
using namespace std::chrono_literals;

using bench::await;

constexpr int kGroups = 10;
constexpr int kPerGroup = 50;
constexpr qsizetype kInFlight = BeginnerHomeController::testsInFlight;

QCoro::Task<QString> corePath() {
    co_return QStringLiteral(OSTRUNE_FAKE_CORE_PATH);
}

const char* const kCountries[kGroups] = {"HK", "JP", "US", "SG", "TW",
                                         "KR", "GB", "DE", "FR", "CA"};

QString nodeName(int g, int n) {
    return QStringLiteral("%1-%2")
        .arg(QLatin1String(kCountries[g]))
        .arg(n, 2, 10, QLatin1Char('0'));
}

struct World {
    test::VirtualScheduler clock;
    QTemporaryDir dir;
    std::unique_ptr<AppPath> paths;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> core;
    std::unique_ptr<Database> db;
    std::unique_ptr<rx::Container> container;
    std::shared_ptr<BeginnerHomeController> home;
    rx::Subscription<rx::AsyncValue<std::optional<SmartProxyRecommendation>>> watch;
    QList<BeginnerProxyTarget> targets;
    QString url;
    int recommendations = 0;
    bool computing = false;
    bool ok = false;

    World() {
        setScheduler(&clock);
        const QString root = dir.path();
        paths = std::make_unique<AppPath>(AppDirs{root, root, root, root, root});
        setAppPath(paths.get());
        nlohmann::json delays = nlohmann::json::object();
        for (int g = 0; g < kGroups; ++g) {
            for (int n = 0; n < kPerGroup; ++n)
                delays[nodeName(g, n).toStdString()] = 40 + (g * kPerGroup + n) % 300;
        }
        const QString script = QDir(root).filePath(QStringLiteral("script.json"));
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(nlohmann::json{{"delays", delays}}.dump()));
        file.close();
        qputenv("QUELLIX_FAKE_SCRIPT", script.toUtf8());
        await(VessixLib::instance().init(QStringLiteral(OSTRUNE_VESSIX_LIBRARY)));
        CoreService::Hooks hooks;
        hooks.coreExecutablePath = corePath;
        service = std::make_unique<CoreService>(
            QDir(root).filePath(QStringLiteral("QuellixSocket_7.sock")), hooks);
        await(service->serverStarted());
        core = std::make_unique<CoreController>(*service, QDir(root).filePath("assets"));
        if (await(service->preload()))
            return;

        db = Database::atPath(QDir(root).filePath(QStringLiteral("database.sqlite")));
        container = std::make_unique<rx::Container>(
            std::vector<rx::Override>{coreControllerProvider.overrideWithValue(core.get()),
                                      databaseProvider.overrideWithValue(db.get())});
        rx::Container& c = *container;
        globalState().setContainer(&c);
        c.read(currentProfileIdProvider.notifier())->set(1);
        c.read(coreStatusProvider.notifier())->set(CoreStatus::connected);
        QList<Group> groups;
        for (int g = 0; g < kGroups; ++g) {
            Group group;
            group.name = QStringLiteral("Group %1").arg(QLatin1String(kCountries[g]));
            for (int n = 0; n < kPerGroup; ++n) {
                Proxy proxy;
                proxy.name = nodeName(g, n);
                group.all << proxy;
                targets << BeginnerProxyTarget{.groupName = group.name,
                                               .proxyName = proxy.name,
                                               .type = BeginnerProxyTargetType::autoCountry,
                                               .countryCode = QString::fromLatin1(kCountries[g])};
            }
            group.now = group.all.first().name;
            groups << group;
        }
        c.read(groupsProvider.notifier())->set(groups);
        c.read(beginnerHomeProvider.notifier())->update([&](BeginnerHomeProps props) {
            BeginnerProfilePreset preset;
            preset.daily = targets.first();
            props.profiles.insert(QStringLiteral("1"), preset);
            return props;
        });
        url = c.read(appSettingProvider).testUrl;
        home = c.read(beginnerHomeControllerProvider);
        computing = true;
        watch =
            c.listen(beginnerSmartRecommendationProvider(BeginnerHomeMode::daily),
                     [this](const rx::AsyncValue<std::optional<SmartProxyRecommendation>>& value) {
                         // A recomputation shows as loading, then as its answer (equal or not).
                         if (value.isLoading()) {
                             computing = true;
                         } else if (std::exchange(computing, false)) {
                             ++recommendations;
                         }
                     });
        // The first answer comes without a sample.
        QElapsedTimer real;
        real.start();
        while (recommendations == 0 && real.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ok = true;
    }

    // Lets the throttled recommendation run and waits for its answer; false when none came
    // within 10 s.
    bool settleRecommendation() {
        const int before = recommendations;
        clock.advance(std::chrono::milliseconds(BeginnerSampleRevision::throttleMs));
        QElapsedTimer real;
        real.start();
        while (recommendations == before && real.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return recommendations != before;
    }

    // Every request keeps its slot until its time limit has passed, and the samples go to the
    // database after the round: both are gone before the next round.
    void drain() {
        clock.advance(60s);
        while (service->pendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        for (int i = 0; i < 3; ++i)
            await(db->customStatement("SELECT 1"));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ~World() {
        watch.close();
        if (home)
            home->_dispose();
        home.reset();
        globalState().setContainer(nullptr);
        container.reset();
        if (db)
            await(db->close());
        // The core's shutdown waits on timers of its own: real ones from here on.
        setScheduler(nullptr);
        if (service) {
            await(service->shutdown());
            await(service->destroy());
        }
        core.reset();
        service.reset();
        setAppPath(nullptr);
    }
};

// Made on first use and ended before the application object goes.
std::unique_ptr<World>& worldHolder() {
    static std::unique_ptr<World> w;
    return w;
}

World& world() {
    if (!worldHolder())
        worldHolder() = std::make_unique<World>();
    return *worldHolder();
}

void BM_ProbeRound(benchmark::State& state) {
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("the stand-in core did not start");
        return;
    }
    for (auto _ : state) {
        await(w.home->testTargets(w.targets));
        // The last answers are written on the turn after they arrive.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The watched recommendation follows 250 ms after the first sample, once the round is
        // over, as at real speed: a round takes far less.
        const bool recomputed = w.settleRecommendation();
        w.drain();
        state.ResumeTiming();
        if (!recomputed) {
            state.SkipWithError("the recommendation was not recomputed");
            break;
        }
    }
}

// The same tests, the same number in flight, the answers kept in a table.
QCoro::Task<> bareSlot(CoreController& core, const QList<BeginnerProxyTarget>& targets,
                       const QString& url, qsizetype& next, QHash<QString, Delay>& answers) {
    while (next < targets.size()) {
        const QString node = targets[next++].proxyName;
        auto request = core.getDelay(url, node);
        Delay delay = co_await std::move(request);
        answers.insert(delay.name, delay);
    }
}

QCoro::Task<> bareRound(CoreController& core, const QList<BeginnerProxyTarget>& targets,
                        const QString& url, QHash<QString, Delay>& answers) {
    qsizetype next = 0;
    std::vector<QCoro::Task<>> runners;
    for (qsizetype i = 0; i < std::min(kInFlight, targets.size()); ++i)
        runners.push_back(bareSlot(core, targets, url, next, answers));
    for (auto& runner : runners)
        co_await std::move(runner);
}

void BM_BareTestsIntoHash(benchmark::State& state) {
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("the stand-in core did not start");
        return;
    }
    for (auto _ : state) {
        QHash<QString, Delay> answers;
        await(bareRound(*w.core, w.targets, w.url, answers));
        if (answers.size() != w.targets.size()) {
            state.SkipWithError("not every node was answered");
            break;
        }
        state.PauseTiming();
        w.drain();
        state.ResumeTiming();
    }
}

}  // namespace

// A fixed number of rounds: the database grows by one round's samples each time.
BENCHMARK(BM_ProbeRound)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_BareTestsIntoHash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int code =
        ostrune::bench::runWithRatio(argc, argv, "BM_ProbeRound/iterations:30/real_time",
                                     "BM_BareTestsIntoHash/iterations:30/real_time");
    worldHolder().reset();
    return code;
}
