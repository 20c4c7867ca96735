#pragma once

// The interface root: the window's content for the life of the process. It builds the frame
// (theme, language, title) around the root navigator, wraps the navigator in the managers that
// tie the state to the desktop, and after the first frame runs the deferred start-up, the two
// background tasks, the start-up probes and the deep-link handler. It also owns the answer to
// connectivity changes.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "common/scheduler.h"
#include "enum/enum.h"
#include "l10n/locale.h"
#include "models/brightness.h"

class QMainWindow;

namespace ostrune {

namespace rx {
class Container;
}

class ConnectivitySource;
class ForwardingUiServices;
class HotKeyService;
class MotionPreference;
class Navigator;
class PlatformColours;
class RunningApp;
class StatusManager;
class ThemeController;
class ThemeManager;
class WindowControl;
class WindowHeaderContainer;
struct ColorScheme;

// What the root takes from the host besides the application start-up made.
struct ApplicationHost {
    QMainWindow* window = nullptr;
    WindowControl* windowControl = nullptr;
    PlatformColours* platformColours = nullptr;
    // None: animations run.
    MotionPreference* motionPreference = nullptr;
    HotKeyService* hotKeyService = nullptr;
    ConnectivitySource* connectivitySource = nullptr;
    // The platform's preferred locales, for when the settings name none.
    QList<Locale> systemLocales;
    // The root navigator's first page; none: the home shell.
    std::function<QWidget*()> homePage;
};

class ApplicationState;

class Application final : public QWidget {
    Q_OBJECT
public:
    // Becomes the window's content and takes over what start-up made and the interface services
    // it was given. Destroying it disposes of the state, which leaves the application.
    Application(std::unique_ptr<RunningApp> app, std::unique_ptr<ForwardingUiServices> ui,
                ApplicationHost host);
    ~Application() override;

    ApplicationState& state() const { return *_state; }

private:
    std::unique_ptr<ApplicationState> _state;
};

class ApplicationState final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kAutoUpdateProfilesInterval = std::chrono::seconds(1200);
    static constexpr Duration kSmartProxyProbeInterval = std::chrono::seconds(1800);

    ApplicationState(Application& root, std::unique_ptr<RunningApp> app,
                     std::unique_ptr<ForwardingUiServices> ui, ApplicationHost host);
    ~ApplicationState() override;

    rx::Container& container() const;
    Navigator* navigator() const;
    StatusManager* statusManager() const;
    ThemeManager* themeManager() const;
    ThemeController* themeController() const { return _themeController; }
    // The managers, outermost first, down to the navigator.
    QList<QWidget*> chain() const;

    // The connectivity service's report of the machine's connections.
    void onConnectivityChanged(const QList<ConnectivityKind>& kinds);

    // The work of the profile auto-update task; by default ProfilesAction.autoUpdateProfiles.
    void setAutoUpdateWork(std::function<QCoro::Task<>()> work) {
        _autoUpdateWork = std::move(work);
    }
    bool autoUpdateArmed() const;
    bool smartProxyProbeArmed() const;

    // Ends the root: stops the links and the timers, releases the core and leaves the
    // application, as one task that owns what it needs.
    void dispose();

private:
    void initState();
    void build();
    QWidget* _buildApp(QWidget* child);
    QWidget* _buildPlatformState(QWidget* child);
    QWidget* _buildState(QWidget* child);
    QWidget* _buildPlatformApp(QWidget* child);
    ColorScheme _getAppColorScheme(Brightness brightness) const;
    void applyTheme();
    void applyLocale(bool announce);
    QCoro::Task<> onFirstFrame();
    void _autoUpdateProfilesTask();
    void _smartProxyBackgroundProbeTask();
    QCoro::Task<> runAutoUpdateProfiles();
    QCoro::Task<> runSmartProxyProbe();
    void _initLink();
    QCoro::Task<> handleLink(QString url);

    struct Parts;
    struct Subscriptions;
    Application& _root;
    std::unique_ptr<Parts> _parts;
    ApplicationHost _host;
    std::unique_ptr<Subscriptions> _subscriptions;
    ThemeController* _themeController = nullptr;
    std::optional<Scheduler::TimerId> _autoUpdateProfilesTimer;
    std::optional<Scheduler::TimerId> _smartProxyProbeTimer;
    bool _preIsVpn = false;
    bool _disposed = false;
    std::function<QCoro::Task<>()> _autoUpdateWork;
    // Cleared on dispose: the work in flight then neither re-arms nor touches the root.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace ostrune
