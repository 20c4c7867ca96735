/*
 * Connects changes in provider state and events from the platform to the actions that answer them.
 * The constructor subscribes to the providers, the application state and the colour source; each
 * handler then reads the notifier it needs from the container and calls it. Core and DNS switches
 * are asynchronous and run as detached tasks, so they hold what they need themselves instead of
 * using this widget. The manager also filters the events of its top-level window, so that mouse
 * movement resumes rendering.
 */
#include "manager/app_state_manager.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include "actions/global_state.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "actions/store_action.h"
#include "actions/theme_action.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/error_text.h"
#include "common/render.h"
#include "core/core_controller.h"
#include "manager/permissions.h"
#include "models/vm.h"
#include "platform/macos/macos_dns.h"
#include "platform/platform_colours.h"
#include "providers/derived.h"
#include "providers/manager_inputs.h"
#include "providers/network_detection.h"
#include "providers/proxies_view.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/rx.h"

namespace ostrune {

namespace {

constexpr Duration kSuspendDebounce = std::chrono::milliseconds(600);

// Only the inbound listeners follow the Wi-Fi exclusion; the run state and the core stay.
QCoro::Task<> applySuspension(CoreController* core, std::shared_ptr<CheckIpNum> checkIpNum,
                              bool suspended) {
    auto switching = suspended ? core->stopListener() : core->startListener();
    co_await std::move(switching);
    // The notifier may have been unmounted while the core was switching. The shared pointer keeps
    // the object alive, but only mounted() tells whether it may still be used.
    if (checkIpNum->mounted())
        checkIpNum->add();
}

// A failure is logged here, so the next change of the pair still acts.
QCoro::Task<> updateSystemDns(bool apply) {
    try {
        // The flag is inverted on the way: apply = true calls updateDns(false), and apply = false
        // calls updateDns(true).
        auto updating = macOS().updateDns(!apply);
        co_await std::move(updating);
    } catch (...) {
        commonPrint().log(
            QStringLiteral("update system dns failed: ") + errorText(std::current_exception()),
            LogLevel::warning);
    }
}

QString lifecycleName(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            return QStringLiteral("resumed");
        case Qt::ApplicationInactive:
            return QStringLiteral("inactive");
        case Qt::ApplicationHidden:
            return QStringLiteral("hidden");
        case Qt::ApplicationSuspended:
            return QStringLiteral("paused");
    }
    // Reached only for a value outside the four enumerators; without it the function could end
    // with no return value.
    return QStringLiteral("unknown");
}

}  // namespace

AppStateManager::AppStateManager(rx::Container& container, PlatformColours* colours, QWidget* child,
                                 QWidget* parent)
    : ManagerFrame(child, parent), _container(container) {
    listenToState();
    // Both event sources are optional: with no application object or no colour source, that
    // connection is simply left out.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &AppStateManager::didChangeAppLifecycleState);
    }
    if (colours) {
        connect(colours, &PlatformColours::brightnessChanged, this,
                &AppStateManager::didChangePlatformBrightness);
    }
    // A global hook rather than a connection, so it does not vanish with this object; the
    // destructor has to clear it.
    globalState().checkPermissions = [] { permissions().check(); };
}

AppStateManager::~AppStateManager() {
    globalState().checkPermissions = {};
    if (_hoverWindow)
        _hoverWindow->removeEventFilter(this);
}

void AppStateManager::listenToState() {
    // The callbacks capture the container and not this widget, so the container must outlive the
    // subscriptions.
    rx::Container* c = &_container;
    // None fires at mount: only later changes act.
    rx::listen(this, _container, checkIpProvider, [c](const VM3<bool, qint64, bool>& next) {
        // Both outer flags must be true for a check to start. The middle value takes no part in
        // the condition.
        if (next.a && next.c)
            c->read(networkDetectionProvider.notifier())->startCheck();
    });
    rx::listen(this, _container, configProvider, [c](const Config&) {
        c->read(storeActionProvider.notifier())->savePreferencesDebounce();
    });
    rx::listen(this, _container, needUpdateGroupsProvider,
               [c](const VM3<bool, qint64, ProxiesSortType>&) {
                   c->read(proxiesActionProvider.notifier())->updateGroupsDebounce();
               });
    rx::listen(this, _container, suspendProvider, [c](bool suspended) {
        // A change that arrives while nothing is started is dropped, not kept for the next start.
        if (!c->read(isStartProvider))
            return;
        // Both are fetched now, so the delayed callback no longer needs the container. The core is
        // a plain pointer and must still exist when the timer fires; the notifier is kept alive by
        // its shared pointer.
        CoreController* core = c->read(coreControllerProvider);
        std::shared_ptr<CheckIpNum> checkIpNum = c->read(checkIpNumProvider.notifier());
        // The value of this change, not the one current when the timer fires.
        debouncer().call(
            FunctionTag::suspend,
            [core, checkIpNum, suspended] {
                detach(applySuspension(core, checkIpNum, suspended), QStringLiteral("suspend"));
            },
            kSuspendDebounce);
    });
    rx::listen(this, _container, autoSetSystemDnsStateProvider, [](const VM2<bool, bool>& next) {
        // Only when both flags are true is the DNS applied; if either turns false, the same call
        // undoes it.
        detach(updateSystemDns(next.a && next.b), QStringLiteral("updateDns"));
    });
}

void AppStateManager::didChangeAppLifecycleState(Qt::ApplicationState state) {
    commonPrint().log(QStringLiteral("lifecycle: ") + lifecycleName(state));
    // Every state is logged, but only the return to active has work to do.
    if (state != Qt::ApplicationActive)
        return;
    permissions().check();
    // The namespace is spelled out because inside a widget class a bare render would find
    // QWidget::render.
    ostrune::render().resume();
    const std::shared_ptr<SetupAction> setup = _container.read(setupActionProvider.notifier());
    // The check waits for the next frame, and setup may be unmounted by then, so mounted() is
    // asked inside the callback.
    _container.read(uiServicesProvider)->afterNextFrame([setup] {
        if (setup->mounted())
            setup->tryCheckIp();
    });
}

void AppStateManager::didChangePlatformBrightness() {
    _container.read(themeActionProvider.notifier())->updateBrightness();
}

// A new parent can bring a different top-level window, so that event is watched as well as
// showing. Both are still passed on to the base class.
bool AppStateManager::event(QEvent* event) {
    // The top-level's window exists once it shows, before its children do.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        followHoverWindow();
    return ManagerFrame::event(event);
}

// Moves the event filter from the old top-level window to the current one. windowHandle() is null
// until the native window exists; the old filter is then removed and none is set until a later
// event calls this again. The early return avoids reinstalling the filter on an unchanged window.
void AppStateManager::followHoverWindow() {
    QWindow* current = window()->windowHandle();
    if (current == _hoverWindow)
        return;
    if (_hoverWindow)
        _hoverWindow->removeEventFilter(this);
    _hoverWindow = current;
    if (_hoverWindow)
        _hoverWindow->installEventFilter(this);
}

// Moves with a button held, such as drags, do not count. The event is only observed: the base
// class decides the result, so the window still receives its mouse input.
bool AppStateManager::eventFilter(QObject* watched, QEvent* event) {
    // The window sees every move, also over widgets that do not track the mouse.
    if (watched == _hoverWindow && event->type() == QEvent::MouseMove &&
        static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
        ostrune::render().resume();
    return ManagerFrame::eventFilter(watched, event);
}

}  // namespace ostrune
