/*
 * Requests to the core are built from values read out of the providers, and the answers go back
 * into providers or the current profile. Coroutines take a shared pointer to the action before
 * their first wait and test mounted() before they write state, because the action may be gone when
 * the core answers. A debounced switch runs changeProxy through safeRun and then asks for a
 * debounced reload, so the group list is read again after a success and a refusal alike. Delays,
 * unfolded groups and the current group are plain writes that involve no call to the core.
 */
#include "actions/proxies_action.h"

#include "actions/global_state.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/error_text.h"
#include "core/core_controller.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// One attempt of the reload, with its inputs read afresh.
QCoro::Task<QList<Group>> fetchProxiesGroups(rx::Ref r) {
    // The inputs are copied before the wait, so one request works on one set of values. A setting
    // or selection changed between two attempts is picked up by the next attempt.
    const ProxiesSortType sortType = r.read(proxiesStyleSettingProvider).sortType;
    DelayMap delayMap = r.read(delayDataSourceProvider);
    QString testUrl = r.read(appSettingProvider).testUrl;
    QMap<QString, QString> selectedMap = r.read(selectedMapProvider);
    CoreController* core = r.read(coreControllerProvider);
    auto request = core->getProxiesGroups(std::move(testUrl), std::move(delayMap),
                                          std::move(selectedMap), sortType);
    co_return co_await std::move(request);
}

}  // namespace

QCoro::Task<> ProxiesAction::updateGroups() {
    const rx::Ref r = ref();
    const std::shared_ptr<ProxiesAction> self = r.read(proxiesActionProvider.notifier());
    commonPrint().log(QStringLiteral("updateGroups"));
    QList<Group> groups;
    try {
        // retry is given a function and not a task, since each attempt needs a request of its own.
        // The second function makes an empty list count as a reason to ask again.
        auto loading = retry([r] { return fetchProxiesGroups(r); },
                             [](const QList<Group>& list) { return list.isEmpty(); });
        groups = co_await std::move(loading);
    } catch (...) {
        commonPrint().log(QStringLiteral("updateGroups error: ") +
                          errorText(std::current_exception()));
        // The empty list is stored below like any other answer, so a failed reload clears the
        // groups shown before instead of leaving stale ones.
        groups = {};
    }
    if (self->mounted())
        r.read(groupsProvider.notifier())->set(std::move(groups));
}

void ProxiesAction::updateGroupsDebounce() {
    const std::shared_ptr<ProxiesAction> self = ref().read(proxiesActionProvider.notifier());
    // The closure owns the action for the length of the delay. Being alive is not enough to write
    // state, hence the mounted() test when the timer fires.
    debouncer().call(FunctionTag::updateGroups, [self] {
        if (self->mounted())
            detach(self->updateGroups(), QStringLiteral("updateGroups"));
    });
}

void ProxiesAction::setDelay(const Delay& delay) {
    ref().read(delayDataSourceProvider.notifier())->setDelay(delay);
}

void ProxiesAction::setDelays(const QList<Delay>& delays) {
    ref().read(delayDataSourceProvider.notifier())->setDelays(delays);
}

QCoro::Task<> ProxiesAction::changeProxy(QString groupName, QString proxyName) {
    const rx::Ref r = ref();
    const std::shared_ptr<ProxiesAction> self = r.read(proxiesActionProvider.notifier());
    CoreController* core = r.read(coreControllerProvider);
    auto request = core->changeProxy(ChangeProxyParams{groupName, proxyName});
    const std::optional<QString> refusal = co_await std::move(request);
    // Thrown before the connections are touched: after a refused switch they keep running and no
    // exit-IP check is asked for.
    if (refusal)
        throw CoreOperationError(QStringLiteral("changeProxy"), *refusal);
    if (!self->mounted())
        co_return;
    // Whether the core confirmed is not looked at: the switch itself was accepted.
    if (r.read(appSettingProvider).closeConnections) {
        auto closing = core->closeConnections();
        co_await std::move(closing);
    } else {
        auto resetting = core->resetConnections();
        co_await std::move(resetting);
    }
    if (self->mounted())
        r.read(checkIpNumProvider.notifier())->add();
}

void ProxiesAction::changeProxyDebounce(QString groupName, QString proxyName) {
    const std::shared_ptr<ProxiesAction> self = ref().read(proxiesActionProvider.notifier());
    // Keyed by the group: a switch in another group must not swallow this one.
    debouncer().call(TimerKey(groupName), [self, groupName, proxyName] {
        if (self->mounted()) {
            // The coroutine is static and takes self by value, so its own frame keeps the action
            // alive once the timer's closure is gone.
            detach(runDebouncedChange(self, groupName, proxyName),
                   QStringLiteral("changeProxyDebounce"));
        }
    });
}

QCoro::Task<> ProxiesAction::runDebouncedChange(std::shared_ptr<ProxiesAction> self,
                                                QString groupName, QString proxyName) {
    // Nobody waits for this switch, so a refusal is shown here; the card the user pressed
    // already shows the refused choice, and the reload puts the core's real one back.
    auto run = globalState().safeRun(
        [self, groupName, proxyName] { return self->changeProxy(groupName, proxyName); });
    co_await std::move(run);
    if (self->mounted())
        self->updateGroupsDebounce();
}

QCoro::Task<std::optional<QString>> ProxiesAction::updateProvider(ExternalProvider provider) {
    const rx::Ref r = ref();
    const std::shared_ptr<ProxiesAction> self = r.read(proxiesActionProvider.notifier());
    const QString key = ExternalProviderExt::updatingKey(provider);
    // Goes through mounted() on each write, so the flag can also be turned off from the failure
    // path when the action may already have been dropped.
    const auto setUpdating = [r, self, key](bool updating) {
        if (self->mounted())
            r.read(isUpdatingProvider(key).notifier())->set(updating);
    };
    setUpdating(true);
    std::optional<QString> refusal;
    try {
        CoreController* core = r.read(coreControllerProvider);
        auto update = core->updateExternalProvider(provider.name);
        refusal = co_await std::move(update);
        if (!refusal) {
            auto reading = core->getExternalProvider(provider.name);
            const std::optional<ExternalProvider> fresh = co_await std::move(reading);
            if (self->mounted())
                r.read(providersProvider.notifier())->setProvider(fresh);
        }
    } catch (...) {
        // The rethrow skips the line after the block, so the flag is cleared here first; otherwise
        // the provider would look busy for good.
        setUpdating(false);
        throw;
    }
    setUpdating(false);
    co_return refusal;
}

void ProxiesAction::updateCurrentUnfoldSet(QSet<QString> unfoldSet) {
    const rx::Ref r = ref();
    std::optional<Profile> profile = r.read(currentProfileProvider);
    if (!profile)
        return;
    // The change is made on a copy of the profile, which is then stored whole. There is no wait
    // between the read and the put, so no other change can slip in between and be overwritten.
    profile->unfoldSet = std::move(unfoldSet);
    r.read(profilesProvider.notifier())->put(*profile);
}

void ProxiesAction::updateCurrentGroupName(QString groupName) {
    const rx::Ref r = ref();
    std::optional<Profile> profile = r.read(currentProfileProvider);
    if (!profile || profile->currentGroupName == groupName)
        return;
    profile->currentGroupName = std::move(groupName);
    r.read(profilesProvider.notifier())->put(*profile);
}

}  // namespace ostrune
