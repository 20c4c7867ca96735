/*
 * Publishes the run time and the traffic figures for the rest of the program to read. The run time
 * is derived from the start time that the setup action holds, the traffic from two successive core
 * calls. Each core answer is stored only if the proxy is still on when it arrives.
 */
#include "actions/common_action.h"

#include "providers/derived.h"

#include "actions/setup_action.h"
#include "core/core_controller.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

void CommonAction::updateRunTime() {
    const rx::Ref r = ref();
    const std::optional<qint64> start = r.read(setupActionProvider.notifier())->startTimeMs();
    // Stays empty while there is no start time, and setting it then clears the shown run time.
    std::optional<qint64> runTime;
    if (start)
        runTime = scheduler().monotonicMs() - *start;
    r.read(runTimeProvider.notifier())->set(runTime);
}

QCoro::Task<> CommonAction::updateTraffic() {
    if (_trafficInFlight)
        co_return;
    const rx::Ref r = ref();
    const std::shared_ptr<CommonAction> keep = r.read(commonActionProvider.notifier());
    _trafficInFlight = true;
    // Clears the flag on every way out, including an exception from the core; otherwise one failed
    // read would block all later ones.
    struct Release {
        CommonAction* action;
        ~Release() { action->_trafficInFlight = false; }
    } release{this};
    const bool onlyProxy = r.read(appSettingProvider).onlyStatisticsProxy;
    CoreController* core = r.read(coreControllerProvider);
    QCoro::Task<std::optional<Traffic>> sampling = core->getTraffic(onlyProxy);
    const std::optional<Traffic> sample = co_await std::move(sampling);
    // Switched off meanwhile: the figures were reset and a late answer must not bring them back.
    if (!mounted() || !r.read(isStartProvider))
        co_return;
    r.read(trafficsProvider.notifier())->addTraffic(sample.value_or(Traffic{}));
    QCoro::Task<std::optional<Traffic>> totalling = core->getTotalTraffic(onlyProxy);
    const std::optional<Traffic> total = co_await std::move(totalling);
    if (!mounted() || !r.read(isStartProvider))
        co_return;
    r.read(totalTrafficProvider.notifier())->set(total.value_or(Traffic{}));
}

}  // namespace ostrune
