#pragma once

#include <QList>
#include <QString>
#include <memory>

class QMainWindow;

namespace ostrune {

class ConnectivitySource;
class FileDialogs;
class HotKeyService;
class LaunchAtStartupChannel;
class LinkManager;
class LinkSource;
class MacOS;
class PlatformColours;
class ProcessRunner;
class PhysicalKeyReader;
class QrReader;
class QuitRequestSource;
class SystemProxy;
class TrayService;
class UrlOpener;
class WifiSsidManager;
class WindowControl;
class WindowExtManager;
struct HostContext;

// One kind of platform service, in the order the host registers them: what was installed, or
// why nothing is.
struct PlatformRegistration {
    QString kind;
    bool installed = false;
    QString note;
};

// The platform's implementations, made once by the host for the life of the process. Those with
// a process-wide accessor are installed while this lives; the rest reach the application through
// the host context.
class PlatformServices {
public:
    PlatformServices();
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // Hands the context what start-up installs itself. The system proxy and DNS services move
    // into it, so call it once.
    void fill(HostContext& context);

    QList<PlatformRegistration> registrations;

    std::shared_ptr<LinkSource> linkSource;
    std::unique_ptr<LinkManager> linkManager;
    std::unique_ptr<ConnectivitySource> connectivity;
    std::unique_ptr<PlatformColours> colours;
    std::shared_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<HotKeyService> hotKeys;
    std::unique_ptr<PhysicalKeyReader> keyReader;
    std::shared_ptr<QrReader> qrReader;
    std::unique_ptr<TrayService> tray;
    std::unique_ptr<UrlOpener> urlOpener;
    std::unique_ptr<WifiSsidManager> wifiSsidManager;
    std::unique_ptr<QuitRequestSource> quitRequests;
    std::unique_ptr<WindowExtManager> windowExtManager;
    std::unique_ptr<WindowControl> windowControl;
    std::shared_ptr<LaunchAtStartupChannel> launchAtStartup;
    std::unique_ptr<SystemProxy> systemProxy;
    std::unique_ptr<MacOS> dns;
    // Where the tray's image is read from.
    QString trayIconPath;
};

// Makes and installs the platform's service of every kind the application uses, in a fixed
// order, over the host's main window. configDir: the user's configuration folder, below which
// the login item lives. Needs the QApplication.
std::unique_ptr<PlatformServices> registerPlatformServices(QMainWindow& window,
                                                           std::shared_ptr<ProcessRunner> runner,
                                                           const QString& configDir);

}  // namespace ostrune
