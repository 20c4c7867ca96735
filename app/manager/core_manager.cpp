/*
 * Core events reach the listener registered in the constructor and become provider writes, while
 * three container subscriptions carry changes the other way, to the set-up action and the core.
 * Work that has to wait is detached or debounced; it never captures the manager, and where it
 * holds a notifier across the wait it tests mounted() before using it. The destructor body removes
 * the listener first, and the subscriptions go after it, as members.
 */
#include "manager/core_manager.h"

#include <chrono>

#include "actions/global_state.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "common/debouncer.h"
#include "core/core_controller.h"
#include "net/http_client.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// Long enough for a burst of latency results or provider loads to end before the groups are
// read again.
constexpr Duration kCoreEventSettle = std::chrono::seconds(5);

// The key separates the two callers: latency results and provider loads wait under different tags,
// so a burst of one does not put off the reload asked for by the other.
void reloadGroupsLater(const TimerKey& key, std::shared_ptr<ProxiesAction> proxies) {
    debouncer().call(
        key,
        [proxies] {
            // The shared pointer keeps the object alive through the wait but not mounted, so the
            // state may be gone by now.
            if (proxies->mounted())
                proxies->updateGroupsDebounce();
        },
        kCoreEventSettle);
}

// The parameters are taken by value because the coroutine outlives its caller: the name behind
// onLoaded's reference may be gone when the core answers.
QCoro::Task<> reloadLoadedProvider(CoreController* core, std::shared_ptr<Providers> providers,
                                   std::shared_ptr<ProxiesAction> proxies, QString name) {
    auto reading = core->getExternalProvider(name);
    const std::optional<ExternalProvider> provider = co_await std::move(reading);
    if (!providers->mounted())
        co_return;
    providers->setProvider(provider);
    reloadGroupsLater(FunctionTag::loadedProvider, std::move(proxies));
}

QCoro::Task<> stopCrashedCore(CoreController* core) {
    auto stopping = core->shutdown();
    co_await std::move(stopping);
}

}  // namespace

CoreManager::CoreManager(rx::Container& container, CoreEventManager& events)
    : _container(container), _events(events) {
    initState();
}

CoreManager::~CoreManager() {
    dispose();
}

void CoreManager::initState() {
    _events.addListener(this);
    rx::Container& container = _container;
    // The outer optional of previous is empty when there is no earlier value, the inner one when
    // no profile was selected. A change from none to 3 therefore runs a set-up, while a repeated 3
    // returns early.
    _profileId = container.listen(currentProfileIdProvider,
                                  [&container](const std::optional<std::optional<qint64>>& previous,
                                               const std::optional<qint64>& next) {
                                      if (previous && *previous == next)
                                          return;
                                      const std::shared_ptr<SetupAction> setup =
                                          container.read(setupActionProvider.notifier());
                                      // The set-up waits for a frame to pass, and the action may
                                      // be unmounted by then, hence the second test inside the
                                      // callback.
                                      container.read(uiServicesProvider)->afterNextFrame([setup] {
                                          if (setup->mounted())
                                              setup->fullSetup();
                                      });
                                  });
    _updateParams = container.listen(
        updateParamsProvider,
        [&container](const std::optional<UpdateParams>& previous, const UpdateParams& next) {
            if (previous && *previous == next)
                return;
            container.read(setupActionProvider.notifier())->updateConfigDebounce();
        });
    // Fired immediately so that the stored setting reaches the core at construction; later calls
    // come from openLogs alone, not from other app settings.
    _openLogs = container.listen(
        appSettingProvider.select([](const AppSettingProps& props) { return props.openLogs; }),
        [&container](bool openLogs) {
            CoreController* core = container.read(coreControllerProvider);
            if (openLogs) {
                core->startLog();
            } else {
                core->stopLog();
            }
        },
        rx::Fire::immediately);
}

void CoreManager::dispose() {
    _events.removeListener(this);
}

void CoreManager::onLog(const Log& log) {
    // Provider download failures quote the subscription URL, token and all; the list is shown
    // and exported, so it gets the cut form too.
    Log shown = log;
    shown.payload = HttpUrl::redact(log.payload);
    _container.read(logsProvider.notifier())->add(shown);
    if (log.logLevel == LogLevel::error)
        globalState().showNotifier(shown.payload);
}

// The delay is stored at once and only the group reload waits. Forty results within two seconds
// mean forty setDelay calls but a single reload, about five seconds after the last.
void CoreManager::onDelay(const Delay& delay) {
    const std::shared_ptr<ProxiesAction> proxies =
        _container.read(proxiesActionProvider.notifier());
    proxies->setDelay(delay);
    reloadGroupsLater(FunctionTag::updateDelay, proxies);
}

void CoreManager::onRequest(const TrackerInfo& trackerInfo) {
    _container.read(requestsProvider.notifier())->addRequest(trackerInfo);
}

// The core and both notifiers are read here, before any wait, so the coroutine does not need the
// container or this manager again.
void CoreManager::onLoaded(const QString& providerName) {
    detach(reloadLoadedProvider(_container.read(coreControllerProvider),
                                _container.read(providersProvider.notifier()),
                                _container.read(proxiesActionProvider.notifier()), providerName),
           QStringLiteral("onLoaded"));
}

void CoreManager::onCrash(const QString& message) {
    // Tested and switched before the first wait, so a second crash right after finds the core
    // disconnected; so does a failed start (connecting) and a stop of our own.
    if (_container.read(coreStatusProvider) != CoreStatus::connected)
        return;
    _container.read(coreStatusProvider.notifier())->set(CoreStatus::disconnected);
    _container.read(setupActionProvider.notifier())->clearRuntime();
    UiServices* ui = _container.read(uiServicesProvider);
    if (ui->isForeground() && !message.isEmpty())
        ui->showNotifier(message, std::nullopt);
    // The shutdown is detached and comes last, so the state already reads disconnected while the
    // core is still being stopped.
    detach(stopCrashedCore(_container.read(coreControllerProvider)), QStringLiteral("onCrash"));
}

}  // namespace ostrune
