// When an apply or a hot update of the running core happens: the debounced entries, the full
// set-up after a profile switch, the apply after an editor closed, and a profile's preview.
#include <QCoro/QCoroTask>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "actions/ui_services.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/error_text.h"
#include "common/fixed_list.h"
#include "core/core_controller.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// The lists' length after a profile switch; start-up's lists keep 1000.
constexpr qsizetype kSwitchedProfileListLength = 500;

}  // namespace

void SetupAction::applyProfileDebounce() {
    const std::shared_ptr<SetupAction> self = ref().read(setupActionProvider.notifier());
    debouncer().call(FunctionTag::applyProfile, [self] {
        if (self->mounted())
            detach(self->applyProfile(ApplyOptions{.force = false, .silence = true}),
                   QStringLiteral("applyProfileDebounce"));
    });
}

void SetupAction::updateConfigDebounce() {
    const std::shared_ptr<SetupAction> self = ref().read(setupActionProvider.notifier());
    debouncer().call(FunctionTag::updateConfig, [self] {
        if (self->mounted())
            detach(runConfigUpdate(self), QStringLiteral("updateConfigDebounce"));
    });
}

QCoro::Task<> SetupAction::runConfigUpdate(std::shared_ptr<SetupAction> self) {
    auto run = globalState().safeRun([self]() -> QCoro::Task<> {
        // Its outcome does not matter, only that it no longer writes to the core; its failure
        // ends this update too.
        if (self->_pendingApply) {
            auto pending = self->_pendingApply->result.future();
            co_await std::move(pending);
        }
        const rx::Ref r = self->ref();
        auto update = self->_setupChain.run([r, self]() -> QCoro::Task<bool> {
            const UpdateParams params = r.read(updateParamsProvider);
            if (params.tun.enable != r.read(realTunEnableProvider))
                co_return true;
            // The control interface opens only with its secret, which only a new configuration
            // carries.
            if (params.externalController != self->appliedController())
                co_return true;
            auto sending = r.read(coreControllerProvider)->updateConfig(params);
            const std::optional<QString> refusal = co_await std::move(sending);
            if (refusal)
                throw CoreOperationError(QStringLiteral("updateConfig"), *refusal);
            co_return false;
        });
        const bool tunChanged = co_await std::move(update);
        // TUN and the control interface cannot be switched on a running core; the apply takes
        // its own place in the chain.
        if (tunChanged && self->mounted()) {
            auto apply = self->applyProfileChecked(true, true);
            co_await std::move(apply);
        }
    });
    co_await std::move(run);
}

void SetupAction::fullSetup() {
    const rx::Ref r = ref();
    // Start-up's own apply reads the current profile when it runs.
    if (!r.read(initProvider))
        return;
    r.read(delayDataSourceProvider.notifier())->set({});
    detach(applyProfile(ApplyOptions{.force = true}), QStringLiteral("fullSetup"));
    r.read(logsProvider.notifier())->set(FixedList<Log>(kSwitchedProfileListLength));
    r.read(requestsProvider.notifier())->set(FixedList<TrackerInfo>(kSwitchedProfileListLength));
}

void SetupAction::autoApplyProfile() {
    const rx::Ref r = ref();
    const std::shared_ptr<SetupAction> self = r.read(setupActionProvider.notifier());
    r.read(uiServicesProvider)->afterNextFrame([self] {
        if (self->mounted())
            detach(self->applyProfile(), QStringLiteral("autoApplyProfile"));
    });
}

QCoro::Task<QString> SetupAction::getProfileWithId(qint64 profileId) {
    const rx::Ref r = ref();
    const std::shared_ptr<SetupAction> self = r.read(setupActionProvider.notifier());
    std::exception_ptr failure;
    try {
        auto inputs = r.read(setupStateProvider(profileId).future());
        const SetupState state = co_await std::move(inputs);
        auto building = self->getProfile(r.read(patchClashConfigProvider), state);
        const PreparedProfile prepared = co_await std::move(building);
        co_return prepared.yaml;
    } catch (...) {
        failure = std::current_exception();
    }
    globalState().showNotifier(errorText(failure));
    co_return QString();
}

}  // namespace ostrune
