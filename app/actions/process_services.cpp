/*
 * Makes the process-wide services one after another, taking a ready one from the setup where
 * given, and publishes a plain pointer to each through its set function while this object keeps
 * ownership. Uninstalling clears those pointers from the last service to the first. It runs on
 * destruction and also when construction fails half-way, so no accessor is left with a dangling
 * pointer.
 */
#include "actions/process_services.h"

#include "common/common_print.h"
#include "common/scheduler.h"
#include "common/script_runner.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "database/database.h"
#include "net/profile_file_ops.h"
#include "platform/qprocess_runner.h"
#include "platform/single_instance_lock.h"
#include "storage/credential_store.h"
#include "storage/migration.h"
#include "storage/preferences.h"

namespace ostrune {

namespace {
const QString kKeychainService = QStringLiteral("com.pelmark.ostrune");
}  // namespace

ProcessServices::ProcessServices(ProcessServicesSetup setup) {
    // The destructor does not run for an object whose constructor throws, so the clean-up has to
    // be called from here. Members already made are still destroyed, after their pointers have
    // been cleared.
    try {
        make(setup);
    } catch (...) {
        // Nothing may stay installed that points at what is about to go.
        uninstall();
        throw;
    }
}

void ProcessServices::make(ProcessServicesSetup& setup) {
    _paths = std::make_unique<AppPath>(std::move(setup.dirs));
    _lock = std::move(setup.lock);
    // A lock handed in counts as held and is not acquired again. Either way this comes before the
    // removal of unfinished saves below, which could otherwise delete files another running copy
    // is still checking.
    if (!_lock) {
        _lock = std::make_unique<SingleInstanceLock>(_paths->lockFilePath());
        if (_lock->acquire() == SingleInstanceLock::Result::heldByAnotherProcess)
            throw AnotherInstanceRunning();
    }
    setSingleInstanceLock(_lock.get());
    setAppPath(_paths.get());
    setUnhandledErrorReporter(
        [](const QString& text) { commonPrint().log(text, LogLevel::error); });
    setScriptHelperPath(setup.scriptHelper.isEmpty() ? _paths->scriptHelperPath()
                                                     : setup.scriptHelper);
    // A run that ended during a save left the file being checked behind.
    try {
        ProfileExtension::removeUnfinishedSaves();
    } catch (const std::exception& error) {
        // Leftover files are no reason to refuse to start, so the failure is only logged.
        commonPrint().log(QStringLiteral("Removing unfinished profile saves failed: ") +
                              QString::fromUtf8(error.what()),
                          LogLevel::warning);
    }

    // One runner is shared by the default platform, system proxy and DNS override; services handed
    // in do not receive it.
    const std::shared_ptr<ProcessRunner> runner =
        setup.runner ? setup.runner : std::make_shared<QProcessRunner>();
    if (!setup.platform)
        setup.platform = makeSystemPlatform(_paths->corePath(), runner);
    _system = std::make_unique<System>(std::move(setup.platform), std::move(setup.systemHooks));
    setSystemService(_system.get());
    _systemProxy = setup.systemProxy ? std::move(setup.systemProxy) : makeSystemProxy(runner);
    setProxy(_systemProxy.get());
    _dns = setup.dns ? std::move(setup.dns) : makeMacOS(runner);
    setMacOS(_dns.get());

    _credentials = setup.credentials ? std::move(setup.credentials)
                                     : std::make_shared<KeychainCredentialStore>(kKeychainService);
    setCredentialStore(_credentials.get());
    _preferences = std::make_unique<Preferences>(
        std::make_shared<FilePreferencesBackend>(_paths->sharedPreferencesPath()), _credentials);
    setPreferences(_preferences.get());
    _migration = std::make_unique<Migration>(*_preferences);
    setMigration(_migration.get());

    _database = std::make_unique<Database>(Database::_openConnection());
    setDatabase(_database.get());

    _coreEvents = std::make_unique<CoreEventManager>();
    setCoreEventManager(_coreEvents.get());
    CoreService::Hooks coreHooks = std::move(setup.coreHooks);
    // The hook holds a plain pointer to the paths. It stays valid because _paths is declared
    // before _coreService and is therefore destroyed after it; the same holds for _coreEvents
    // below.
    if (!coreHooks.prepareSocketDir)
        coreHooks.prepareSocketDir = [paths = _paths.get()] { paths->ensureSocketDir(); };
    if (!coreHooks.events)
        coreHooks.events = _coreEvents.get();
    _coreService = std::make_unique<CoreService>(_paths->unixSocketPath(), std::move(coreHooks));
    setCoreService(_coreService.get());
    _coreController = setup.geoAssetsDir.isEmpty()
                          ? std::make_unique<CoreController>(*_coreService)
                          : std::make_unique<CoreController>(*_coreService, setup.geoAssetsDir);
    setCoreController(_coreController.get());
}

ProcessServices::~ProcessServices() {
    // Clears the accessors while all the members still exist.
    uninstall();
    // The members go in the reverse order of their making.
}

void ProcessServices::uninstall() {
    setCoreController(nullptr);
    setCoreService(nullptr);
    setCoreEventManager(nullptr);
    setDatabase(nullptr);
    setMigration(nullptr);
    setPreferences(nullptr);
    setCredentialStore(nullptr);
    setMacOS(nullptr);
    setProxy(nullptr);
    setSystemService(nullptr);
    setScriptHelperPath({});
    setUnhandledErrorReporter({});
    setAppPath(nullptr);
    setSingleInstanceLock(nullptr);
    if (_lock)
        _lock->release();
}

}  // namespace ostrune
