/*
 * Runs the actions against a scripted core and lets tests judge them by the requests that core
 * recorded and by provider state. SetUp puts the controller, database, system and request client
 * into the container as overrides, so the actions read from it work on the same objects as the
 * test. A test usually calls readyCore and addProfile, then drive, or start and finish when
 * something must happen while a task is running. Waiting has two clocks: waitUntil pumps real
 * events, and stepUntil moves virtual time only when those events have not met its condition.
 */
#pragma once

// The set-up, core and common actions end to end: the stand-in core over the real bridge
// library, a temporary home, a real SQLite file, the real container with the recording interface
// services, a scripted privileged copy, a loopback HTTP server, and virtual time.

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "../core/core_fixture.h"
#include "actions/common_action.h"
#include "actions/core_action.h"
#include "actions/setup_action.h"
#include "actions_test_support.h"
#include "common/debouncer.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "loopback_http_server.h"
#include "net/network_http_client.h"
#include "net/request.h"
#include "platform/system.h"
#include "providers/active_lane_routes.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "scripted_system_platform.h"

namespace ostrune::test {

using namespace std::chrono_literals;

// A task started now whose outcome a test collects later.
template <class T>
struct Started {
    std::optional<ValueOf<T>> out;
    std::exception_ptr error;
    bool done = false;
    // Optional because it is created last: the running task writes through references to the three
    // fields above, which must exist first.
    std::optional<QCoro::Task<>> runner;
};

class SetupFixture : public CoreFixture {
protected:
    LoopbackHttpServer server;
    NetworkHttpClient client;
    // Built from client, so it has to stay declared after it.
    Request http{client, [] { return QStringLiteral("Ostrune/v1.2.3"); }};
    std::unique_ptr<Database> db;
    // Not owned: system holds the object, and the pointer is good only until TearDown resets
    // system.
    ScriptedSystemPlatform* platform = nullptr;
    std::unique_ptr<System> system;
    std::unique_ptr<ActionsHarness> harness;
    rx::Subscription<QList<Profile>> profilesWatch;

    void SetUp() override {
        CoreFixture::SetUp();
        db = Database::atPath(home.file(QStringLiteral("database.sqlite")));
        auto scripted = std::make_unique<ScriptedSystemPlatform>(
            ScriptedSystemPlatform::forOutcome(AuthorizeCode::error));
        // Taken before the move, which leaves scripted empty.
        platform = scripted.get();
        system = std::make_unique<System>(std::move(scripted), System::Hooks{});
        // The overrides are raw pointers to objects this fixture keeps, so those must outlive the
        // harness; TearDown follows that order.
        harness = std::make_unique<ActionsHarness>(
            std::vector<rx::Override>{coreControllerProvider.overrideWithValue(controller.get()),
                                      databaseProvider.overrideWithValue(db.get()),
                                      systemProvider.overrideWithValue(system.get()),
                                      requestProvider.overrideWithValue(&http)});
        // This state is process-wide: a hash left by an earlier test could make this test's apply
        // look unchanged, and a start-up path that ran earlier leaves startOnLaunch false.
        globalState().lastAppliedConfigHash.reset();
        globalState().startOnLaunch = true;
        // Keeps the list alive and loaded, as the screens do.
        profilesWatch = container().listen(profilesProvider, [](const QList<Profile>&) {});
    }

    void TearDown() override {
        debouncer().cancel(FunctionTag::updateGroups);
        // The subscription goes before the container it listens to, and the container before the
        // database and system it points at.
        profilesWatch.close();
        harness.reset();
        globalState().lastAppliedConfigHash.reset();
        globalState().startOnLaunch = true;
        runTask(db->close());
        CoreFixture::TearDown();
        system.reset();
    }

    rx::Container& container() { return *harness->container; }
    std::shared_ptr<SetupAction> setup() {
        return container().read(setupActionProvider.notifier());
    }
    std::shared_ptr<CoreAction> coreAction() {
        return container().read(coreActionProvider.notifier());
    }
    std::shared_ptr<CommonAction> common() {
        return container().read(commonActionProvider.notifier());
    }

    // Changes the platform that system already owns, copying just these two fields, so a test can
    // switch the outcome after SetUp.
    void useAuthorization(AuthorizeCode code) {
        const ScriptedSystemPlatform scripted = ScriptedSystemPlatform::forOutcome(code);
        platform->ready = scripted.ready;
        platform->installMakesReady = scripted.installMakesReady;
    }

    // A stored profile with its file (none: no file) made the current one.
    Profile addProfile(qint64 id, const std::optional<QByteArray>& yaml = kCoreConfig,
                       const QString& url = {}) {
        Profile profile;
        profile.id = id;
        profile.label = QStringLiteral("profile %1").arg(id);
        profile.url = url;
        return addProfile(profile, yaml);
    }
    Profile addProfile(const Profile& profile, const std::optional<QByteArray>& yaml) {
        // The file is written before the row is stored, so code that reacts to the new row finds
        // it in place. With nullopt the profile is stored without a file.
        if (yaml)
            writeFile(QStringLiteral("profiles/%1.yaml").arg(profile.id), *yaml);
        runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
        // The list follows the database through its own watch, so the row may show up later than
        // put returns. The profile is made current only after this wait.
        EXPECT_TRUE(waitUntil([&] {
            return ProfilesExt::getProfile(container().read(profilesProvider), profile.id)
                .has_value();
        }));
        container().read(currentProfileIdProvider.notifier())->set(profile.id);
        return profile;
    }
    std::optional<Profile> storedProfile(qint64 id) {
        return ProfilesExt::getProfile(container().read(profilesProvider), id);
    }

    // The core started, initialised on the home directory, and start-up marked done.
    void readyCore(const nlohmann::ordered_json& script = nlohmann::ordered_json::object()) {
        startCore(script);
        ASSERT_TRUE(runTask(controller->init(14)));
        // startCore and init go to the controller directly, past the core action, so both
        // providers are set by hand. Without the second, updateStatus(true) would count as coming
        // before the end of start-up.
        container().read(coreStatusProvider.notifier())->set(CoreStatus::connected);
        container().read(initProvider.notifier())->set(true);
    }

    void updatePatch(const std::function<void(PatchClashConfig&)>& change) {
        container().read(patchClashConfigProvider.notifier())->update([&](PatchClashConfig p) {
            change(p);
            return p;
        });
    }
    void updateAppSetting(const std::function<void(AppSettingProps&)>& change) {
        container().read(appSettingProvider.notifier())->update([&](AppSettingProps p) {
            change(p);
            return p;
        });
    }

    // Counts over the whole log, readyCore's requests included; a test that wants only later ones
    // takes a baseline first and subtracts it.
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& request : requests())
            n += request.value("method", "") == method ? 1 : 0;
        return n;
    }
    // The bodies of the requests of method, in order.
    std::vector<nlohmann::ordered_json> bodies(const std::string& method) const {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& request : requests()) {
            if (request.value("method", "") != method)
                continue;
            // A request without data gives a null entry, so the list keeps one entry for each
            // request of method.
            const auto& data =
                request.contains("data") ? request["data"] : nlohmann::ordered_json();
            // Data sent as a JSON string is parsed; with exceptions off, bad text gives a
            // discarded value instead of a throw.
            out.push_back(data.is_string() ? nlohmann::ordered_json::parse(data.get<std::string>(),
                                                                           nullptr, false)
                                           : data);
        }
        return out;
    }
    QStringList toasts() const {
        QStringList out;
        for (const auto& toast : harness->ui.toasts)
            out << toast.text;
        return out;
    }
    QByteArray configYaml() const {
        QFile file(home.file(QStringLiteral("config.yaml")));
        // Lets a test tell a file that cannot be opened from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Moves virtual time on by step, pumping real events (the core's replies) before each step,
    // until done holds; the virtual time that took, or -1 when it never did.
    qint64 stepUntil(const std::function<bool()>& done, std::chrono::milliseconds step = 10ms,
                     int steps = 600) {
        // The defaults allow 600 x 10 ms = 6000 ms of virtual time. A condition met before the
        // first step gives 0, so callers compare with 0 or -1 and do not use the result as a truth
        // value.
        const qint64 start = clock.elapsedMs();
        for (int i = 0; i < steps; ++i) {
            if (waitUntil(done, 20ms))
                return clock.elapsedMs() - start;
            clock.advance(step);
        }
        return -1;
    }

    template <class T>
    std::unique_ptr<Started<T>> start(QCoro::Task<T> task) {
        // On the heap, because the task keeps references to out, error and done while the pointer
        // is handed to the test.
        auto started = std::make_unique<Started<T>>();
        started->runner.emplace(
            detail::capture(std::move(task), started->out, started->error, started->done));
        return started;
    }
    template <class T>
    ValueOf<T> finish(Started<T>& started) {
        EXPECT_GE(stepUntil([&] { return started.done; }), 0) << "the task did not finish";
        if (!started.done)
            throw std::runtime_error("the task did not finish");
        // Checked before out is read, as a task that threw has no result to give; the test sees
        // the task's own exception.
        if (started.error)
            std::rethrow_exception(started.error);
        // Moves the result out, so finish is meant to be called once for each Started.
        return std::move(*started.out);
    }
    // Runs task against the core: virtual time moves only while no reply is due.
    template <class T>
    ValueOf<T> drive(QCoro::Task<T> task) {
        auto started = start(std::move(task));
        return finish(*started);
    }
    // The core has received method n times by now.
    void awaitRequest(const std::string& method, int n = 1) {
        // Moves no virtual time. The count covers the whole log, so an earlier request of the same
        // method satisfies n = 1 at once; a higher n waits for the next one.
        ASSERT_TRUE(waitUntil([&] { return count(method) >= n; }, 5000ms)) << method;
    }
};

}  // namespace ostrune::test
