#pragma once

// The application's first phase made for real on a temporary home: the real preferences file,
// database, socket server and stand-in core, with recording fakes for the desktop, in virtual
// time. Effects of the exit land in one ordered list.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "actions/global_state.h"
#include "actions/process_services.h"
#include "actions/start_up.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "core/core_controller.h"
#include "database/database.h"
#include "fake_file_dialogs.h"
#include "fake_platform_colours.h"
#include "fake_process_runner.h"
#include "fake_stores.h"
#include "fake_tray_service.h"
#include "fake_ui_services.h"
#include "fake_url_opener.h"
#include "fake_window_control.h"
#include "fakes/core/fake_core.h"
#include "platform/launch_at_startup_channel.h"
#include "platform/macos/macos_dns.h"
#include "platform/system_proxy.h"
#include "run_task.h"
#include "rx/container.h"
#include "temp_home.h"
#include "test_paths.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

namespace ostrune::test {

using Effects = QStringList;

class EffectWindowControl final : public FakeWindowControl {
public:
    explicit EffectWindowControl(Effects& effects) : _effects(effects) {}
    void close() override {
        _effects << QStringLiteral("window close");
        FakeWindowControl::close();
    }

private:
    Effects& _effects;
};

class EffectTrayService final : public FakeTrayService {
public:
    explicit EffectTrayService(Effects& effects) : _effects(effects) {}
    void destroy() override {
        _effects << QStringLiteral("tray");
        FakeTrayService::destroy();
    }

private:
    Effects& _effects;
};

// Records its stop; a test can make the stop hang.
class EffectSystemProxy final : public SystemProxy {
public:
    EffectSystemProxy(Effects& effects, bool hang) : _effects(effects), _hang(hang) {}
    QCoro::Task<bool> startProxy(int, QStringList) override { co_return true; }
    QCoro::Task<bool> stopProxy() override {
        _effects << QStringLiteral("proxy");
        if (_hang) {
            const Completer<Unit> never = _never;
            co_await never.future();
        }
        co_return true;
    }
    // Lets a hanging stop end.
    void release() {
        if (!_never.isCompleted())
            _never.complete(Unit{});
    }

private:
    Effects& _effects;
    bool _hang;
    Completer<Unit> _never;
};

class FakeLaunchChannel final : public LaunchAtStartupChannel {
public:
    bool enabled = false;
    QCoro::Task<std::optional<bool>> isEnabled() override { co_return enabled; }
    QCoro::Task<> setEnabled(bool on) override {
        enabled = on;
        co_return;
    }
};

inline QCoro::Task<QString> givenText(QString text) {
    co_return text;
}

// Public: the case tables of the tests reach into it.
class StartUpFixture : public ::testing::Test {
public:
    VirtualScheduler clock;
    TempHome home;
    FakeCoreFiles coreFiles{home.path()};
    Effects effects;
    QStringList console;
    FakeUiServices ui;
    EffectWindowControl windowControl{effects};
    EffectTrayService trayService{effects};
    FakeUrlOpener opener;
    FakePlatformColours colours;
    std::shared_ptr<FakeFileDialogs> fileDialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakeLaunchChannel> launch = std::make_shared<FakeLaunchChannel>();
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<FakeProcessRunner> runner = std::make_shared<FakeProcessRunner>();
    QList<int> endCodes;
    QString coreProgram = FakeCoreFiles::program();
    bool hangProxyStop = false;
    // The system proxy of this machine instead of the recording one.
    bool machineSystemProxy = false;
    // The system proxy of the last context made.
    EffectSystemProxy* proxy = nullptr;
    RequestSettings requestSettings;
    // The application's own memory as start-up reads it; none: this machine's reader.
    std::shared_ptr<ProcessMemory> processMemory;
    Locale systemLocale{QStringLiteral("en"), QStringLiteral("US")};
    std::unique_ptr<RunningApp> app;

    static void SetUpTestSuite() {
        if (!VessixLib::instance().isInitialised())
            runTask(VessixLib::instance().init(ostrune::test::vessixLibrary()));
    }

    void SetUp() override {
        commonPrint().setConsole([this](const QString& line) {
            console << line;
            if (line.endsWith(QStringLiteral("] exit")))
                effects << QStringLiteral("log exit");
        });
        // The DNS restore asks for the default route first; this machine has none.
        runner->setHandler([this](const FakeProcessRunner::Call& call) {
            effects << QStringLiteral("dns");
            (void)call;
            return ProcessResult{};
        });
        coreFiles.setScript(nlohmann::ordered_json::object());
        coreFiles.exportToEnvironment();
        QDir().mkpath(home.file(QStringLiteral("tmp")));
        writeFile(QStringLiteral("assets/tray.png"), "not really an image");
        // The update check of the deferred start-up stays on this machine.
        requestSettings.manifest = QUrl(QStringLiteral("http://127.0.0.1:9/latest.json"));
        // So does the exit-IP check: no name lookups, no outside hosts.
        for (IpInfoService& service : requestSettings.ipInfoServices)
            service.url = QUrl(QStringLiteral("http://127.0.0.1:9/ip"));
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const QString& line : console)
                std::cerr << "  log: " << line.toStdString() << "\n";
        }
        stop();
        debouncer().cancel(FunctionTag::savePreferences);
        commonPrint().setConsole({});
    }

    HostContext context() {
        HostContext c;
        c.dirs = AppDirs{home.path(), home.file(QStringLiteral("tmp")),
                         home.file(QStringLiteral("downloads")), home.path(), home.path()};
        c.scheduler = &clock;
        c.vessixLibrary = ostrune::test::vessixLibrary();
        c.runner = runner;
        if (machineSystemProxy) {
            proxy = nullptr;
            c.systemProxy = makeSystemProxy(runner);
        } else {
            auto systemProxy = std::make_unique<EffectSystemProxy>(effects, hangProxyStop);
            proxy = systemProxy.get();
            c.systemProxy = std::move(systemProxy);
        }
        c.dns = std::make_unique<MacOS>(runner, MacOS::Mode::tools);
        c.credentials = credentials;
        c.coreHooks.coreExecutablePath = [this] { return givenText(coreProgram); };
        c.geoAssetsDir = home.file(QStringLiteral("assets"));
        c.windowControl = &windowControl;
        c.trayService = &trayService;
        c.trayIconPath = home.file(QStringLiteral("assets/tray.png"));
        c.launchAtStartup = launch;
        c.fileDialogs = fileDialogs;
        c.urlOpener = &opener;
        c.platformColours = &colours;
        c.uiServices = &ui;
        c.requestSettings = requestSettings;
        c.processMemory = processMemory;
        c.systemLocale = systemLocale;
        c.endProcess = [this](int code) {
            endCodes << code;
            effects << QStringLiteral("end %1").arg(code);
        };
        return c;
    }

    // Runs the first phase; keeps the application when it succeeded.
    StartUpResult start() {
        StartUpResult result = runTask(startUp(context()));
        if (result.app)
            app = std::move(result.app);
        return result;
    }

    rx::Container& container() { return app->container(); }

    // The deferred start-up, which the interface root runs after the first frame.
    void attach() {
        runTaskPaced(globalState().attach(), clock, [this] { ui.drawFrame(); });
    }

    // Ends the application as a test would leave it: the core stopped (a core that ignores
    // SIGTERM gets its SIGKILL 3 s later, in virtual time), everything uninstalled.
    void stop() {
        if (!app)
            return;
        std::optional<bool> stopped;
        runTask(coreService().serverStarted());
        auto stopping = [](std::optional<bool>& out) -> QCoro::Task<> {
            out = co_await coreService().destroy();
        }(stopped);
        if (!waitUntil([&] { return stopped.has_value(); }, std::chrono::seconds(2)))
            clock.advance(std::chrono::seconds(5));
        runTask(std::move(stopping));
        // Queries the lists started are answered before the database goes; an answered write
        // may start another watched query, hence a few rounds.
        for (int round = 0; round < 3; ++round) {
            try {
                runTask(database().customStatement("SELECT 1"));
            } catch (...) {
                break;  // closed by the test
            }
            QCoreApplication::processEvents();
        }
        app.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void writeFile(const QString& relative, const QByteArray& content) {
        const QString path = home.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QByteArray readFile(const QString& relative) const {
        QFile file(home.file(relative));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    bool exists(const QString& relative) const {
        const QFileInfo info(home.file(relative));
        return info.exists() || info.isSymLink();
    }

    // The stored preferences document; null when there is none.
    nlohmann::json storedPreferences() const {
        const QByteArray bytes = readFile(QStringLiteral("shared_preferences.json"));
        if (bytes.isEmpty())
            return nullptr;
        return nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    }

    // The stored settings; null when none are stored.
    nlohmann::json storedConfig() const {
        const nlohmann::json document = storedPreferences();
        if (!document.is_object() || !document.contains("config"))
            return nullptr;
        return nlohmann::json::parse(document["config"].get<std::string>(), nullptr, false);
    }

    void storeConfig(const nlohmann::json& config, int version = 1) {
        nlohmann::json document = {{"config", config.dump()}};
        if (version > 0)
            document["version"] = version;
        writeFile(QStringLiteral("shared_preferences.json"),
                  QByteArray::fromStdString(document.dump()));
    }

    bool consoleHas(const QString& part) const {
        for (const QString& line : console) {
            if (line.contains(part))
                return true;
        }
        return false;
    }
};

}  // namespace ostrune::test
