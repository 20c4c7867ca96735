/*
 * Brings the core process up and restores the proxy or profile on it afterwards. A restart has two
 * layers: the inner one replaces the process (stop, connect, initialise), the outer one then
 * starts the proxy or applies the profile, depending on the run intent. Each layer has its own
 * single flight, so a replacement can be shared or awaited apart from the restart around it. A
 * step that returns false ends the sequence, and the steps after it do not run.
 */
#include "actions/core_action.h"

#include "actions/global_state.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "common/common_print.h"
#include "core/core_controller.h"
#include "providers/runtime.h"
#include "providers/services.h"

namespace ostrune {

namespace {
// A connection never shows as made sooner than this, so the status does not flicker.
constexpr Duration kMinimumConnectTime = std::chrono::milliseconds(300);
}  // namespace

std::shared_ptr<CoreAction> CoreAction::self() const {
    return ref().read(coreActionProvider.notifier());
}

QCoro::Task<bool> CoreAction::connectCore() {
    const std::shared_ptr<CoreAction> keep = self();
    const rx::Ref r = ref();
    r.read(coreStatusProvider.notifier())->set(CoreStatus::connecting);
    // The task starts running here, before the sleep, so the two waits overlap: a preload of 100
    // ms shows as connected after 300 ms, one of 500 ms after about 500 ms.
    QCoro::Task<std::optional<QString>> preloading = r.read(coreControllerProvider)->preload();
    co_await sleepFor(kMinimumConnectTime);
    const std::optional<QString> failure = co_await std::move(preloading);
    // The optional carries the error text; empty means the core is connected.
    if (failure) {
        r.read(coreStatusProvider.notifier())->set(CoreStatus::disconnected);
        globalState().showNotifier(*failure);
        co_return false;
    }
    r.read(coreStatusProvider.notifier())->set(CoreStatus::connected);
    co_return true;
}

QCoro::Task<bool> CoreAction::initCore() {
    const std::shared_ptr<CoreAction> keep = self();
    const rx::Ref r = ref();
    CoreController* core = r.read(coreControllerProvider);
    QCoro::Task<bool> asking = core->isInit();
    const bool isInit = co_await std::move(asking);
    const int version = static_cast<int>(r.read(versionProvider));
    // An initialised core is not initialised again; reloading the groups brings the displayed
    // state in line with it.
    if (isInit) {
        QCoro::Task<> reloading = r.read(proxiesActionProvider.notifier())->updateGroups();
        co_await std::move(reloading);
        co_return true;
    }
    QCoro::Task<bool> initialising = core->init(version);
    const bool result = co_await std::move(initialising);
    commonPrint().log(QStringLiteral("init result: ") +
                      (result ? QStringLiteral("true") : QStringLiteral("false")));
    if (!result) {
        r.read(coreStatusProvider.notifier())->set(CoreStatus::disconnected);
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<bool>> CoreAction::tryStartCore() {
    const std::shared_ptr<CoreAction> keep = self();
    // An empty result tells the caller that no start was needed, as distinct from true or false
    // for a restart that was tried.
    if (ref().read(coreControllerProvider)->isCompleted())
        co_return std::nullopt;
    QCoro::Task<bool> restarting = restartCore(true);
    co_return co_await std::move(restarting);
}

QCoro::Task<bool> CoreAction::restartCore(bool setRunIntent) {
    const std::shared_ptr<CoreAction> keep = self();
    // Set before joining the flight: a restart already under way reads the intent only after its
    // replacement step, so a caller who joins during that step still gets the proxy started.
    if (setRunIntent)
        ref().read(setupActionProvider.notifier())->setRunIntent(true);
    QCoro::Task<bool> restarting = _restartInFlight.run([keep] { return keep->_restartCore(); });
    co_return co_await std::move(restarting);
}

QCoro::Task<bool> CoreAction::_restartCore() {
    const std::shared_ptr<CoreAction> keep = self();
    const rx::Ref r = ref();
    // Goes through the single flight, so a replacement that is already running is joined instead
    // of stopping the core a second time.
    QCoro::Task<bool> replacing =
        _replacementInFlight.run([keep] { return keep->_replaceCoreProcess(); });
    if (!co_await std::move(replacing))
        co_return false;
    // A replacement started meanwhile (after an installation) restores the proxy itself; an
    // apply now would reach a core that is being replaced.
    if (_replacementInFlight.isRunning())
        co_return false;
    const std::shared_ptr<SetupAction> setup = r.read(setupActionProvider.notifier());
    // With the intent set the proxy is switched on again; without it only the profile is applied,
    // and the proxy is not started.
    if (setup->runIntent()) {
        QCoro::Task<bool> starting = setup->updateStatus(true, true);
        co_return co_await std::move(starting);
    }
    QCoro::Task<bool> applying = setup->applyProfileChecked(true);
    co_return co_await std::move(applying);
}

QCoro::Task<bool> CoreAction::_replaceCoreProcess() {
    const std::shared_ptr<CoreAction> keep = self();
    const rx::Ref r = ref();
    // The runtime state and the status are reset before the shutdown, so nothing still shows the
    // old core as connected while it stops. If the shutdown then fails, the status stays
    // disconnected.
    r.read(setupActionProvider.notifier())->clearRuntime();
    r.read(coreStatusProvider.notifier())->set(CoreStatus::disconnected);
    QCoro::Task<bool> stopping = r.read(coreControllerProvider)->shutdown();
    if (!co_await std::move(stopping))
        co_return false;
    QCoro::Task<bool> connecting = connectCore();
    if (!co_await std::move(connecting))
        co_return false;
    QCoro::Task<bool> initialising = initCore();
    co_return co_await std::move(initialising);
}

QCoro::Task<bool> CoreAction::restartAfterAuthorization() {
    const std::shared_ptr<CoreAction> keep = self();
    if (_replacementInFlight.isRunning()) {
        // Shares the running replacement; nothing new is started while one runs.
        QCoro::Task<bool> running =
            _replacementInFlight.run([keep] { return keep->_replaceCoreProcess(); });
        // The result is ignored: this replacement may have started the older copy, so it is
        // replaced again whether it succeeded or not.
        co_await std::move(running);
    }
    // Called directly and not through restartCore, which would join a restart in flight and give
    // back its result without a further replacement.
    QCoro::Task<bool> restarting = _restartCore();
    co_return co_await std::move(restarting);
}

}  // namespace ostrune
