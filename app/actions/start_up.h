#pragma once

// The application's first phase: everything the interface root needs, made from what the host
// hands over. The app reads nothing from the environment or the command line; the host fills a
// HostContext from the platform, tests from temporary folders and fakes.

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "common/app_path.h"
#include "core/core_service.h"
#include "l10n/locale.h"
#include "net/http_client.h"
#include "net/request.h"
#include "platform/macos/macos_dns.h"
#include "platform/process_memory.h"
#include "platform/process_runner.h"
#include "platform/system_platform.h"
#include "platform/system_proxy.h"

class QMainWindow;

namespace ostrune {

namespace rx {
class Container;
}

class AutoLaunch;
class ConnectivitySource;
class CredentialStore;
class FileDialogs;
class HotKeyService;
class LaunchAtStartupChannel;
class MotionPreference;
class Picker;
class PlatformColours;
class ProcessServices;
class QrReader;
class Tray;
class TrayService;
class UiServices;
class UrlOpener;
class Window;
class WindowControl;

struct HostContext {
    AppDirs dirs;
    // Installed for the whole run; none keeps the real one.
    Scheduler* scheduler = nullptr;
    // The bridge library; empty: its default places.
    QString vessixLibrary;

    // The machine's operations and the runner of their tools; none: this machine's, over a
    // QProcess runner.
    std::unique_ptr<SystemPlatform> platform;
    std::shared_ptr<ProcessRunner> runner;
    std::unique_ptr<SystemProxy> systemProxy;
    std::unique_ptr<MacOS> dns;
    // Where the WebDAV password is kept; none: the system keychain.
    std::shared_ptr<CredentialStore> credentials;
    CoreService::Hooks coreHooks;
    QString geoAssetsDir;
    QString scriptHelper;

    // Desktop services. The window control and the interface services are required; a missing
    // tray or colour service means the desktop has none.
    WindowControl* windowControl = nullptr;
    TrayService* trayService = nullptr;
    QString trayIconPath;
    std::function<void(const QString&)> clipboard;
    std::shared_ptr<LaunchAtStartupChannel> launchAtStartup;
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<QrReader> qrReader;
    UrlOpener* urlOpener = nullptr;
    // The reader of the application's own resident memory; none: this machine's.
    std::shared_ptr<ProcessMemory> processMemory;
    PlatformColours* platformColours = nullptr;
    // The request to reduce animations; none where the desktop has no such setting.
    MotionPreference* motionPreference = nullptr;
    UiServices* uiServices = nullptr;
    // The host's main window, hidden until the deferred start-up shows it; the entry puts the
    // interface into it.
    QMainWindow* mainWindow = nullptr;
    // The global hotkeys and the connection reports the interface root listens to.
    HotKeyService* hotKeyService = nullptr;
    ConnectivitySource* connectivitySource = nullptr;
    // None: a client over Qt's network access.
    std::unique_ptr<HttpClient> httpClient;
    RequestSettings requestSettings;
    // The system's primary locale, used when the settings name none.
    Locale systemLocale{QStringLiteral("en"), QStringLiteral("US")};
    // Ends the process; tests record the code instead.
    std::function<void(int)> endProcess;
};

struct StartUpResult;

// What the first phase made; it lives until the process ends and uninstalls, in the reverse
// order, what it installed.
class RunningApp {
public:
    RunningApp();
    ~RunningApp();
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    rx::Container& container() { return *_container; }
    ProcessServices& services() { return *_services; }
    // The HTTP client start-up made or took from the host; it lives as long as this.
    HttpClient& httpClient();

private:
    friend QCoro::Task<StartUpResult> startUp(HostContext context);

    // The locale a stored `locale` setting names; none when it names none.
    std::optional<Locale> localeOfSetting(const std::optional<QString>& setting);
    struct Parts;
    std::unique_ptr<Parts> _parts;
    std::unique_ptr<ProcessServices> _services;
    std::unique_ptr<rx::Container> _container;
};

struct StartUpFailure {
    std::exception_ptr error;
    // The error as the failure page shows it, and the step it came from.
    QString text;
    QString stack;
};

struct StartUpResult {
    // Set when the first phase succeeded.
    std::unique_ptr<RunningApp> app;
    std::optional<StartUpFailure> failure;
    // Another copy runs on this home folder: the process was told to end (code 0) before any
    // file of the folder was read or written.
    bool ended = false;
};

// Steps 1 to 5 of the entry: the process-wide services (the single-instance lock first), the
// bridge library, the OS version, GlobalState.init and the HTTP proxy choice.
QCoro::Task<StartUpResult> startUp(HostContext context);

// The locale a stored `locale` setting names; none when it names none.
std::optional<Locale> localeOfSetting(const std::optional<QString>& setting);

}  // namespace ostrune
