/*
 * Builds and takes down the objects a core test needs, around a temporary home directory with a
 * ready configuration. The bridge library is initialised first if it is not yet; SetUp then
 * creates paths, service and controller in that order, and TearDown stops the core before it
 * releases them in reverse. A test calls startCore() with a script, drives the service or
 * controller, and checks requests() for what reached the core, recorder for events, and console
 * for log lines.
 */
#pragma once

// A core service and controller on the real bridge library, talking to the stand-in core, in
// virtual time: timers fire only when a test advances the clock, while the core's replies
// arrive in real time.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <iostream>
#include <memory>

#include "common/app_path.h"
#include "common/common_print.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_process.h"
#include "core/core_service.h"
#include "fakes/core/fake_core.h"
#include "models/record_json.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_paths.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

// GoogleTest finds PrintTo through the namespace of its argument, so it has to sit where QString
// does; the macros open that namespace if Qt was built with one.
QT_BEGIN_NAMESPACE
// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace ostrune::test {

inline const char* kCoreConfig = R"(mixed-port: 7890
proxies:
  - {name: node-a, type: ss, server: a.example, port: 1}
  - {name: node-b, type: vmess, server: b.example, port: 2}
proxy-groups:
  - {name: Proxy, type: select, proxies: [node-b, node-a, Auto]}
  - {name: Auto, type: url-test, proxies: [node-a, node-b]}
proxy-providers:
  sub: {type: http, url: "https://sub.example/list", path: ./providers/sub.yaml}
rules:
  - MATCH,Proxy
)";

// Runs task and keeps its outcome in out, so a test can watch it finish.
template <class T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>& out) {
    // out is written after the wait, so it must outlive the returned task. If task throws, out
    // stays empty and the exception reaches whoever awaits the returned task.
    out = co_await std::move(task);
}

inline QCoro::Task<QString> readyText(QString text) {
    co_return text;
}

// Records every event as "<type> <payload>".
class EventRecorder : public CoreEventListener {
public:
    QStringList seen;
    void onLog(const Log& log) override { seen << "log " + log.payload; }
    void onDelay(const Delay& delay) override { seen << "delay " + delay.name; }
    void onRequest(const TrackerInfo& info) override { seen << "request " + info.id; }
    void onLoaded(const QString& name) override { seen << "loaded " + name; }
    void onCrash(const QString& message) override { seen << "crash " + message; }
};

// files takes its path from home, so home comes first. events and recorder precede service, which
// is given a pointer to events, and are thus destroyed after it.
class CoreFixture : public ::testing::Test {
protected:
    VirtualScheduler clock;
    TempHome home;
    FakeCoreFiles files{home.path()};
    CoreEventManager events;
    EventRecorder recorder;
    std::unique_ptr<AppPath> paths;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> controller;
    QStringList console;
    // What the service starts as the core.
    QString coreProgram = FakeCoreFiles::program();

    // Each suite on this fixture runs this, but the library is one object per process, hence the
    // check.
    static void SetUpTestSuite() {
        if (!VessixLib::instance().isInitialised())
            runTask(VessixLib::instance().init(ostrune::test::vessixLibrary()));
    }

    void SetUp() override {
        commonPrint().setConsole([this](const QString& line) { console << line; });
        paths = std::make_unique<AppPath>(AppDirs{home.path(), home.file(QStringLiteral("tmp")),
                                                  home.path(), home.path(), home.path()});
        setAppPath(paths.get());
        writeFile(QStringLiteral("config.yaml"), kCoreConfig);
        CoreService::Hooks hooks;
        // Reads coreProgram on each call, so a test can change it after SetUp and before it starts
        // the core.
        hooks.coreExecutablePath = [this] { return readyText(coreProgram); };
        hooks.events = &events;
        service =
            std::make_unique<CoreService>(home.file(QStringLiteral("QuellixSocket_7.sock")), hooks);
        runTask(service->serverStarted());
        controller =
            std::make_unique<CoreController>(*service, home.file(QStringLiteral("assets")));
        events.addListener(&recorder);
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const QString& line : console)
                std::cerr << "  log: " << line.toStdString() << "\n";
        }
        // A core that ignores SIGTERM gets its SIGKILL 3 s later, in virtual time.
        std::optional<bool> stopped;
        // Not awaited at once: with a core that ignores SIGTERM, shutdown() can only finish once
        // the clock moves. waitUntil gives an obedient core up to 2 s, and only after that are the
        // 3 s advanced; then runTask sees the shutdown to its end.
        auto stop = keep(service->shutdown(), stopped);
        if (!waitUntil([&] { return stopped.has_value(); }, std::chrono::seconds(2)))
            clock.advance(std::chrono::seconds(3));
        runTask(std::move(stop));
        runTask(service->destroy());
        controller.reset();
        service.reset();
        // Frees objects handed to deleteLater() while the paths and console are still set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        events.removeListener(&recorder);
        setAppPath(nullptr);
        commonPrint().setConsole({});
    }

    void writeFile(const QString& relative, const QByteArray& content) {
        const QString path = home.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    void setScript(const nlohmann::ordered_json& script) {
        files.setScript(script);
        files.exportToEnvironment();
    }

    // Starts the stand-in core with script and waits for its connection.
    void startCore(const nlohmann::ordered_json& script = nlohmann::ordered_json::object()) {
        setScript(script);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(runTask(service->preload()), std::nullopt);
        ASSERT_TRUE(controller->isCompleted());
    }

    // The requests the core received, each without its id.
    std::vector<nlohmann::ordered_json> requests() const {
        std::vector<nlohmann::ordered_json> out;
        // A copy, since the id is erased from it. Entries without a method, such as a noted
        // signal, are passed over.
        for (auto entry : files.journal()) {
            if (entry.is_object() && entry.contains("method")) {
                entry.erase("id");
                out.push_back(entry);
            }
        }
        return out;
    }

    // Counts journal entries whose signal is TERM. is_object() comes first because value() throws
    // on other kinds.
    int sigterms() const {
        int n = 0;
        for (const auto& entry : files.journal())
            n += entry.is_object() && entry.value("signal", "") == "TERM" ? 1 : 0;
        return n;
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
