#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QLocale>
#include <memory>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "actions/start_up.h"
#include "app_delegate.h"
#include "common/app_path.h"
#include "main.h"
#include "main_window.h"
#include "platform/qprocess_runner.h"
#include "platform/system.h"
#include "register_platform_services.h"
#include "theme/font_registry.h"

using namespace ostrune;

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // The C library's default of eight heaps a core keeps one alive for the process behind
    // every short-lived thread (name lookups, paint spans). Eight in all: the threads that
    // allocate beside start-up (font configuration, fallbacks, the database, the pool) get heaps
    // of their own rather than taking turns on the interface thread's heap lock.
    mallopt(M_ARENA_MAX, 8);
#endif
    // Every page draws icons from this family.
    std::thread fontConfiguration =
        FontRegistry::loadConfigurationAside(FontRegistry::iconFamily());
    // Qt takes its own options from the arguments; the application reads none.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ostrune"));
    QCoreApplication::setOrganizationName(QStringLiteral("pelmark"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("pelmark.com"));
    // Text is drawn unhinted, as on the system the application is made for. Hinting also has
    // FreeType measure each glyph of a fallback face (Chinese) through its auto-hinter first.
    {
        QFont font = QGuiApplication::font();
        font.setHintingPreference(QFont::PreferNoHinting);
        QGuiApplication::setFont(font);
    }
    // Qt's accessibility bridge connects to the session bus once the event loop runs, and waits
    // for it: before the window shows, since start-up goes on inside the loop. Where no bus
    // runs, that wait includes D-Bus's attempt to start one. Connected here, beside the build.
    std::thread sessionBus([] { QDBusConnection::sessionBus(); });
    AppDelegate delegate(app);
    // Before any text is laid out.
    fontConfiguration.join();
    std::thread fallbacks = FontRegistry::prepareFallbacksAside(QStringLiteral("中文"));

    MainWindow window;
    auto runner = std::make_shared<QProcessRunner>();
    HostContext context;
    context.dirs = AppDirs::platform();
    const auto services = registerPlatformServices(window, runner, context.dirs.config);

    // No scheduler and no credential store given: the real scheduler and the system keychain.
    context.platform = makeSystemPlatform(AppPath(context.dirs).corePath(), runner);
    context.runner = runner;
    context.systemLocale = Locale::fromTag(QLocale::system().name());
    context.clipboard = [](const QString& text) { QApplication::clipboard()->setText(text); };
    context.mainWindow = &window;
    services->fill(context);
    appMain(context);

    // The exit procedure ends the process itself; the loop's end is the fallback.
    const int code = app.exec();
    fallbacks.join();
    sessionBus.join();
    return code;
}
