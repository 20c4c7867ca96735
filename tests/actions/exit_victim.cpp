// A process that starts the application on a home folder, starts the core, prints the core's
// process id and leaves through the exit, whose DNS restore never ends: what the exit fallback
// does with a real process and a core that ignores SIGTERM.
// Usage: actions_exit_victim <home folder> <core program> <bridge library>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "actions/start_up.h"
#include "actions/system_action.h"
#include "core/core_controller.h"
#include "core/core_process.h"
#include "fake_process_runner.h"
#include "fake_stores.h"
#include "fake_ui_services.h"
#include "fake_window_control.h"
#include "platform/macos/macos_dns.h"
#include "rx/container.h"

using namespace ostrune;

namespace {

QCoro::Task<QString> programOf(QString path) {
    co_return path;
}

QCoro::Task<> run(HostContext context, std::unique_ptr<RunningApp>& keep) {
    StartUpResult result = co_await startUp(std::move(context));
    if (!result.app) {
        std::fprintf(stderr, "start-up failed: %s\n",
                     result.failure ? qPrintable(result.failure->text) : "ended");
        std::_Exit(3);
    }
    keep = std::move(result.app);
    const std::optional<QString> failure = co_await coreController().preload();
    if (failure) {
        std::fprintf(stderr, "%s\n", qPrintable(*failure));
        std::_Exit(4);
    }
    std::printf("core %lld\n", static_cast<long long>(coreService().process()->pid()));
    std::fflush(stdout);
    co_await keep->container().read(systemActionProvider.notifier())->handleExit();
    // Only the fallback may end it.
    std::_Exit(5);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString home = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(home + QStringLiteral("/tmp"));
    test::FakeWindowControl window;
    test::FakeUiServices ui;
    auto runner = std::make_shared<test::FakeProcessRunner>();
    runner->setHandler([](const test::FakeProcessRunner::Call&) { return ProcessResult{}; });
    // The default route is never answered: the DNS restore hangs.
    runner->hold(QString::fromLatin1(kRoutePath));

    HostContext context;
    context.dirs = AppDirs{home, home + QStringLiteral("/tmp"), home, home, home};
    context.vessixLibrary = QString::fromLocal8Bit(argv[3]);
    context.runner = runner;
    context.dns = std::make_unique<MacOS>(runner, MacOS::Mode::tools);
    context.credentials = std::make_shared<test::MemoryCredentialStore>();
    context.coreHooks.coreExecutablePath = [core = QString::fromLocal8Bit(argv[2])] {
        return programOf(core);
    };
    context.windowControl = &window;
    context.uiServices = &ui;
    context.requestSettings.manifest = QUrl(QStringLiteral("http://127.0.0.1:9/latest.json"));
    std::unique_ptr<RunningApp> keep;
    auto running = run(std::move(context), keep);
    return app.exec();
}
