#include "application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "actions/background_probes.h"
#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "actions/start_up.h"
#include "actions/system_action.h"
#include "actions/theme_action.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/render.h"
#include "common/utils.h"
#include "core/core_controller.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/smart_proxy/smart_proxy_background_probes.h"
#include "forwarding_ui_services.h"
#include "l10n/app_localizations.h"
#include "l10n/language_choice.h"
#include "manager/app_env_manager.h"
#include "manager/app_state_manager.h"
#include "manager/connectivity_manager.h"
#include "manager/core_manager.h"
#include "manager/hot_key_manager.h"
#include "manager/proxy_manager.h"
#include "manager/tray_manager.h"
#include "manager/window_manager.h"
#include "pages/home/home_page.h"
#include "platform/link_manager.h"
#include "platform/motion_preference.h"
#include "platform/platform_colours.h"
#include "platform/system.h"
#include "platform/window_ext_manager.h"
#include "providers/color_scheme.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/theme_controller.h"
#include "theme/theme_manager.h"
#include "widgets/dialog/navigator_ui_services.h"
#include "widgets/icon/file_cache.h"
#include "widgets/material/material_style.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scroll/base_scroll_behavior.h"
#include "widgets/toast/status_manager.h"
#include "widgets/toast/status_manager_state.h"
#include "widgets/window/window_header_container.h"

namespace ostrune {

namespace {

const QString kApplicationTitle = QStringLiteral("Ostrune");

// The dialogs and frames of the root navigator, the toasts of the status manager and the facts
// about the platform: what the forwarding services pass on once the root is mounted.
class RootUiServices final : public NavigatorUiServices {
public:
    RootUiServices(rx::Container& container, StatusManager* status, PlatformColours* colours)
        : NavigatorUiServices(container), _status(status), _colours(colours) {}

    void showNotifier(const QString& text,
                      const std::optional<MessageActionState>& actionState) override {
        if (_status)
            _status->state().message(text, actionState);
    }
    bool isForeground() const override {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    }
    Brightness platformBrightness() const override {
        return _colours ? _colours->brightness() : Brightness::light;
    }

private:
    QPointer<StatusManager> _status;
    PlatformColours* _colours;
};

// Owns the core manager for as long as the root's content lives, and shows its child.
class CoreManagerScope final : public QWidget {
public:
    CoreManagerScope(rx::Container& container, QWidget* child)
        : _manager(std::make_unique<CoreManager>(container)), _child(child) {
        setObjectName(QStringLiteral("CoreManager"));
        _child->setParent(this);
    }
    QSize sizeHint() const override { return _child ? _child->sizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (_child)
            _child->setGeometry(rect());
    }

private:
    std::unique_ptr<CoreManager> _manager;
    QPointer<QWidget> _child;
};

QString connectivityText(const QList<ConnectivityKind>& kinds) {
    QStringList names;
    for (ConnectivityKind kind : kinds)
        names << enumName(kind);
    return QStringLiteral("[") + names.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// Everything the root's end still needs once the root is gone. The services go last: the
// application uninstalls them as it goes. The icon cache goes after the HTTP client, whose end
// fails the downloads still running while the cache is there to take the failure.
struct DisposedParts {
    std::unique_ptr<FileCache> iconCache;
    std::unique_ptr<ForwardingUiServices> ui;
    std::unique_ptr<RunningApp> app;
};

QCoro::Task<> disposeApplication(std::shared_ptr<DisposedParts> parts) {
    try {
        QCoro::Task<> releasing = coreController().destroy();
        co_await std::move(releasing);
    } catch (...) {
        commonPrint().log(
            QStringLiteral("The core was not released: ") + errorText(std::current_exception()),
            LogLevel::warning);
    }
    QCoro::Task<> leaving =
        parts->app->container().read(systemActionProvider.notifier())->handleExit();
    co_await std::move(leaving);
}

}  // namespace

struct ApplicationState::Parts {
    // Over the application's HTTP client, so it goes after the application.
    std::unique_ptr<FileCache> iconCache;
    // Declared before the application, destroyed after it: the application uninstalls it on its
    // way out.
    std::unique_ptr<ForwardingUiServices> ui;
    std::unique_ptr<RunningApp> app;
    std::unique_ptr<RootUiServices> rootUi;
    QPointer<Navigator> navigator;
    QPointer<StatusManager> statusManager;
    QPointer<ThemeManager> themeManager;
    QPointer<WindowHeaderContainer> header;
    QPointer<QWidget> outermost;
    // The window's frames, which the render pause stops while the window is hidden.
    FrameControl* frames = nullptr;
    // Outermost first once built.
    QList<QPointer<QWidget>> chain;
};

struct ApplicationState::Subscriptions {
    rx::Subscription<ThemeProps> theme;
    rx::Subscription<std::optional<QString>> locale;
};

Application::Application(std::unique_ptr<RunningApp> app, std::unique_ptr<ForwardingUiServices> ui,
                         ApplicationHost host) {
    _state =
        std::make_unique<ApplicationState>(*this, std::move(app), std::move(ui), std::move(host));
}

Application::~Application() {
    _state->dispose();
    _state.reset();
}

ApplicationState::ApplicationState(Application& root, std::unique_ptr<RunningApp> app,
                                   std::unique_ptr<ForwardingUiServices> ui, ApplicationHost host)
    : QObject(&root), _root(root), _parts(std::make_unique<Parts>()), _host(std::move(host)) {
    _parts->ui = std::move(ui);
    _parts->app = std::move(app);
    // Before any page is built: an icon given by a web address reads the shared cache.
    _parts->iconCache =
        std::make_unique<FileCache>(appPath().iconCacheDirPath(), _parts->app->httpClient());
    setCacheManager(_parts->iconCache.get());
    _autoUpdateWork = [this] {
        return container().read(profilesActionProvider.notifier())->autoUpdateProfiles();
    };
    initState();
    build();
}

ApplicationState::~ApplicationState() {
    dispose();
}

rx::Container& ApplicationState::container() const {
    return _parts->app->container();
}

Navigator* ApplicationState::navigator() const {
    return _parts->navigator;
}

StatusManager* ApplicationState::statusManager() const {
    return _parts->statusManager;
}

ThemeManager* ApplicationState::themeManager() const {
    return _parts->themeManager;
}

QList<QWidget*> ApplicationState::chain() const {
    QList<QWidget*> widgets;
    for (const QPointer<QWidget>& widget : _parts->chain) {
        if (widget)
            widgets << widget.data();
    }
    return widgets;
}

void ApplicationState::initState() {
    FrameClock* clock = FrameClock::of(_host.window);
    FrameControl* frames = clock;
    _parts->frames = frames;
    render().setFrameControl(frames);
    // The window may take its clock along before the root ends.
    connect(clock, &QObject::destroyed, this, [frames] {
        if (render().frameControl() == frames)
            render().setFrameControl(nullptr);
    });
    // Runs while the window is still hidden: a hidden window has frames too.
    const std::weak_ptr<bool> alive = _alive;
    clock->addPostFrameCallback([this, alive] {
        if (alive.expired())
            return;
        detach(onFirstFrame(), QStringLiteral("first frame"));
    });
}

void ApplicationState::build() {
    rx::Container& c = container();
    _host.window->setWindowTitle(kApplicationTitle);
    BaseScrollBehavior::install();
    applyLocale(false);
    // Built now, the probe controller sees every change of state from here on; start-up, the
    // background task and connectivity changes reach it through this registration.
    c.read(backgroundProbesProvider.notifier())
        ->registerProbes(std::make_shared<SmartProxyBackgroundProbes>(c, [container = &c] {
            // Read when it runs: the controller lives as long as the container.
            return container->read(beginnerHomeControllerProvider)->probeAiLane();
        }));

    _themeController = new ThemeController(
        &_root, _host.platformColours, _getAppColorScheme(Brightness::light),
        _getAppColorScheme(Brightness::dark), c.read(themeSettingProvider).themeMode,
        c.read(themeSettingProvider).pureBlack);
    // Tooltips are windows of their own, outside the root: their palette follows the frame's
    // theme here.
    const auto applyTooltips = [this] {
        MaterialStyle::applyTooltipPalette(AppTheme::of(&_root).colorScheme.roles);
    };
    AppTheme::dependOn(&_root, applyTooltips);
    applyTooltips();

    _parts->navigator = new Navigator;
    Navigator::setApplicationRoot(_parts->navigator);
    const std::function<QWidget*()> home =
        _host.homePage ? _host.homePage : []() -> QWidget* { return new HomePage; };
    _parts->navigator->push<Unit>(new CommonRoute(home));

    // Innermost first; each manager wraps the next, and the environment manager all of them.
    QWidget* content = _buildPlatformApp(_parts->navigator);
    content = _buildState(content);
    content = _buildPlatformState(content);
    content = _buildApp(content);
    _parts->outermost = content;
    std::reverse(_parts->chain.begin(), _parts->chain.end());

    auto* layout = new QVBoxLayout(&_root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    if (_host.window->centralWidget() != &_root)
        _host.window->setCentralWidget(&_root);
    // Built once more now that it has a parent: it takes the frame's theme from above and follows
    // it from here on.
    _parts->themeManager->build();

    _parts->rootUi =
        std::make_unique<RootUiServices>(c, _parts->statusManager.data(), _host.platformColours);
    _parts->ui->connectTo(_parts->rootUi.get());

    // The kept reduce-motion state follows the system's setting, where the desktop has one.
    if (MotionPreference* motion = _host.motionPreference) {
        c.read(reduceMotionProvider.notifier())->set(motion->reduceMotion());
        QObject::connect(motion, &MotionPreference::reduceMotionChanged, this, [this](bool reduce) {
            container().read(reduceMotionProvider.notifier())->set(reduce);
        });
    }

    _subscriptions = std::make_unique<Subscriptions>(Subscriptions{
        c.listen(themeSettingProvider, [this](const ThemeProps&) { applyTheme(); }),
        c.listen(
            appSettingProvider.select([](const AppSettingProps& props) { return props.locale; }),
            [this](const std::optional<QString>&) { applyLocale(true); }),
    });
}

QWidget* ApplicationState::_buildApp(QWidget* child) {
    rx::Container& c = container();
    _parts->themeManager = new ThemeManager(c, child);
    _parts->themeManager->setViewSizeCallback(
        [&c](QSizeF size) { c.read(themeActionProvider.notifier())->updateViewSize(size); });
    _parts->chain << _parts->themeManager.data();
    _parts->statusManager = new StatusManager(c, _parts->themeManager);
    _parts->chain << _parts->statusManager.data();
    auto* environment = new AppEnvManager(_parts->statusManager);
    _parts->chain << environment;
    return environment;
}

QWidget* ApplicationState::_buildPlatformState(QWidget* child) {
    rx::Container& c = container();
    QWidget* content = new AppStateManager(c, _host.platformColours, child);
    _parts->chain << content;
    content = new ProxyManager(c, content);
    _parts->chain << content;
    // A platform without global hotkeys has no hotkey manager.
    if (_host.hotKeyService) {
        content = new HotKeyManager(c, *_host.hotKeyService, content);
        _parts->chain << content;
    }
    content = new TrayManager(c, content);
    _parts->chain << content;
    content = _host.windowControl
                  ? new WindowManager(c, *_host.windowControl, windowExtManager(), content)
                  : new WindowManager(c, content);
    _parts->chain << content;
    return content;
}

QWidget* ApplicationState::_buildState(QWidget* child) {
    auto* core = new CoreManagerScope(container(), child);
    _parts->chain << core;
    return core;
}

QWidget* ApplicationState::_buildPlatformApp(QWidget* child) {
    _parts->header = new WindowHeaderContainer(container(), *_host.windowControl, child);
    _parts->chain << _parts->navigator.data() << _parts->header.data();
    if (!_host.connectivitySource)
        return _parts->header;
    auto* connectivity = new ConnectivityManager(
        container(), *_host.connectivitySource,
        [this](const QList<ConnectivityKind>& kinds) { onConnectivityChanged(kinds); },
        _parts->header);
    _parts->chain << connectivity;
    return connectivity;
}

ColorScheme ApplicationState::_getAppColorScheme(Brightness brightness) const {
    // Read, not watched: the frame takes the schemes afresh whenever it is built again.
    return ColorScheme{
        brightness, container().read(genColorSchemeProvider(ColorSchemeKey{
                        .brightness = brightness, .color = std::nullopt, .ignoreConfig = false}))};
}

void ApplicationState::applyTheme() {
    const ThemeProps props = container().read(themeSettingProvider);
    _themeController->setSchemes(_getAppColorScheme(Brightness::light),
                                 _getAppColorScheme(Brightness::dark));
    _themeController->setThemeMode(props.themeMode);
    _themeController->setPureBlack(props.pureBlack);
    if (_parts->themeManager)
        _parts->themeManager->build();
}

void ApplicationState::applyLocale(bool announce) {
    const std::optional<Locale> setting =
        localeOfSetting(container().read(appSettingProvider).locale);
    const Locale locale = interfaceLocale(setting, _host.systemLocales);
    AppLocalizations::provideScope(&_root, AppLocalizations::load(locale));
    if (!announce)
        return;
    // Every widget that shows catalogue text reads it again in its changeEvent.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(_host.window, &change);
}

QCoro::Task<> ApplicationState::onFirstFrame() {
    if (!_parts->ui->hasNavigator()) {
        systemService().endProcess(0);
        co_return;
    }
    const std::weak_ptr<bool> alive = _alive;
    QCoro::Task<> attaching = globalState().attach();
    co_await std::move(attaching);
    if (alive.expired())
        co_return;
    _autoUpdateProfilesTask();
    _smartProxyBackgroundProbeTask();
    const std::shared_ptr<BackgroundProbesHolder> probes =
        container().read(backgroundProbesProvider.notifier());
    detach(probes->probeCurrentMode(SmartProxyProbeEventType::startupProbe),
           QStringLiteral("startup probe"));
    detach(probes->probeAiLane(), QStringLiteral("AI lane probe"));
    _initLink();
}

bool ApplicationState::autoUpdateArmed() const {
    return _autoUpdateProfilesTimer && scheduler().isPending(*_autoUpdateProfilesTimer);
}

bool ApplicationState::smartProxyProbeArmed() const {
    return _smartProxyProbeTimer && scheduler().isPending(*_smartProxyProbeTimer);
}

void ApplicationState::_autoUpdateProfilesTask() {
    if (_disposed)
        return;
    _autoUpdateProfilesTimer =
        scheduler().schedule(kAutoUpdateProfilesInterval, [this, alive = std::weak_ptr(_alive)] {
            if (alive.expired())
                return;
            _autoUpdateProfilesTimer.reset();
            detach(runAutoUpdateProfiles(), QStringLiteral("profile auto-update"));
        });
}

void ApplicationState::_smartProxyBackgroundProbeTask() {
    if (_disposed)
        return;
    _smartProxyProbeTimer =
        scheduler().schedule(kSmartProxyProbeInterval, [this, alive = std::weak_ptr(_alive)] {
            if (alive.expired())
                return;
            _smartProxyProbeTimer.reset();
            detach(runSmartProxyProbe(), QStringLiteral("smart proxy probe"));
        });
}

// A failed run is logged and the task goes on: one passing failure must not stop it until the
// next launch.
QCoro::Task<> ApplicationState::runAutoUpdateProfiles() {
    const std::weak_ptr<bool> alive = _alive;
    try {
        QCoro::Task<> work = _autoUpdateWork();
        co_await std::move(work);
    } catch (...) {
        commonPrint().log(
            QStringLiteral("Profile auto-update failed: ") + errorText(std::current_exception()),
            LogLevel::warning);
    }
    if (!alive.expired())
        _autoUpdateProfilesTask();
}

QCoro::Task<> ApplicationState::runSmartProxyProbe() {
    const std::weak_ptr<bool> alive = _alive;
    const std::shared_ptr<BackgroundProbesHolder> probes =
        container().read(backgroundProbesProvider.notifier());
    try {
        QCoro::Task<> probing = probes->probeCurrentMode(SmartProxyProbeEventType::backgroundProbe);
        co_await std::move(probing);
        detach(probes->probeAiLane(), QStringLiteral("AI lane probe"));
    } catch (...) {
        commonPrint().log(
            QStringLiteral("Smart proxy probe failed: ") + errorText(std::current_exception()),
            LogLevel::warning);
    }
    if (!alive.expired())
        _smartProxyBackgroundProbeTask();
}

void ApplicationState::_initLink() {
    const std::weak_ptr<bool> alive = _alive;
    try {
        detach(linkManager().initAppLinksListen([this, alive](const QString& url) {
            if (!alive.expired())
                detach(handleLink(url), QStringLiteral("deep link"));
        }),
               QStringLiteral("deep links"));
    } catch (...) {
        commonPrint().log(QStringLiteral("Deep links are not listened to: ") +
                              errorText(std::current_exception()),
                          LogLevel::warning);
    }
}

QCoro::Task<> ApplicationState::handleLink(QString url) {
    const AppLocalizations texts;
    // The URL comes from outside: a piece of plain text, never markup.
    StyledText message{
        StyledPiece{texts.doYouWantToPass(), TextRole::labelLarge},
        StyledPiece{QStringLiteral(" ") + url + QStringLiteral(" "), TextRole::primaryUnderlined},
        StyledPiece{texts.createProfile(), TextRole::labelLarge},
    };
    // The container outlives the root only inside the end's task; hold the action for the wait.
    const std::shared_ptr<ProfilesAction> profiles =
        container().read(profilesActionProvider.notifier());
    QCoro::Task<std::optional<bool>> asking =
        globalState().showMessage(std::move(message), MessageOptions{.title = texts.addProfile()});
    const std::optional<bool> answer = co_await std::move(asking);
    if (answer != true)
        co_return;
    QCoro::Task<> adding = profiles->addProfileFormURL(url);
    co_await std::move(adding);
}

void ApplicationState::onConnectivityChanged(const QList<ConnectivityKind>& kinds) {
    rx::Container& c = container();
    commonPrint().log(QStringLiteral("connectivityChanged ") + connectivityText(kinds));
    detach(c.read(systemActionProvider.notifier())->updateLocalIp(),
           QStringLiteral("updateLocalIp"));
    const bool isVpn = kinds.contains(ConnectivityKind::vpn);
    // A VPN coming or going changes the route; the exit check waits for it to settle.
    if (isVpn == _preIsVpn)
        c.read(checkIpNumProvider.notifier())->add();
    _preIsVpn = isVpn;
    const std::shared_ptr<BackgroundProbesHolder> probes =
        c.read(backgroundProbesProvider.notifier());
    detach(probes->probeCurrentMode(SmartProxyProbeEventType::connectivityChanged),
           QStringLiteral("connectivity probe"));
    detach(probes->probeAiLane(), QStringLiteral("AI lane probe"));
}

void ApplicationState::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    _alive.reset();
    try {
        linkManager().destroy();
    } catch (...) {
        // No deep-link service was installed.
    }
    if (_autoUpdateProfilesTimer)
        scheduler().cancel(*_autoUpdateProfilesTimer);
    if (_smartProxyProbeTimer)
        scheduler().cancel(*_smartProxyProbeTimer);
    _autoUpdateProfilesTimer.reset();
    _smartProxyProbeTimer.reset();

    // The content goes before the state it listens to.
    _subscriptions.reset();
    _parts->ui->connectTo(nullptr);
    if (Navigator::applicationRoot() == _parts->navigator)
        Navigator::setApplicationRoot(nullptr);
    delete _parts->outermost.data();
    _parts->rootUi.reset();
    setCacheManager(nullptr);
    if (render().frameControl() == _parts->frames)
        render().setFrameControl(nullptr);

    auto parts = std::make_shared<DisposedParts>();
    parts->iconCache = std::move(_parts->iconCache);
    parts->ui = std::move(_parts->ui);
    parts->app = std::move(_parts->app);
    detach(disposeApplication(std::move(parts)), QStringLiteral("dispose"));
}

}  // namespace ostrune
