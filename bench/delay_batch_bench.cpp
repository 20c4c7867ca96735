// Global mode, the "GLOBAL" tab shown: one delay batch over every member, answered at once by a
// stand-in bridge in this process, until the last answer is painted; against the same tests with
// the same number in flight through the same controller, their answers kept in a QHash.
#include <QHash>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "bench_await.h"
#include "bench_ratio.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "models/proxy_compute.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "proxies_tab_support.h"
#include "vessix/vessix_lib.h"
#include "views/proxies/delay_test.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxy_group_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;
using json = nlohmann::json;

// The bridge: every latency test is answered on the next turn of the event loop, with a value
// that follows the node's name so both sides get the same answers.
class InstantBridge final : public VessixLibApi {
public:
    std::shared_ptr<FrameStream> frames;
    qsizetype tests = 0;

    QCoro::Task<> initApp() override { co_return; }
    std::shared_ptr<FrameStream> restartIpcServer(const QString&) override {
        frames = FrameStream::create();
        return frames;
    }
    QCoro::Task<> sendIpcMessage(const QByteArray& message) override {
        const json request = json::parse(message.toStdString(), nullptr, false);
        if (request.is_object() && request.value("method", "") == "asyncTestDelay") {
            ++tests;
            const json params = json::parse(request.value("data", "{}"), nullptr, false);
            const std::string name = params.value("proxy-name", "");
            const std::size_t hash = std::hash<std::string>{}(name);
            const int value = hash % 97 == 0 ? -1 : int(40 + hash % 900);
            const json delay = {
                {"name", name}, {"url", params.value("test-url", "")}, {"value", value}};
            const json reply = {
                {"method", "asyncTestDelay"}, {"data", delay.dump()}, {"id", request["id"]}};
            const QByteArray frame =
                QByteArray(1, char(3)) + QByteArray::fromStdString(reply.dump());
            std::weak_ptr<FrameStream> stream = frames;
            QMetaObject::invokeMethod(
                qApp,
                [stream, frame] {
                    if (auto live = stream.lock())
                        live->add(frame);
                },
                Qt::QueuedConnection);
        }
        co_return;
    }
    QCoro::Task<> stopIpcServer() override { co_return; }
    QCoro::Task<> allowIpcPeer(qint64) override { co_return; }
};

struct Channel {
    InstantBridge bridge;
    CoreEventManager events;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> core;

    Channel() {
        CoreService::Hooks hooks;
        hooks.api = [this]() -> VessixLibApi& { return bridge; };
        hooks.events = &events;
        service = std::make_unique<CoreService>(QStringLiteral("/run/bench/delay.sock"), hooks);
        bridge.frames->add(QByteArray(1, char(0)));  // ready
        await(service->serverStarted());
        bridge.frames->add(QByteArray(1, char(1)));  // connected
    }
    ~Channel() {
        await(service->destroy());
        core.reset();
        service.reset();
    }
    // Every request keeps its slot and two timers until its time limit has passed; the next
    // round starts once they are gone, so no round pays for the one before.
    void drain(benchmark::State& state) {
        state.PauseTiming();
        while (service->pendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    CoreController& controller() {
        if (!core)
            core = std::make_unique<CoreController>(*service);
        return *core;
    }
};

std::unique_ptr<rx::Container> pageContainer(CoreController& core) {
    PatchClashConfig patch;
    patch.mode = Mode::global;
    // The batch tests the current profile's chosen group.
    Profile profile;
    profile.id = 1;
    profile.currentGroupName = QStringLiteral("GLOBAL");
    auto container = std::make_unique<rx::Container>(
        std::vector<rx::Override>{patchClashConfigProvider.overrideWithState(patch),
                                  groupsProvider.overrideWithState(benchGroups(true)),
                                  viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight)),
                                  coreControllerProvider.overrideWithValue(&core),
                                  profilesProvider.overrideWithState(QList<Profile>{profile})});
    globalState().setContainer(container.get());
    container->read(currentProfileIdProvider.notifier())->set(profile.id);
    return container;
}

void BM_DelayBatch(benchmark::State& state) {
    Channel channel;
    const auto container = pageContainer(channel.controller());
    {
        BenchWindow frame;
        auto* view = new ProxiesTabView(&frame.window);
        frame.window.layout()->addWidget(view);
        frame.window.show();
        QApplication::processEvents();
        frame.render();
        ProxyGroupView* page = view->currentPage();
        if (!page || page->group().name != QStringLiteral("GLOBAL")) {
            state.SkipWithError("the GLOBAL tab is not shown");
            return;
        }
        const qsizetype members = page->group().all.size();
        for (auto _ : state) {
            const qsizetype before = channel.bridge.tests;
            await(view->delayTestCurrentGroup());
            // The batch writes its last answers as it ends; this turn paints them.
            QApplication::processEvents();
            frame.render();
            if (channel.bridge.tests - before != members) {
                state.SkipWithError("the batch did not test every member");
                break;
            }
            // Every answer was in the table by the painted frame: none still reads as running.
            state.PauseTiming();
            const QString url = container->read(realTestUrlProvider(std::nullopt));
            const auto table = container->read(delayDataSourceProvider).value(url);
            const bool written =
                !table.isEmpty() &&
                std::ranges::none_of(table, [](const std::optional<qint64>& v) { return v == 0; });
            state.ResumeTiming();
            if (!written) {
                state.SkipWithError("an answer was not written by the last frame");
                break;
            }
            channel.drain(state);
        }
        delete view;
    }
    globalState().setContainer(nullptr);
}

// The same tests, the same number in flight, the answers kept in a table.
QCoro::Task<> runSlot(CoreController& core, const QList<std::pair<QString, QString>>& jobs,
                      qsizetype& next, QHash<QString, Delay>& answers) {
    while (next < jobs.size()) {
        const auto& [node, url] = jobs[next++];
        auto request = core.getDelay(url, node);
        Delay delay = co_await std::move(request);
        answers.insert(delay.name, delay);
    }
}

QCoro::Task<> bareBatch(CoreController& core, const QList<std::pair<QString, QString>>& jobs,
                        QHash<QString, Delay>& answers) {
    qsizetype next = 0;
    std::vector<QCoro::Task<>> runners;
    for (qsizetype i = 0; i < std::min<qsizetype>(kDelayTestsInFlight, jobs.size()); ++i)
        runners.push_back(runSlot(core, jobs, next, answers));
    for (auto& runner : runners)
        co_await std::move(runner);
}

void BM_HashBatch(benchmark::State& state) {
    Channel channel;
    const QList<Group> groups = benchGroups(true);
    const QString url = QStringLiteral("https://www.gstatic.com/generate_204");
    QList<std::pair<QString, QString>> jobs;
    for (const Proxy& proxy : groups.first().all) {
        const SelectedProxyState real = computeRealSelectedProxyState(proxy.name, groups, {});
        jobs.append({real.proxyName, url});
    }
    for (auto _ : state) {
        QHash<QString, Delay> answers;
        await(bareBatch(channel.controller(), jobs, answers));
        benchmark::DoNotOptimize(answers.size());
        channel.drain(state);
    }
}

}  // namespace

BENCHMARK(BM_DelayBatch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HashBatch)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    startBenchApplication();
    QApplication app(argc, argv);
    ostrune::AppLocalizations::load(ostrune::Locale(QStringLiteral("en")));
    return runWithRatio(argc, argv, "BM_DelayBatch/iterations:3", "BM_HashBatch/iterations:3");
}
