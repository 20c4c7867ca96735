/*
 * Measures nodes of a profile that need not be the loaded one: it makes that profile current,
 * applies it, runs the shared testTargets and then goes back to the profile from before.
 * testTargets leaves its answers in the delay table, and _captureFailoverDelays copies them from
 * there into the failover store. The id in the store's keys keeps equal node names of different
 * profiles apart. If the profile is already current, the test runs without a switch or a lock.
 */
#include "custom/beginner/beginner_failover_tests.h"

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_guards.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/smart_proxy/smart_proxy_probe_controller.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune {

namespace beginner {

// Id 7, URL u and node n give "7\nu\nn". The name stands last, so a line break in it cannot shift
// the id or the URL.
QString failoverDelayKey(qint64 profileId, const QString& proxyName, const QString& testUrl) {
    return QString::number(profileId) + QLatin1Char('\n') + testUrl + QLatin1Char('\n') + proxyName;
}

}  // namespace beginner

// The whole batch goes in within one update, on top of the map as it is then: keys outside the
// batch keep their values.
void FailoverDelayStore::setAll(const QMap<QString, std::optional<qint64>>& entries) {
    update([&](QMap<QString, std::optional<qint64>> all) {
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
            all.insert(it.key(), it.value());
        return all;
    });
}

const rx::NotifierProvider<FailoverDelayStore> failoverDelayStoreProvider{
    "failoverDelayStoreProvider", {rx::keepAlive}};

// Must get the same URL the test ran with, as the delay table is looked up by URL first. A target
// without a value there is stored as -1; left out, it would keep the 0 set at the start and look
// as if its test were still running.
void BeginnerHomeController::_captureFailoverDelays(qint64 profileId,
                                                    const QList<BeginnerProxyTarget>& targets,
                                                    const QString& url) {
    const DelayMap delays = _ref.read(delayDataSourceProvider);
    const QMap<QString, std::optional<qint64>> measured = delays.value(url);
    QMap<QString, std::optional<qint64>> entries;
    for (const BeginnerProxyTarget& target : targets) {
        const std::optional<qint64> value = measured.value(target.proxyName);
        entries.insert(beginner::failoverDelayKey(profileId, target.proxyName, url),
                       value ? value : std::optional<qint64>(-1));
    }
    _ref.read(failoverDelayStoreProvider.notifier())->setAll(entries);
}

QCoro::Task<FailoverTestResult> BeginnerHomeController::testFailoverTargets(
    qint64 profileId, QList<BeginnerProxyTarget> targets) {
    // A switch waiting in its picker is where this is called from: only a held lock refuses.
    if (_ref.read(beginnerHomeOperationNotifier).has_value()) {
        _notify(QStringLiteral("当前操作还在处理中，请稍候"));
        co_return FailoverTestResult::refused;
    }
    if (targets.isEmpty())
        co_return FailoverTestResult::tested;
    // The waits below can outlast the last outside owner; this copy keeps the controller's members
    // valid until the coroutine ends.
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    const std::optional<qint64> previous = _ref.read(currentProfileIdProvider);
    // One URL for everything: passed to testTargets as the override, it takes the place of a
    // group's own test URL, so the marks, the measurements and the capture all use the same keys.
    const QString url = beginner::defaultProbeUrl(_ref.read(realTestUrlProvider(std::nullopt)));
    const std::shared_ptr<FailoverDelayStore> store =
        _ref.read(failoverDelayStoreProvider.notifier());
    // Gives all targets one value: 0 when the test begins, -1 when it could not be done.
    const auto mark = [&](std::optional<qint64> value) {
        QMap<QString, std::optional<qint64>> entries;
        for (const BeginnerProxyTarget& target : targets)
            entries.insert(beginner::failoverDelayKey(profileId, target.proxyName, url), value);
        store->setAll(entries);
    };
    mark(0);

    // The profile is already loaded, so the watch can stay as it is. With no current profile the
    // comparison is false and the profile is loaded below.
    if (previous == profileId) {
        QCoro::Task<> testing = testTargets(targets, SmartProxyProbeEventType::manualTest, url);
        co_await std::move(testing);
        if (!_disposed)
            _captureFailoverDelays(profileId, targets, url);
        co_return FailoverTestResult::tested;
    }

    // Held until the coroutine ends, so the home stays busy through the switch back as well.
    const beginner::OperationGuard lock(_ref.read(beginnerHomeOperationNotifier.notifier()),
                                        BeginnerHomeOperation::testingBackups());
    const std::shared_ptr<SmartProxyProbeController> probes =
        _ref.read(smartProxyProbeControllerProvider);
    // The profile switch ends the watch; it comes back with the profile.
    const auto watched = probes->watched();
    const std::shared_ptr<SetupAction> setup = _ref.read(setupActionProvider.notifier());
    // Dereferences previous, so it may be called only when there was a profile before.
    const auto restore = [this, previous, setup]() -> QCoro::Task<bool> {
        _ref.read(currentProfileIdProvider.notifier())->set(*previous);
        QCoro::Task<bool> applying = setup->applyProfileChecked(true, true);
        co_return co_await std::move(applying);
    };

    // Stays false both when applying reports failure and when it throws; either way the targets
    // are marked failed and the old profile is brought back.
    bool loaded = false;
    std::exception_ptr error;
    try {
        _ref.read(currentProfileIdProvider.notifier())->set(profileId);
        QCoro::Task<bool> applying = setup->applyProfileChecked(true, true);
        loaded = co_await std::move(applying);
    } catch (...) {
        // A damaged file: nothing of that profile can be tested.
        commonPrint().log(QStringLiteral("Loading a profile for a backup test failed: ") +
                              errorText(std::current_exception()),
                          LogLevel::warning);
    }
    if (_disposed)
        co_return FailoverTestResult::refused;
    try {
        if (loaded) {
            QCoro::Task<> testing = testTargets(targets, SmartProxyProbeEventType::manualTest, url);
            co_await std::move(testing);
            if (_disposed)
                co_return FailoverTestResult::refused;
            _captureFailoverDelays(profileId, targets, url);
        } else {
            mark(-1);
            _notify(QStringLiteral("该厂商配置暂不可读取"));
        }
    } catch (...) {
        // Kept rather than thrown on, because the earlier profile has to be restored first.
        error = std::current_exception();
    }
    if (_disposed)
        co_return FailoverTestResult::refused;
    if (error)
        mark(-1);
    bool restored = true;
    // Without an earlier profile there is nothing to go back to, and restored keeps its initial
    // true.
    if (previous) {
        try {
            QCoro::Task<bool> restoring = restore();
            restored = co_await std::move(restoring);
        } catch (...) {
            restored = false;
            commonPrint().log(QStringLiteral("Restoring the profile after a backup test failed: ") +
                                  errorText(std::current_exception()),
                              LogLevel::warning);
        }
        if (_disposed)
            co_return FailoverTestResult::refused;
        // The watched target belongs to the earlier profile, so it is watched again only once that
        // profile has been applied.
        if (restored && watched)
            probes->activate(watched->first, watched->second);
    }
    // Comes before the check of restored: if both the test and the restoring failed, the caller
    // gets the test's exception and not restoreFailed.
    if (error)
        std::rethrow_exception(error);
    if (!restored) {
        _notify(QStringLiteral("备用线路检测后未能恢复当前配置，请重新启用模式"));
        co_return FailoverTestResult::restoreFailed;
    }
    co_return loaded ? FailoverTestResult::tested : FailoverTestResult::unreadable;
}

}  // namespace ostrune
