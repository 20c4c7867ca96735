/*
 * Makes the platform's services in one pass and gathers them in a single owner. A service with a
 * process-wide accessor is installed there as a raw pointer right after it is made; the others
 * reach the application when fill copies, moves or lends them to the host context. The owner must
 * therefore outlive every use of those raw pointers, and its destructor clears the accessors
 * before the services go.
 */
#include "register_platform_services.h"

#include <QCoreApplication>
#include <QMainWindow>

#include "actions/start_up.h"
#include "login_item_channel.h"
#include "platform/link_manager.h"
#include "platform/linux/linux_connectivity_source.h"
#include "platform/linux/linux_launch_at_startup.h"
#include "platform/linux/linux_wifi_ssid_channel.h"
#include "platform/macos/macos_dns.h"
#include "platform/physical_key_reader.h"
#include "platform/system_proxy.h"
#include "platform/ui/desktop_url_opener.h"
#include "platform/ui/linux_platform_colours.h"
#include "platform/ui/qt_file_dialogs.h"
#include "platform/ui/qt_link_source.h"
#include "platform/ui/qt_quit_request_source.h"
#include "platform/ui/qt_tray_service.h"
#include "platform/ui/qt_window_control.h"
#include "platform/ui/x11_hot_key_service.h"
#include "platform/ui/x11_physical_key_reader.h"
#include "platform/ui/zxing_qr_reader.h"
#include "platform/url_opener.h"
#include "platform/wifi_ssid_manager.h"
#include "platform/window_ext_manager.h"

namespace ostrune {

// Defined here rather than in the header, which only forward-declares the service types: a
// unique_ptr member needs the complete type to destroy what it holds.
PlatformServices::PlatformServices() = default;

// The body runs before the members are destroyed, so each accessor is cleared while its service
// still exists. A service that was never made is skipped, which leaves alone whatever is installed
// for that kind.
PlatformServices::~PlatformServices() {
    // Nothing installed may outlive what it points at.
    if (windowExtManager)
        setWindowExtManager(nullptr);
    if (wifiSsidManager)
        setWifiSsidManager(nullptr);
    if (urlOpener)
        setUrlOpener(nullptr);
    if (linkManager)
        setLinkManager(nullptr);
    if (keyReader)
        setPhysicalKeyReader(nullptr);
}

void PlatformServices::fill(HostContext& context) {
    // The two moves leave this object's own pointers null, so a second call would hand over empty
    // ones.
    context.systemProxy = std::move(systemProxy);
    context.dns = std::move(dns);
    // A get() here only lends the service: ownership stays with this object, and the context's
    // pointer dangles once it is destroyed.
    context.windowControl = windowControl.get();
    context.trayService = tray.get();
    context.trayIconPath = trayIconPath;
    // The login item, file dialogs and QR reader are held by shared_ptr and passed on as such, not
    // as raw pointers.
    context.launchAtStartup = launchAtStartup;
    context.fileDialogs = fileDialogs;
    context.qrReader = qrReader;
    context.urlOpener = urlOpener.get();
    context.platformColours = colours.get();
    context.hotKeyService = hotKeys.get();
    context.connectivitySource = connectivity.get();
}

std::unique_ptr<PlatformServices> registerPlatformServices(QMainWindow& window,
                                                           std::shared_ptr<ProcessRunner> runner,
                                                           const QString& configDir) {
    auto s = std::make_unique<PlatformServices>();
    // This helper and the next only append a record to the list. Neither makes or installs
    // anything, so a record has to be kept in step by hand with the code beside it.
    auto installed = [&s](const char* kind, const char* note) {
        s->registrations << PlatformRegistration{QString::fromLatin1(kind), true,
                                                 QString::fromLatin1(note)};
    };
    auto nothing = [&s](const char* kind, const char* why) {
        s->registrations << PlatformRegistration{QString::fromLatin1(kind), false,
                                                 QString::fromLatin1(why)};
    };

    s->linkSource = std::make_shared<QtLinkSource>();
    // The manager is given the same link source that the owner keeps, so both work with one
    // object.
    s->linkManager = std::make_unique<LinkManager>(s->linkSource);
    setLinkManager(s->linkManager.get());
    installed("deep links", "links from file-open events, through linkManager()");

    s->connectivity = std::make_unique<LinuxConnectivitySource>();
    installed("connectivity", "the interface poll, through the host context");

    nothing("device information",
            "start-up makes System from the context's SystemPlatform, which the host makes");

    s->colours = std::make_unique<LinuxPlatformColours>();
    installed("system colours", "the palette's appearance, through the host context");
    nothing("motion preference", "this desktop offers no such setting; animations run");

    QWidget* const parent = &window;
    // The dialogs get their parent by calling this function, which holds a plain pointer: the
    // window must outlive them.
    s->fileDialogs = std::make_shared<QtFileDialogs>([parent] { return parent; });
    installed("file picking", "Qt's file dialogs, through the host context");
    installed("image open panel", "the same file dialogs");

    nothing("JavaScript engine", "the script runner is in-process");

    s->hotKeys = std::make_unique<X11HotKeyService>();
    installed("global hotkeys", "key grabs on the X11 root window, through the host context");
    s->keyReader = std::make_unique<X11PhysicalKeyReader>();
    setPhysicalKeyReader(s->keyReader.get());
    installed("physical keys", "X keycodes to key usages, through physicalKeyReader()");

    s->qrReader = std::make_shared<ZxingQrReader>();
    installed("barcode scanning",
              "ZXing from its module beside the executable, opened on the first read, through "
              "the host context");

    nothing("package information",
            "start-up installs PackageInfo from the build's version and build number");
    nothing("screen information", "the application makes no call of its own");
    nothing("key-value preferences", "the preferences store is our own");
    nothing("SQLite through a channel", "SQLite runs in-process");
    nothing("SQLite for the database layer", "SQLite runs in-process");

    s->tray = std::make_unique<QtTrayService>();
    // The leading ":/" names a file in Qt's resource system, not one on disk.
    s->trayIconPath = QStringLiteral(":/assets/images/calvisto_icon.png");
    installed("tray", "the system tray icon, through the host context");

    s->urlOpener = std::make_unique<DesktopUrlOpener>();
    setUrlOpener(s->urlOpener.get());
    installed("URL opening", "the desktop's browser, through urlOpener()");

    s->wifiSsidManager =
        std::make_unique<WifiSsidManager>(std::make_shared<LinuxWifiSsidChannel>());
    setWifiSsidManager(s->wifiSsidManager.get());
    installed("wifi_ssid", "NetworkManager on the system bus, through wifiSsidManager()");

    auto quitRequests = std::make_unique<QtQuitRequestSource>();
    // The manager is built on a reference to the source. Moving the unique_ptr afterwards does not
    // move the source itself, so the reference stays valid. The owner declares quitRequests before
    // windowExtManager, and members are destroyed in reverse order, so the manager goes first.
    s->windowExtManager = std::make_unique<WindowExtManager>(*quitRequests);
    s->quitRequests = std::move(quitRequests);
    setWindowExtManager(s->windowExtManager.get());
    installed("window_ext", "quit requests as \"shouldTerminate\", through windowExtManager()");

    s->windowControl = std::make_unique<QtWindowControl>(&window);
    installed("window control", "the main window, through the host context");

    // Start-up installs these as proxy() and macOS().
    s->systemProxy = makeSystemProxy(runner);
    s->dns = makeMacOS(runner);

    // The Linux service does the work and the wrapper around it turns its exceptions into log
    // lines. applicationFilePath() gives the path of the running executable and needs the
    // application object to exist already.
    s->launchAtStartup = std::make_shared<LoginItemChannel>(
        std::make_shared<LinuxLaunchAtStartup>(configDir, QCoreApplication::applicationFilePath()));
    // The caller has to keep the result: dropping it runs the destructor, which takes the
    // installed services away again.
    return s;
}

}  // namespace ostrune
