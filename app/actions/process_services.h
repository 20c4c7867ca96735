#pragma once

// The process-wide services, made in one place and one order at start-up and installed for their
// accessors: appPath(), systemService(), proxy(), macOS(), preferences(), migration(),
// database(), coreEventManager(), coreService() and coreController(). No accessor makes anything
// on first use, so nothing (a socket server, a worker, a coroutine) starts as a side effect of
// reading one.

#include <QString>
#include <memory>
#include <stdexcept>

#include "common/app_path.h"
#include "core/core_service.h"
#include "platform/macos/macos_dns.h"
#include "platform/single_instance_lock.h"
#include "platform/system.h"
#include "platform/system_proxy.h"

namespace ostrune {

class CoreController;
class CoreEventManager;
class CredentialStore;
class Database;
class Migration;
class Preferences;

// Another copy of the application holds the lock of this home folder.
class AnotherInstanceRunning : public std::runtime_error {
public:
    AnotherInstanceRunning() : std::runtime_error("Another copy of the application is running") {}
};

// What start-up takes from the platform and the interface. Empty members take the defaults.
struct ProcessServicesSetup {
    AppDirs dirs;
    // The single-instance lock, already taken; by default it is taken here, before anything
    // reads or writes a file of the home folder.
    std::unique_ptr<SingleInstanceLock> lock;
    // Runs the tools of the defaults below; by default a QProcess runner.
    std::shared_ptr<ProcessRunner> runner;
    // The desktop operations of this machine; by default makeSystemPlatform.
    std::unique_ptr<SystemPlatform> platform;
    // The system proxy and the DNS override; by default those of this machine over a QProcess
    // runner.
    std::unique_ptr<SystemProxy> systemProxy;
    std::unique_ptr<MacOS> dns;
    System::Hooks systemHooks;
    // Where the WebDAV password is kept; by default the system keychain.
    std::shared_ptr<CredentialStore> credentials;
    // By default the socket directory of the paths is prepared before the server starts.
    CoreService::Hooks coreHooks;
    // Where the application's copies of the geo-data files are; by default its resources.
    QString geoAssetsDir;
    // The program that runs overwrite scripts; by default the one beside the executable.
    QString scriptHelper;
};

// Owns the services. Construction makes and installs them in this order: paths, the
// single-instance lock (AnotherInstanceRunning when another copy holds it), the report of
// errors escaping timers (to the log writer), the script helper, the removal of profile saves an
// earlier run left unfinished, system service, system proxy, DNS override,
// preferences, migration, database, core events, core service (its socket server starts here),
// core controller. Destruction removes them in the reverse order.
class ProcessServices {
public:
    explicit ProcessServices(ProcessServicesSetup setup);
    ~ProcessServices();
    ProcessServices(const ProcessServices&) = delete;
    ProcessServices& operator=(const ProcessServices&) = delete;

    const AppPath& paths() const { return *_paths; }
    System& systemService() { return *_system; }
    SystemProxy& systemProxy() { return *_systemProxy; }
    MacOS& dns() { return *_dns; }
    Preferences& preferences() { return *_preferences; }
    // The store start-up was handed, or the keychain.
    const std::shared_ptr<CredentialStore>& credentials() const { return _credentials; }
    Migration& migration() { return *_migration; }
    Database& database() { return *_database; }
    CoreEventManager& coreEvents() { return *_coreEvents; }
    CoreService& coreService() { return *_coreService; }
    CoreController& coreController() { return *_coreController; }

private:
    void make(ProcessServicesSetup& setup);
    void uninstall();

    std::unique_ptr<AppPath> _paths;
    std::unique_ptr<SingleInstanceLock> _lock;
    std::unique_ptr<System> _system;
    std::unique_ptr<SystemProxy> _systemProxy;
    std::unique_ptr<MacOS> _dns;
    std::shared_ptr<CredentialStore> _credentials;
    std::unique_ptr<Preferences> _preferences;
    std::unique_ptr<Migration> _migration;
    std::unique_ptr<Database> _database;
    std::unique_ptr<CoreEventManager> _coreEvents;
    std::unique_ptr<CoreService> _coreService;
    std::unique_ptr<CoreController> _coreController;
};

}  // namespace ostrune
