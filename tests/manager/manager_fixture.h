#pragma once

// The desktop managers mounted as the root stacks them, over the application's first phase on a
// temporary home: the real state container, preferences and process services, the stand-in
// core, the macOS system proxy and DNS override over the recording runner, and recording fakes
// for the Wi-Fi name, connectivity, quit requests, login item and hotkeys, in virtual time.

#include <QVBoxLayout>
#include <QWidget>
#include <deque>
#include <memory>

#include "common/debouncer.h"
#include "fake_hot_key_service.h"
#include "manager/app_env_manager.h"
#include "manager/app_state_manager.h"
#include "manager/connectivity_manager.h"
#include "manager/hot_key_manager.h"
#include "manager/permissions.h"
#include "manager/proxy_manager.h"
#include "manager/tray_manager.h"
#include "manager/window_manager.h"
#include "platform/connectivity_source.h"
#include "platform/macos/macos_system_proxy.h"
#include "platform/quit_request_source.h"
#include "platform/wifi_ssid_manager.h"
#include "platform/window_ext_manager.h"
#include "providers/settings.h"
#include "start_up_fixture.h"

namespace ostrune::test {

// Answers at once from its fields, or, while held, when the test releases the call.
class HeldWifiChannel final : public WifiSsidChannel {
public:
    QStringList calls;
    std::optional<QString> ssid;
    // 0 granted, 1 denied, 2 permanently denied.
    std::optional<qint64> checkAnswer = 1;
    std::optional<qint64> requestAnswer = 1;
    bool holdSsid = false;
    bool holdRequest = false;
    std::deque<Completer<std::optional<QString>>> heldSsids;
    std::deque<Completer<std::optional<qint64>>> heldRequests;

    QCoro::Task<std::optional<QString>> getSsid() override {
        calls << QStringLiteral("getSsid");
        if (!holdSsid)
            co_return ssid;
        const Completer<std::optional<QString>> answer;
        heldSsids.push_back(answer);
        auto waiting = answer.future();
        co_return co_await std::move(waiting);
    }
    QCoro::Task<std::optional<qint64>> checkPermission() override {
        calls << QStringLiteral("checkPermission");
        co_return checkAnswer;
    }
    QCoro::Task<std::optional<qint64>> requestPermission() override {
        calls << QStringLiteral("requestPermission");
        if (!holdRequest)
            co_return requestAnswer;
        const Completer<std::optional<qint64>> answer;
        heldRequests.push_back(answer);
        auto waiting = answer.future();
        co_return co_await std::move(waiting);
    }

    qsizetype count(const QString& call) const { return calls.count(call); }
    // Answers every call still held, with none.
    void releaseAll() {
        while (!heldSsids.empty()) {
            Completer<std::optional<QString>> answer = heldSsids.front();
            heldSsids.pop_front();
            if (!answer.isCompleted())
                answer.complete(std::nullopt);
        }
        while (!heldRequests.empty()) {
            Completer<std::optional<qint64>> answer = heldRequests.front();
            heldRequests.pop_front();
            if (!answer.isCompleted())
                answer.complete(std::nullopt);
        }
    }
};

class ScriptedConnectivity final : public ConnectivitySource {
public:
    rx::StreamController<Kinds> reports;
    rx::Stream<Kinds> changes() override { return reports.stream(); }
};

class RecordingQuitSource final : public QuitRequestSource {
public:
    Handler handler;
    void setHandler(Handler h) override { handler = std::move(h); }
};

// Counts the reads, as each update of the login item starts with one.
class CountingLaunchChannel final : public LaunchAtStartupChannel {
public:
    bool enabled = false;
    int reads = 0;
    QList<bool> writes;
    QCoro::Task<std::optional<bool>> isEnabled() override {
        ++reads;
        co_return enabled;
    }
    QCoro::Task<> setEnabled(bool on) override {
        writes << on;
        enabled = on;
        co_return;
    }
};

// The managers of this library in the root's order, outermost first, around a page.
struct ManagerStack {
    QWidget* page = nullptr;
    AppEnvManager* env = nullptr;
    WindowManager* window = nullptr;
    TrayManager* tray = nullptr;
    HotKeyManager* hotKeys = nullptr;
    ProxyManager* proxy = nullptr;
    AppStateManager* appState = nullptr;
    ConnectivityManager* connectivity = nullptr;
};

class ManagerFixture : public StartUpFixture {
public:
    std::shared_ptr<HeldWifiChannel> wifi = std::make_shared<HeldWifiChannel>();
    std::unique_ptr<WifiSsidManager> wifiManager;
    RecordingQuitSource quitSource;
    std::unique_ptr<WindowExtManager> windowExt;
    std::shared_ptr<CountingLaunchChannel> login = std::make_shared<CountingLaunchChannel>();
    FakeHotKeyService hotKeys;
    ScriptedConnectivity connectivity;
    QList<ConnectivitySource::Kinds> handedOn;
    // The tools fail to start while set.
    bool toolsFail = false;
    std::unique_ptr<QWidget> root;
    ManagerStack stack;

    void SetUp() override {
        StartUpFixture::SetUp();
        wifiManager = std::make_unique<WifiSsidManager>(wifi);
        setWifiSsidManager(wifiManager.get());
        windowExt = std::make_unique<WindowExtManager>(quitSource);
        setWindowExtManager(windowExt.get());
        runner->setHandler([this](const FakeProcessRunner::Call& call) { return answer(call); });
    }

    void TearDown() override {
        wifi->releaseAll();
        if (stack.proxy)
            (void)waitUntil([&] { return stack.proxy->isIdle(); });
        root.reset();
        stack = {};
        for (FunctionTag tag : {FunctionTag::autoLaunch, FunctionTag::suspend, FunctionTag::checkIp,
                                FunctionTag::updateGroups})
            debouncer().cancel(tag);
        StartUpFixture::TearDown();
        setWindowExtManager(nullptr);
        setWifiSsidManager(nullptr);
    }

    // The first phase with these settings (the user agreement accepted), the system proxy of
    // macOS over the recording runner and the counting login item.
    void startApp(Config config = {}) {
        config.appSettingProps.disclaimerAccepted = true;
        storeConfig(config.toJson());
        HostContext c = context();
        c.systemProxy = std::make_unique<MacosSystemProxy>(runner);
        proxy = nullptr;
        c.launchAtStartup = login;
        StartUpResult result = runTask(startUp(std::move(c)));
        ASSERT_TRUE(result.app) << (result.failure ? result.failure->text.toStdString() : "");
        app = std::move(result.app);
    }

    // Mounts the managers as the root does, around a fresh page.
    void mount() {
        root = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        rx::Container& c = container();
        stack.page = new QWidget;
        stack.connectivity = new ConnectivityManager(
            c, connectivity, [this](const ConnectivitySource::Kinds& kinds) { handedOn << kinds; },
            stack.page);
        stack.appState = new AppStateManager(c, &colours, stack.connectivity);
        stack.proxy = new ProxyManager(c, stack.appState);
        stack.hotKeys = new HotKeyManager(c, hotKeys, stack.proxy);
        stack.tray = new TrayManager(c, stack.hotKeys);
        stack.window = new WindowManager(c, stack.tray);
        stack.env = new AppEnvManager(stack.window);
        layout->addWidget(stack.env);
    }

    void report(ConnectivitySource::Kinds kinds) { connectivity.reports.add(kinds); }

    // The runner's calls of networksetup, arguments joined by spaces.
    QStringList networksetupCalls() const {
        QStringList out;
        for (const FakeProcessRunner::Call& call : runner->calls()) {
            if (call.program == QLatin1String(kNetworksetupPath))
                out << call.arguments.join(u' ');
        }
        return out;
    }

    template <typename F>
    void updateSettings(F change) {
        container().read(appSettingProvider.notifier())->update([&](AppSettingProps props) {
            change(props);
            return props;
        });
    }

private:
    ProcessResult answer(const FakeProcessRunner::Call& call) const {
        if (toolsFail)
            throw ProcessStartError(call.program, QStringLiteral("refused by the test"));
        ProcessResult result;
        const QString first = call.arguments.value(0);
        if (call.program == QLatin1String(kRoutePath)) {
            result.standardOutput = QStringLiteral("   route to: default\n  interface: en0\n");
        } else if (first == QLatin1String("-listallnetworkservices")) {
            result.standardOutput = QStringLiteral(
                "An asterisk (*) denotes that a network service is disabled.\nWi-Fi\n"
                "*Bluetooth PAN\n");
        } else if (first == QLatin1String("-listnetworkserviceorder")) {
            result.standardOutput =
                QStringLiteral("(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n");
        } else if (first == QLatin1String("-getdnsservers")) {
            result.standardOutput = QStringLiteral("192.168.1.1\n");
        }
        return result;
    }
};

}  // namespace ostrune::test
