/*
 * Brings the application up in two phases and takes it down again. startUp claims the
 * single-instance lock, builds the process services and desktop wrappers, then has
 * GlobalState::init read settings, migrate them and build the provider container; RunningApp owns
 * the results and uninstalls them when destroyed. GlobalState::attach is the second phase, which
 * shows the window, asks what must be asked and connects the core. Both phases reach shared
 * objects through process-wide accessors such as window() and globalState(), so an object has to
 * be installed before code that looks it up runs. The attach phase needs the container that init
 * installed.
 */
#include "actions/start_up.h"

#include <QFile>
#include <stdexcept>

#include "actions/common_action.h"
#include "actions/core_action.h"
#include "actions/global_state.h"
#include "actions/process_services.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "actions/store_action.h"
#include "actions/system_action.h"
#include "actions/ui_services.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/utils.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "l10n/language_choice.h"
#include "models/app_state.h"
#include "net/network_http_client.h"
#include "net/quellix_http_overrides.h"
#include "platform/auto_launch.h"
#include "platform/linux/linux_process_memory.h"
#include "platform/picker.h"
#include "platform/platform_colours.h"
#include "platform/single_instance_lock.h"
#include "platform/system.h"
#include "platform/tray.h"
#include "platform/url_opener.h"
#include "platform/window.h"
#include "providers/color_scheme.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/log_list.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "storage/migration.h"
#include "storage/preferences.h"
#include "vessix/vessix_lib.h"

namespace ostrune {

namespace {

// What the HTTP proxy choice needs of the state, as one value.
const rx::Provider<ProxyRouteSnapshot> proxyRouteProvider{
    "proxyRouteProvider", [](rx::Ref& ref) {
        // Selecting the port alone keeps other changes to the patch configuration from producing a
        // new route.
        const qint64 port = ref.watch(patchClashConfigProvider.select(
            [](const PatchClashConfig& config) { return config.mixedPort; }));
        return ProxyRouteSnapshot{.started = ref.watch(isStartProvider),
                                  .suspended = ref.watch(suspendProvider),
                                  .mixedPort = static_cast<int>(port)};
    }};

// Runs a step beside the start-up from the next turn of the event loop: its first stretch (the
// tray icon, the update check's TLS set-up) would otherwise hold back the window shown a few
// steps later.
void detachFromNextTurn(std::function<QCoro::Task<>()> step, QString what) {
    // The step is called inside the scheduled callback, not here, because calling it would already
    // run its first stretch. The name in what goes to detach along with the task.
    scheduler().schedule(Duration::zero(), [step = std::move(step), what = std::move(what)] {
        detach(step(), what);
    });
}

// Reads the stored settings while the database opens on its own thread, by a statement that
// reads nothing issued before any other: the migration's writes and the profiles' query still
// follow it. A database that does not open fails those statements as it did; the settings'
// failure is the one passed on, once the opening has ended too.
QCoro::Task<JsonValue> readSettingsWhileTheDatabaseOpens() {
    // Issued before the settings are asked for, so that both waits overlap instead of adding up.
    auto opening = database().customStatement("SELECT 1");
    auto reading = preferences().getConfigMap();
    // The settings' error is parked here because the opening still has to be awaited, and C++
    // allows no co_await inside a catch block.
    std::exception_ptr failure;
    JsonValue configMap;
    try {
        configMap = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(opening);
    } catch (...) {
        // Told by the statements that follow, where they told it before.
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return configMap;
}

}  // namespace

// Turns the stored text into a locale, with empty subtags passed as absent rather than as empty
// strings. A tag with language zh, script Hans and an empty country becomes fromSubtags("zh",
// "Hans", nullopt). Text that yields no tag gives nullopt, which leaves the choice to the system
// locale in the callers.
std::optional<Locale> localeOfSetting(const std::optional<QString>& setting) {
    const std::optional<LocaleTag> tag = utils().getLocaleForString(setting);
    if (!tag)
        return std::nullopt;
    const auto part = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    return Locale::fromSubtags(tag->languageCode, part(tag->scriptCode), part(tag->countryCode));
}

// The desktop services start-up makes over the host's, each installed for its accessor.
struct RunningApp::Parts {
    std::unique_ptr<HttpClient> http;
    // Built over a reference to http, so it is declared after it: members are destroyed in reverse
    // order and the request goes first.
    std::unique_ptr<Request> request;
    std::unique_ptr<Window> window;
    std::unique_ptr<Tray> tray;
    std::unique_ptr<AutoLaunch> autoLaunch;
    std::unique_ptr<Picker> picker;
    // Empty until the last stage of startUp, since listening needs the finished container.
    std::optional<rx::Subscription<ProxyRouteSnapshot>> route;
    std::shared_ptr<ProcessMemory> processMemory;
    // The interface services and the URL opener belong to the host, so no owning pointer here
    // shows whether they were installed; these two flags do.
    bool uiInstalled = false;
    bool openerInstalled = false;
};

// Parts exists from construction on, because the destructor dereferences it even when start-up
// failed early. The services and the container stay null until their stages are reached.
RunningApp::RunningApp() : _parts(std::make_unique<Parts>()) {}

HttpClient& RunningApp::httpClient() {
    if (!_parts->http)
        throw std::logic_error("Start-up made no HTTP client");
    return *_parts->http;
}

// Has to cope with a half-built app, so an accessor is cleared only if the matching part was made.
// The route subscription ends while its container still lives, and the global pointer and the log
// sink let go of the container before it is destroyed. The accessors are then emptied before the
// objects behind them are freed.
RunningApp::~RunningApp() {
    _parts->route.reset();
    if (_container)
        globalState().setContainer(nullptr);
    commonPrint().attach({});
    _container.reset();
    QuellixHttpOverrides::setRoute({});
    if (_parts->picker)
        setPicker(nullptr);
    if (_parts->autoLaunch)
        setAutoLaunch(nullptr);
    if (_parts->tray)
        setTray(nullptr);
    if (_parts->window)
        setWindow(nullptr);
    if (_parts->request)
        setRequest(nullptr);
    if (_parts->openerInstalled)
        setUrlOpener(nullptr);
    if (_parts->processMemory)
        setProcessMemory(nullptr);
    if (_parts->uiInstalled)
        setUiServices(nullptr);
    // The parts go before the services, because the window was built over the single-instance lock
    // that the services were given.
    _parts.reset();
    _services.reset();
}

// Ends in one of three ways: result.app on success, result.ended when another copy holds the
// folder, or result.failure with the error and its stage. Errors thrown by the stages are caught
// and reported in the result. The context is taken by value so that it survives the suspensions;
// objects it names by raw pointer stay the host's and must outlive the app.
QCoro::Task<StartUpResult> startUp(HostContext context) {
    StartUpResult result;
    // Updated before each stage, so a handler can tell where an error came from. An exception from
    // version(), for example, is reported as "at System.version".
    QString step = QStringLiteral("scheduler");
    // Declared outside the try block so that the clean-up after the handlers can still reach a
    // half-built app.
    std::unique_ptr<RunningApp> app;
    try {
        if (context.scheduler)
            setScheduler(context.scheduler);
        if (!context.windowControl || !context.uiServices)
            throw std::logic_error("The host gave no window or no interface services");
        // Filled in before the lock is tried, since both ways of leaving for another copy call it.
        if (!context.endProcess)
            context.endProcess = System::endProcessNow;

        // Another copy may not even read our files: its migration would rewrite them.
        step = QStringLiteral("single-instance lock");
        auto lock = std::make_unique<SingleInstanceLock>(AppPath(context.dirs).lockFilePath());
        if (lock->acquire() == SingleInstanceLock::Result::heldByAnotherProcess) {
            commonPrint().log(QStringLiteral("Another copy runs on this folder: leaving"));
            result.ended = true;
            // A host's endProcess may return, as one that merely records the code does, so the
            // co_return below is needed to stop here.
            context.endProcess(0);
            co_return result;
        }

        // Made after the lock is held, so that leaving for another copy has nothing installed to
        // undo.
        app = std::make_unique<RunningApp>();
        RunningApp::Parts& parts = *app->_parts;
        setUiServices(context.uiServices);
        parts.uiInstalled = true;
        if (context.urlOpener) {
            setUrlOpener(context.urlOpener);
            parts.openerInstalled = true;
        }
        // The accessor is given a bare pointer; the shared pointer kept in parts is what keeps the
        // object alive for it.
        parts.processMemory =
            context.processMemory ? context.processMemory : std::make_shared<LinuxProcessMemory>();
        setProcessMemory(parts.processMemory.get());

        step = QStringLiteral("VessixLib.init");
        // The library object is shared by the process, so a second start-up in the same process
        // finds it initialised and skips this.
        if (!VessixLib::instance().isInitialised()) {
            auto initialising = VessixLib::instance().init(context.vessixLibrary);
            co_await std::move(initialising);
        }

        step = QStringLiteral("process services");
        ProcessServicesSetup setup;
        setup.dirs = context.dirs;
        setup.lock = std::move(lock);
        setup.runner = context.runner;
        setup.platform = std::move(context.platform);
        setup.systemProxy = std::move(context.systemProxy);
        setup.dns = std::move(context.dns);
        setup.credentials = context.credentials;
        setup.coreHooks = context.coreHooks;
        setup.geoAssetsDir = context.geoAssetsDir;
        setup.scriptHelper = context.scriptHelper;
        // The hooks look up window() when they are called, not now: the window is made after the
        // services that receive these hooks.
        setup.systemHooks.hideWindow = [] { return window().hide(); };
        setup.systemHooks.closeWindow = [] { return window().close(); };
        setup.systemHooks.showNotifier = [](const QString& text) {
            globalState().showNotifier(text);
        };
        setup.systemHooks.appTranslocationTip = [] {
            return AppLocalizations().appTranslocationTip();
        };
        // Copied, not moved, because the window and the handlers below use endProcess again.
        setup.systemHooks.endProcess = context.endProcess;
        // Stored in the app at once: if a later stage fails, the clean-up at the end finds the
        // core service through this pointer.
        app->_services = std::make_unique<ProcessServices>(std::move(setup));

        // Must follow the services, which were handed the lock that singleInstanceLock() gives
        // out.
        parts.window = std::make_unique<Window>(*context.windowControl, singleInstanceLock(),
                                                context.endProcess);
        setWindow(parts.window.get());
        if (context.launchAtStartup) {
            parts.autoLaunch = std::make_unique<AutoLaunch>(context.launchAtStartup);
            setAutoLaunch(parts.autoLaunch.get());
        }
        if (context.fileDialogs) {
            parts.picker = std::make_unique<Picker>(context.fileDialogs, context.qrReader);
            setPicker(parts.picker.get());
        }
        parts.http = context.httpClient ? std::move(context.httpClient)
                                        : std::make_unique<NetworkHttpClient>();
        // The user agent is fetched by a callback, so each call gets the value of that moment
        // rather than one fixed during start-up.
        parts.request = std::make_unique<Request>(
            *parts.http, [] { return globalState().ua(); }, context.requestSettings);
        setRequest(parts.request.get());

        step = QStringLiteral("System.version");
        const int version = systemService().version();

        step = QStringLiteral("GlobalState.init");
        InitEnvironment env{.platformColours = context.platformColours,
                            .systemLocale = context.systemLocale,
                            .serviceOverrides = {}};
        auto initialising = globalState().init(version, std::move(env));
        // The app takes ownership here; GlobalState was given a plain pointer to the same
        // container while it was being built.
        app->_container = co_await std::move(initialising);

        // The tray comes after GlobalState.init because its actions read the container. They look
        // up their notifier on each use and hold no reference to it.
        if (context.trayService) {
            TrayActions actions;
            actions.show = [] { detach(window().show(), QStringLiteral("show")); };
            actions.updateSpeedStatistics = [] {
                globalState()
                    .container()
                    .read(commonActionProvider.notifier())
                    ->updateSpeedStatistics();
            };
            actions.updateTun = [] {
                globalState().container().read(systemActionProvider.notifier())->updateTun();
            };
            actions.updateSystemProxy = [] {
                globalState()
                    .container()
                    .read(systemActionProvider.notifier())
                    ->updateSystemProxy();
            };
            actions.updateAutoLaunch = [] {
                globalState().container().read(systemActionProvider.notifier())->updateAutoLaunch();
            };
            // Leaving is asynchronous and a menu action cannot wait for it, so the task is
            // detached under a name.
            actions.handleExit = [] {
                detach(
                    globalState().container().read(systemActionProvider.notifier())->handleExit(),
                    QStringLiteral("handleExit"));
            };
            parts.tray = std::make_unique<Tray>(*context.trayService, std::move(actions),
                                                context.trayIconPath, context.clipboard);
            setTray(parts.tray.get());
        }

        step = QStringLiteral("QuellixHttpOverrides");
        installHttpOverrides();
        // Firing immediately passes on the present route at once; without it the overrides would
        // hold no route from the state until the start flag, the suspension or the port next
        // changed. The subscription is kept in parts, as the destructor has to end it before the
        // container.
        parts.route = app->_container->listen(
            proxyRouteProvider,
            [](const ProxyRouteSnapshot& route) { QuellixHttpOverrides::setRoute(route); },
            rx::Fire::immediately);

        // Last statement of the try block: it empties app, which is how the clean-up below knows
        // that start-up succeeded.
        result.app = std::move(app);
    } catch (const AnotherInstanceRunning&) {
        // A copy detected later than the first lock check is treated like one found there, as a
        // normal end with code 0 and not as a failure.
        result.ended = true;
        context.endProcess(0);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        commonPrint().log(
            QStringLiteral("start-up failed at ") + step + QStringLiteral(": ") + errorText(error),
            LogLevel::error);
        result.failure = StartUpFailure{error, errorText(error), QStringLiteral("at ") + step};
    }
    // Stands outside the handlers because co_await is not allowed in them. It is skipped after
    // success, when app is empty, and when the failure came before the services were made.
    if (app && app->_services) {
        // Nothing more runs: the socket server and a core already started stop cleanly.
        try {
            // The server's start is awaited before destroy, so that the stop does not overtake a
            // start still under way. An error here is dropped, since the result already carries
            // the one that matters.
            CoreService& core = app->_services->coreService();
            auto starting = core.serverStarted();
            co_await std::move(starting);
            auto stopping = core.destroy();
            co_await std::move(stopping);
        } catch (...) {
        }
    }
    // Uninstalls what was set up before the caller receives the result, so a failure page does not
    // run beside half-installed services.
    app.reset();
    co_return result;
}

void GlobalState::_initDynamicColor(PlatformColours* colours) {
    PlatformColors found;
    if (colours) {
        try {
            // The palette is stored before the accent colour is asked for. If the second call
            // throws, the palette is kept and the accent stays at the value found started with.
            corePalette = colours->corePalette();
            found.corePalette = corePalette;
            found.accentColor = colours->accentColor().value_or(PlatformColors::defaultAccentColor);
        } catch (...) {
            // What was read before the failure stays.
        }
    }
    // Reached with or without a colour service, so the accent colour is set anew on each init.
    setAccentColor(found.accentColor);
}

QCoro::Task<std::unique_ptr<rx::Container>> GlobalState::init(int version, InitEnvironment env) {
    // A first phase begins a run: nothing of an earlier one in this process carries over.
    _attachStarted = false;
    attached = false;
    startOnLaunch = true;
    lastAppliedConfigHash.reset();
    corePalette.reset();
    // Has to precede _initData, which copies the palette and the accent colour into the
    // container's overrides.
    _initDynamicColor(env.platformColours);
    auto building = _initData(version, std::move(env));
    co_return co_await std::move(building);
}

// Collects overrides from the app state, the migrated settings, the colours and the interface
// services, and builds the container once from the full list. Profiles, texts and the window
// follow, since they need the container or the settings. Any error passes up through init to
// startUp, which reports it.
QCoro::Task<std::unique_ptr<rx::Container>> GlobalState::_initData(int version,
                                                                   InitEnvironment env) {
    const AppState state = AppState::startUp(version, uiServices().platformBrightness());
    std::vector<rx::Override> overrides = buildAppStateOverrides(state);
    setPackageInfo(PackageInfo::ofThisBuild());

    auto reading = readSettingsWhileTheDatabaseOpens();
    JsonValue configMap = co_await std::move(reading);
    // The handler merges the converted rows; the migration stores the settings and the version
    // in one write only once that merge has succeeded.
    const Migration::Writer writer = [](MigrationData data) {
        return database().restore(std::move(data));
    };
    // Awaited before anything uses the settings: the overrides, the locale and the window's
    // properties all come from the migrated Config, not from the raw map.
    auto migrating =
        migration().migrationIfNeeded(std::move(configMap), Migration::startupHandler(writer));
    const Config config = co_await std::move(migrating);

    for (rx::Override& o : buildConfigOverrides(config))
        overrides.push_back(std::move(o));
    overrides.push_back(platformColorsProvider.overrideWithState(
        PlatformColors{.corePalette = corePalette, .accentColor = accentColor()}));
    overrides.push_back(uiServicesProvider.overrideWithValue(&uiServices()));
    for (rx::Override& o : env.serviceOverrides)
        overrides.push_back(std::move(o));
    auto container = std::make_unique<rx::Container>(std::move(overrides));
    // GlobalState gets a plain pointer, while ownership travels back to the caller through the
    // return value.
    setContainer(container.get());
    // The start page's colours and texts are made on the pool while the profiles are read.
    prepareColorSchemes(*container, std::nullopt, false);
    AppLocalizations::prepare(
        interfaceLocale(localeOfSetting(config.appSettingProps.locale), {env.systemLocale}));

    // Queried after the migration has finished, so that profiles it merged into the database are
    // in the list.
    auto querying = database().profilesDao.query().get();
    QList<Profile> profiles = co_await std::move(querying);
    container->read(profilesProvider.notifier())->setAndReorder(std::move(profiles));

    // The texts are loaded before the window is initialised, from the same stored setting and
    // system locale that the preparation above used.
    AppLocalizations::load(
        startupLocale(localeOfSetting(config.appSettingProps.locale), env.systemLocale));

    // The lock was taken first of all; the window finds it held.
    auto initialising = window().init(version, config.windowProps);
    co_await std::move(initialising);
    co_return container;
}

// Runs the second phase once per init. A repeated call returns at once, even while the first is
// still working, so its return does not mean that attaching is complete; the attached flag tells
// that.
QCoro::Task<> GlobalState::attach() {
    if (_attachStarted)
        co_return;
    // Set before the first suspension, so that a second call arriving during _initApp is turned
    // away.
    _attachStarted = true;
    auto starting = _initApp();
    co_await std::move(starting);
    attached = true;
    // Log lines go to the container's list from here on. RunningApp's destructor detaches this
    // sink before it destroys the container.
    commonPrint().attach(logListSink(container()));
}

// The order matters to the user: the window first, then the questions that may end the run, and
// the core last. When one of those questions leads to leaving, the rest is skipped and
// initProvider is not set.
QCoro::Task<> GlobalState::_initApp() {
    rx::Container& c = container();
    auto system = c.read(systemActionProvider.notifier());
    auto profiles = c.read(profilesActionProvider.notifier());
    auto common = c.read(commonActionProvider.notifier());
    detachFromNextTurn([system] { return system->updateTray(); }, QStringLiteral("updateTray"));
    detachFromNextTurn([profiles] { return profiles->autoUpdateProfiles(); },
                       QStringLiteral("autoUpdateProfiles"));
    detachFromNextTurn([common] { return common->autoCheckUpdate(); },
                       QStringLiteral("autoCheckUpdate"));

    // A copy, so the silent-launch choice below rests on the same settings as the login entry even
    // if they change during the wait between.
    const AppSettingProps settings = c.read(appSettingProvider);
    // A failed login entry is worth a warning but must not keep the window from appearing.
    try {
        auto launching = autoLaunch().updateStatus(settings.autoLaunch);
        co_await std::move(launching);
    } catch (...) {
        commonPrint().log(QStringLiteral("Launch at login could not be updated: ") +
                              errorText(std::current_exception()),
                          LogLevel::warning);
    }
    auto showing = settings.silentLaunch ? window().hide() : window().show();
    co_await std::move(showing);

    auto checking = _handleFailedPreference();
    if (co_await std::move(checking))
        co_return;
    auto agreeing = _handlerDisclaimer();
    if (co_await std::move(agreeing))
        co_return;

    // Start-up finishes even when the core could not be reached; the user is told and the
    // core manager keeps trying later.
    auto connecting = c.read(coreActionProvider.notifier())->connectCore();
    // Each stage needs the one before: the core is initialised only over a connection, and the
    // status is set up only on an initialised core. A false answer skips the remaining stages.
    if (co_await std::move(connecting)) {
        auto initialising = c.read(coreActionProvider.notifier())->initCore();
        if (co_await std::move(initialising)) {
            auto settingUp = c.read(setupActionProvider.notifier())->initStatus();
            co_await std::move(settingUp);
        }
    }

    c.read(initProvider.notifier())->set(true);
    if (checkPermissions)
        checkPermissions();
}

// Returns true when the application is leaving, which tells _initApp to stop. Preferences that
// opened properly give false without a question.
QCoro::Task<bool> GlobalState::_handleFailedPreference() {
    auto asking = preferences().isInit();
    if (co_await std::move(asking))
        co_return false;
    const AppLocalizations texts;
    auto showing =
        showMessage(styledText(texts.cacheCorrupt()), MessageOptions{.title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(showing);
    // The file is deleted only on an explicit yes. A no and a dialog closed without an answer both
    // keep it, and the application leaves in all three cases.
    if (answer == true)
        QFile::remove(appPath().sharedPreferencesPath());
    auto leaving = container().read(systemActionProvider.notifier())->handleExit();
    co_await std::move(leaving);
    co_return true;
}

// Returns true when the user declined and the application is leaving, false when the terms are
// accepted now or were before.
QCoro::Task<bool> GlobalState::_handlerDisclaimer() {
    rx::Container& c = container();
    if (c.read(appSettingProvider).disclaimerAccepted)
        co_return false;
    // The page takes the shown window's size a frame later and lays out in the next one; the
    // dialog's blurred picture of the page waits for both.
    for (int frame = 0; frame < 2; ++frame) {
        // A new completer for each pass, since one can be completed only once. The callback holds
        // a copy that shares its state, and its check makes a repeated call harmless.
        Completer<Unit> drawn;
        c.read(uiServicesProvider)->afterNextFrame([drawn]() mutable {
            if (!drawn.isCompleted())
                drawn.complete(Unit{});
        });
        auto waiting = drawn.future();
        co_await std::move(waiting);
    }
    auto asking = showDisclaimer();
    if (!co_await std::move(asking)) {
        auto leaving = c.read(systemActionProvider.notifier())->handleExit();
        co_await std::move(leaving);
        co_return true;
    }
    // Reached only after agreement, so declining leaves the flag unset.
    c.read(appSettingProvider.notifier())->update([](AppSettingProps props) {
        props.disclaimerAccepted = true;
        return props;
    });
    co_return false;
}

QCoro::Task<bool> GlobalState::showDisclaimer() {
    const AppLocalizations texts;
    auto showing = showCommonDialog(DialogRequest{.title = texts.disclaimer(),
                                                  .body = styledText(texts.disclaimerDesc()),
                                                  .actions = {texts.exit(), texts.agree()},
                                                  .dismissible = false});
    const std::optional<int> pressed = co_await std::move(showing);
    // Buttons are numbered from 0 in the order of actions: exit is 0 and agree is 1. An empty
    // answer compares unequal to 1 and so counts as declining.
    co_return pressed == 1;
}

}  // namespace ostrune
