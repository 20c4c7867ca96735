#pragma once

// The beginner home controller in the real container against the stand-in core, on a real
// database file: the probe fixture's three profiles, a machine whose administrator answer the
// test sets, and a target picker the test scripts or holds open.

#include "actions/proxies_action.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_probe_controller.h"
#include "smart_proxy_probe_fixture.h"

namespace ostrune::test {

// The privileged core copy is in place exactly while ready is set; installing it fails.
class SwitchableAdminPlatform final : public SystemPlatform {
public:
    explicit SwitchableAdminPlatform(QString corePath) : _corePath(std::move(corePath)) {}
    bool ready = true;
    int version() const override { return 14; }
    QString corePath() const override { return _corePath; }
    QString privilegedPath() const override { return _corePath; }
    QCoro::Task<bool> isReady() override { co_return ready; }
    QCoro::Task<bool> regularCoreIsPrivileged() override { co_return false; }
    InstallRefusal installRefusal() const override { return {}; }
    QCoro::Task<ProcessResult> install() override { co_return ProcessResult{1, {}, {}}; }

private:
    QString _corePath;
};

// Answers at once with answer, or, while held, once the test releases it.
struct ScriptedPicker {
    std::optional<BeginnerProxyTarget> answer;
    std::optional<Completer<Unit>> gate;
    int calls = 0;

    BeginnerHomeController::TargetPicker callback() {
        return [this](BeginnerHomeMode) -> QCoro::Task<std::optional<BeginnerProxyTarget>> {
            ++calls;
            if (gate) {
                QCoro::Task<Unit> held = gate->future();
                co_await std::move(held);
            }
            co_return answer;
        };
    }
};

class BeginnerControllerFixture : public SmartProxyProbeFixture {
protected:
    SwitchableAdminPlatform* admin = nullptr;
    std::unique_ptr<System> adminSystem;

    void SetUp() override {
        SmartProxyProbeFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto platform = std::make_unique<SwitchableAdminPlatform>(coreProgram);
        admin = platform.get();
        adminSystem = std::make_unique<System>(std::move(platform), System::Hooks{});
        SetupCoreFixture::watch.close();
        harness->remake({coreControllerProvider.overrideWithValue(controller.get()),
                         databaseProvider.overrideWithValue(db.get()),
                         requestProvider.overrideWithValue(downloads.get()),
                         systemProvider.overrideWithValue(adminSystem.get())});
        SetupCoreFixture::watch =
            container().listen(profilesProvider, [](const QList<Profile>&) {});
        ASSERT_TRUE(waitUntil([&] { return container().read(profilesProvider).size() == 1; }));
        container().read(currentProfileIdProvider.notifier())->set(1);
        container().read(initProvider.notifier())->set(true);
        container().read(coreStatusProvider.notifier())->set(CoreStatus::connected);
    }

    // ready(), with the controller built before any change, as the root builds it.
    void readyHome(const Json& script = Json::object()) {
        ready(script);
        if (HasFatalFailure())
            return;
        (void)home();
    }

    std::shared_ptr<BeginnerHomeController> home() {
        return container().read(beginnerHomeControllerProvider);
    }
    std::optional<BeginnerHomeOperation> operation() {
        return container().read(beginnerHomeOperationNotifier);
    }
    void storeTarget(BeginnerHomeMode mode, const BeginnerProxyTarget& t) {
        container().read(beginnerHomeProvider.notifier())->update([&](BeginnerHomeProps p) {
            BeginnerProfilePreset preset = p.profiles.value(QStringLiteral("1"));
            (mode == BeginnerHomeMode::deep ? preset.deep : preset.daily) = t;
            p.profiles.insert(QStringLiteral("1"), preset);
            return p;
        });
    }
    void setSystemProxy(bool on) {
        container().read(networkSettingProvider.notifier())->update([on](NetworkProps p) {
            p.systemProxy = on;
            return p;
        });
    }
    qint64 checkIps() { return container().read(checkIpNumProvider); }
    std::optional<qint64> delayOf(const QString& node, const QString& url) {
        return container().read(delayDataSourceProvider).value(url).value(node);
    }
    QString testUrl() { return container().read(appSettingProvider).testUrl; }
    // The largest number of latency tests the core had in flight at once since the set-up.
    int maxInFlight() const {
        int most = 0;
        const auto all = requests();
        for (std::size_t i = mark; i < all.size(); ++i) {
            if (all[i].value("method", "") == "asyncTestDelay")
                most = std::max(most, all[i].value("inFlight", 0));
        }
        return most;
    }
};

}  // namespace ostrune::test
