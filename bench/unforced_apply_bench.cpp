// An unforced apply of an unchanged large profile, which ends at the MD5 comparison, against what
// it cannot avoid: the core's parse of the stored profile plus one configuration build of it.
// Both run against the stand-in core over the real bridge library.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "actions/ui_services.h"
#include "bench_await.h"
#include "bench_ratio.h"
#include "builder/make_real_profile.h"
#include "common/app_path.h"
#include "common/utils.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "database/database.h"
#include "large_profile.h"
#include "models/tun.h"
#include "net/network_http_client.h"
#include "net/request.h"
#include "providers/database_lists.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/rx.h"

namespace {

using namespace ostrune;

// Runs a coroutine to its end and hands back its value, so that the rig and the timed loops can be
// written as plain sequential code. The task is moved in, so each call needs a new one.
template <class T>
ValueOf<T> wait(QCoro::Task<T> task) {
    return bench::await(std::move(task));
}

// A coroutine because the service's hook is awaited; the path itself is fixed when the benchmark
// is built.
QCoro::Task<QString> corePath() {
    co_return QStringLiteral(OSTRUNE_FAKE_CORE_PATH);
}

// No screen: nothing is shown during the runs.
class NoUi final : public UiServices {
public:
    void showNotifier(const QString& text, const std::optional<MessageActionState>&) override {
        // Standard error keeps a toast visible without mixing it into the results on standard
        // output.
        std::fprintf(stderr, "toast: %s\n", qPrintable(text));
    }
    QCoro::Task<std::optional<bool>> showMessage(MessageRequest) override { co_return false; }
    QCoro::Task<std::optional<int>> showDialog(DialogRequest) override { co_return std::nullopt; }
    // No frame is ever drawn here, so a callback that waited for one would never run; it is called
    // at once instead.
    void afterNextFrame(std::function<void()> fn) override { fn(); }
    bool hasNavigator() const override { return true; }
    void popToFirstRoute() override {}
    bool isForeground() const override { return true; }
    Brightness platformBrightness() const override { return Brightness::light; }
};

// Everything an apply needs, wired up once: a profile in a temporary directory, the service and
// controller, the database and the provider container. Members are declared in order of
// dependence, so that implicit destruction, which runs backwards, removes the container before the
// objects it points to and the temporary directory last.
struct Rig {
    QTemporaryDir home;
    std::unique_ptr<AppPath> paths;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<Database> db;
    NetworkHttpClient client;
    // Built from client, which must therefore stay declared above it.
    Request http{client, [] { return QStringLiteral("Ostrune/v1.2.3"); }};
    NoUi ui;
    std::unique_ptr<rx::Container> container;
    static constexpr qint64 kProfileId = 1;

    Rig() {
        wait(VessixLib::instance().init(QStringLiteral(OSTRUNE_VESSIX_LIBRARY)));
        const QString root = home.path();
        paths = std::make_unique<AppPath>(
            AppDirs{root, QDir(root).filePath(QStringLiteral("tmp")), root, root, root});
        setAppPath(paths.get());
        QDir().mkpath(paths->profilesPath());
        QFile file(paths->getProfilePath(kProfileId));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the profile");
        // JSON is YAML too.
        file.write(QByteArray::fromStdString(bench::largeProfile().dump()));
        // Closing writes out what is still buffered, so the whole profile is on disk before it is
        // read.
        file.close();

        CoreService::Hooks hooks;
        hooks.coreExecutablePath = corePath;
        service = std::make_unique<CoreService>(QDir(root).filePath("QuellixSocket_1.sock"), hooks);
        wait(service->serverStarted());
        controller = std::make_unique<CoreController>(*service, QDir(root).filePath("assets"));
        // The two checks read in opposite senses: a value from preload means failure, while init
        // must give a true one.
        if (wait(controller->preload()))
            throw std::runtime_error("the stand-in core did not start");
        if (!wait(controller->init(14)))
            throw std::runtime_error("the stand-in core did not initialise");

        db = Database::atPath(QDir(root).filePath(QStringLiteral("database.sqlite")));
        Profile profile;
        profile.id = kProfileId;
        profile.label = QStringLiteral("large");
        // The overrides carry raw pointers to members of the rig, so the container must be gone
        // before any of them is. The profile list is given directly as state and holds just the
        // one profile.
        container = std::make_unique<rx::Container>(std::vector<rx::Override>{
            coreControllerProvider.overrideWithValue(controller.get()),
            databaseProvider.overrideWithValue(db.get()), requestProvider.overrideWithValue(&http),
            uiServicesProvider.overrideWithValue(&ui),
            profilesProvider.overrideWithState(QList<Profile>{profile})});
        globalState().setContainer(container.get());
        globalState().setPackageInfo(PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("1")});
        // The profile must be the current one before the apply below, which is given no id.
        container->read(currentProfileIdProvider.notifier())->set(kProfileId);
        // The first apply of a run always reaches the core; the runs measured are the later ones.
        if (!wait(setup()->applyProfileChecked(true)))
            throw std::runtime_error("the first apply failed");
    }

    // Takes the rig down from the users to the used: the global pointer is cleared before the
    // container dies, and the container goes while the controller and database it refers to still
    // exist. Only then are the database and the service closed, each waited for. The path object
    // is unset before its owner frees it.
    ~Rig() {
        globalState().setContainer(nullptr);
        container.reset();
        wait(db->close());
        wait(service->shutdown());
        wait(service->destroy());
        setAppPath(nullptr);
    }

    std::shared_ptr<SetupAction> setup() { return container->read(setupActionProvider.notifier()); }

    // What the apply hands the builder, as it builds it.
    MakeRealProfileState builderInput(Json config) const {
        // The configuration is moved into the state, so each call uses up one parsed profile.
        MakeRealProfileState state;
        state.profilesPath = paths->profilesPath();
        state.profileId = kProfileId;
        state.rawConfig = JsonValue(std::move(config));
        state.realPatchConfig = container->read(patchClashConfigProvider);
        // The tun settings are replaced by those that getRealTun derives for RouteMode::config;
        // the rest of the patch stays as the provider gives it.
        state.realPatchConfig.tun =
            TunExt::getRealTun(state.realPatchConfig.tun, RouteMode::config);
        state.defaultUA = PackageInfoExtension::ua(QStringLiteral("1.2.3"));
        return state;
    }
};

// Made at first use and closed inside main: closing needs the event loop, which is gone at exit.
std::unique_ptr<Rig> theRig;

// Both benchmarks share one rig. They call this before their timed loops, so the start of the core
// and the forced first apply are not measured.
Rig& rig() {
    if (!theRig)
        theRig = std::make_unique<Rig>();
    return *theRig;
}

// Passing false asks for an unforced apply. The rig's constructor has already applied the same
// profile with true, and nothing changes it between the runs.
void BM_UnforcedApply(benchmark::State& bench) {
    Rig& r = rig();
    for (auto _ : bench) {
        if (!wait(r.setup()->applyProfileChecked(false)))
            bench.SkipWithError("the apply failed");
    }
}

// The parse is inside the loop along with the build, because the builder consumes the
// configuration and because both belong to the cost compared.
void BM_ParseAndBuild(benchmark::State& bench) {
    Rig& r = rig();
    for (auto _ : bench) {
        Json config = wait(r.controller->getConfig(Rig::kProfileId));
        const PreparedProfile prepared =
            wait(makeRealProfileTask(r.builderInput(std::move(config))));
        benchmark::DoNotOptimize(prepared.md5.constData());
    }
}

}  // namespace

// Part of the work happens outside this thread, so wall time is measured rather than this thread's
// processor time. UseRealTime also adds "/real_time" to the benchmark's name, which main must
// repeat when it asks for the ratio.
BENCHMARK(BM_UnforcedApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int code = ostrune::bench::runWithRatio(argc, argv, "BM_UnforcedApply/real_time",
                                                  "BM_ParseAndBuild/real_time");
    // The rig's destructor waits on coroutines, so it has to run while app still exists.
    theRig.reset();
    return code;
}
