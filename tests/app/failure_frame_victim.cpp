// A process whose start-up fails on damaged settings: once the failure frame shows, it prints
// "shown" and sends one quit request, which must end it with code 0.
// Usage: app_failure_frame_victim <home folder> <bridge library>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "actions/start_up.h"
#include "fake_process_runner.h"
#include "fake_stores.h"
#include "main.h"
#include "pages/error/init_error_screen.h"
#include "platform/quit_request_source.h"
#include "platform/ui/qt_window_control.h"
#include "platform/window_ext_manager.h"

using namespace ostrune;

namespace {

// Holds a single handler, so a later setHandler() replaces the earlier one. requestQuit() calls it
// directly on the caller's stack.
class VictimQuitSource final : public QuitRequestSource {
public:
    void setHandler(Handler handler) override { _handler = std::move(handler); }
    void requestQuit() {
        // Calling an empty std::function throws, so a request before setHandler() does nothing.
        if (_handler)
            _handler(QStringLiteral("shouldTerminate"));
    }

private:
    Handler _handler;
};

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString home = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(home + QStringLiteral("/tmp"));
    auto* window = new QMainWindow;
    auto* control = new QtWindowControl(window);
    VictimQuitSource quit;
    WindowExtManager windowExt(quit);
    setWindowExtManager(&windowExt);
    auto runner = std::make_shared<test::FakeProcessRunner>();
    // Each call is answered with a default ProcessResult, whatever was asked for.
    runner->setHandler([](const test::FakeProcessRunner::Call&) { return ProcessResult{}; });

    HostContext context;
    context.dirs = AppDirs{home, home + QStringLiteral("/tmp"), home, home, home};
    context.vessixLibrary = QString::fromLocal8Bit(argv[2]);
    context.runner = runner;
    context.credentials = std::make_shared<test::MemoryCredentialStore>();
    context.windowControl = control;
    context.mainWindow = window;
    appMain(context);

    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (!window->isVisible())
            return;
        // Stopped first, so an event loop run inside the quit request cannot enter this callback
        // again.
        poll->stop();
        const auto* screen = window->findChild<InitErrorScreen*>();
        // Without an InitErrorScreen in the window the line ends after "shown ", which tells the
        // reader that something else came up.
        std::printf("shown %s\n", screen ? qPrintable(screen->errorText()->text()) : "");
        // _Exit() does not flush stdio, so a buffered line would be lost without this.
        std::fflush(stdout);
        quit.requestQuit();
        // Only the quit request may end it.
        std::_Exit(5);
    });
    poll->start(20);
    // Code 6 means the process was still running after 15 seconds, while code 5 means the quit
    // request returned.
    QTimer::singleShot(15000, [] { std::_Exit(6); });
    return app.exec();
}
