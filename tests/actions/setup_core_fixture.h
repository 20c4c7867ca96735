#pragma once

// The set-up action against the stand-in core on a real database file: profile 1 ("one", its
// current group "Proxy") is stored with config.yaml's text as its file, the core is connected
// and initialised and has taken that configuration. Core replies come in real time; virtual time
// moves only when a test moves it.

#include <QCoreApplication>
#include <memory>

#include "../core/core_fixture.h"
#include "actions/setup_action.h"
#include "actions_test_support.h"
#include "common/debouncer.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "net/http_client.h"
#include "net/request.h"
#include "platform/system.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune::test {

// Profiles in these tests have their files; nothing is downloaded.
class NoDownloads final : public HttpClient {
public:
    QCoro::Task<HttpResponse> get(QUrl url, HttpRequestOptions) override {
        throw std::runtime_error("unexpected download of " + url.toString().toStdString());
        co_return HttpResponse{};
    }
};

// A machine whose privileged core copy is installed and passes its checks, so switching TUN on
// asks nothing.
class PrivilegedCoreReady final : public SystemPlatform {
public:
    explicit PrivilegedCoreReady(QString corePath) : _corePath(std::move(corePath)) {}
    int version() const override { return 14; }
    QString corePath() const override { return _corePath; }
    QString privilegedPath() const override { return _corePath; }
    QCoro::Task<bool> isReady() override { co_return true; }
    QCoro::Task<bool> regularCoreIsPrivileged() override { co_return false; }
    InstallRefusal installRefusal() const override { return {}; }
    QCoro::Task<ProcessResult> install() override { co_return ProcessResult{}; }

private:
    QString _corePath;
};

class SetupCoreFixture : public CoreFixture {
protected:
    using Json = nlohmann::ordered_json;

    std::unique_ptr<Database> db;
    NoDownloads http;
    std::unique_ptr<Request> downloads;
    std::unique_ptr<System> system;
    std::unique_ptr<ActionsHarness> harness;
    rx::Subscription<QList<Profile>> watch;

    void SetUp() override {
        CoreFixture::SetUp();
        // Process-wide: an earlier test's apply must not make this one's look unchanged.
        globalState().lastAppliedConfigHash.reset();
        db = Database::atPath(home.file(QStringLiteral("database.sqlite")));
        Profile profile;
        profile.id = 1;
        profile.label = QStringLiteral("one");
        profile.currentGroupName = QStringLiteral("Proxy");
        runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
        writeFile(QStringLiteral("profiles/1.yaml"), kCoreConfig);
        downloads = std::make_unique<Request>(http, [] { return QStringLiteral("test"); });
        system = std::make_unique<System>(std::make_unique<PrivilegedCoreReady>(coreProgram),
                                          System::Hooks{});
        harness = std::make_unique<ActionsHarness>(
            std::vector<rx::Override>{coreControllerProvider.overrideWithValue(controller.get()),
                                      databaseProvider.overrideWithValue(db.get()),
                                      requestProvider.overrideWithValue(downloads.get()),
                                      systemProvider.overrideWithValue(system.get())});
        // Keeps the list alive and loaded, as the screens do.
        watch = container().listen(profilesProvider, [](const QList<Profile>&) {});
        ASSERT_TRUE(waitUntil([&] { return container().read(profilesProvider).size() == 1; }));
        container().read(currentProfileIdProvider.notifier())->set(1);
        container().read(initProvider.notifier())->set(true);
        container().read(coreStatusProvider.notifier())->set(CoreStatus::connected);
    }

    void TearDown() override {
        for (FunctionTag tag :
             {FunctionTag::updateConfig, FunctionTag::applyProfile, FunctionTag::updateGroups,
              FunctionTag::updateDelay, FunctionTag::loadedProvider})
            debouncer().cancel(tag);
        // Work still running ends before the state it uses goes.
        (void)waitUntil([&] { return !harness || setup()->isSetupChainIdle(); },
                        std::chrono::seconds(5));
        watch.close();
        harness.reset();
        QCoreApplication::processEvents();
        runTask(db->close());
        CoreFixture::TearDown();
    }

    rx::Container& container() { return *harness->container; }
    std::shared_ptr<SetupAction> setup() {
        return container().read(setupActionProvider.notifier());
    }

    // Connected, initialised and set up from config.yaml.
    void readyCore(const Json& script = Json::object()) {
        startCore(script);
        ASSERT_TRUE(runTask(controller->init(14)));
        ASSERT_EQ(runTask(controller->setupConfig(SetupParams{})), std::nullopt);
    }

    // Awaits task while real events flow; virtual time stands still.
    template <class T>
    ValueOf<T> settle(QCoro::Task<T> task) {
        std::optional<ValueOf<T>> out;
        std::exception_ptr error;
        bool done = false;
        auto runner = detail::capture(std::move(task), out, error, done);
        EXPECT_TRUE(waitUntil([&] { return done; }));
        if (error)
            std::rethrow_exception(error);
        return out.value_or(ValueOf<T>{});
    }

    // The core's requests, by method name, from index from on.
    std::vector<std::string> methodsFrom(std::size_t from = 0) const {
        std::vector<std::string> out;
        const auto all = requests();
        for (std::size_t i = from; i < all.size(); ++i)
            out.push_back(all[i].value("method", ""));
        return out;
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& request : requests())
            n += request.value("method", "") == method ? 1 : 0;
        return n;
    }
    // The parameters of every updateConfig sent, as "<mode>".
    std::vector<std::string> modesSent() const {
        std::vector<std::string> out;
        for (const auto& request : requests()) {
            if (request.value("method", "") == "updateConfig") {
                const auto params = Json::parse(request["data"].get<std::string>());
                out.push_back(params.value("mode", ""));
            }
        }
        return out;
    }
    QStringList toastTexts() const {
        QStringList out;
        for (const auto& toast : harness->ui.toasts)
            out << toast.text;
        return out;
    }
    Mode storedMode() { return container().read(patchClashConfigProvider).mode; }
    Profile storedProfile() { return container().read(profilesProvider).value(0); }
    std::optional<QString> coreGlobalExit() {
        const QList<Group> groups =
            settle(controller->getProxiesGroups({}, {}, {}, ProxiesSortType::none));
        for (const Group& group : groups) {
            if (group.name == "GLOBAL")
                return group.now;
        }
        return std::nullopt;
    }
    void setCloseConnections(bool close) {
        container().read(appSettingProvider.notifier())->update([close](AppSettingProps p) {
            p.closeConnections = close;
            return p;
        });
    }
};

}  // namespace ostrune::test
