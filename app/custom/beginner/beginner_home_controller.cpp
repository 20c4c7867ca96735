/*
 * Runs the beginner home: it switches between the daily and the deep mode, closes the proxy and
 * measures nodes. applyMode is the longest path: it finds a target, lets configureMode write the
 * settings and start the probe watch, starts the proxy, tests the node and later compares the exit
 * country. Delay tests go through testTargets, which spreads its jobs over a few slots sharing one
 * TargetRun. The operation lock and the pending flag together form the busy state that turns away
 * a second action. Coroutines here hold a shared pointer to the controller and look at _disposed
 * after a wait before they go on.
 */
#include "custom/beginner/beginner_home_controller.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "common/async.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/scheduler.h"
#include "core/core_controller.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_guards.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/smart_proxy/automatic_selection.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_country.h"
#include "custom/smart_proxy/smart_proxy_probe_controller.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "models/group.h"
#include "models/profile.h"
#include "platform/system.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/network_detection.h"
#include "providers/profile_state.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

const QString kBusy = QStringLiteral("当前操作还在处理中，请稍候");

// One node under one URL, and the targets that name it.
struct TargetJob {
    QString node;
    QString url;
    QList<BeginnerProxyTarget> targets;
};

// Answers of one call that arrive within one turn of the event loop go into the delay table as
// one write and into the probe store as one change; the last ones are written when the call
// ends.
struct TargetRun {
    // Complete before the first slot starts and not changed afterwards, so the indices kept in
    // answered stay valid.
    QList<TargetJob> jobs;
    // The first job no slot has taken yet; it starts at the number of slots, because each slot is
    // given its first job directly.
    qsizetype next = 0;
    // Jobs not finished yet, failed ones included once they end. The slot that brings it to 0
    // completes done.
    qsizetype left = 0;
    Completer<Unit> done;
    QList<Delay> pending;
    // Index of the job and its answer, for the samples.
    QList<std::pair<qsizetype, qint64>> answered;
    // True while a queued flush is outstanding, which limits the queue to one at a time.
    bool posted = false;
    std::shared_ptr<ProxiesAction> proxies;
    CoreController* core = nullptr;
    // Stores the samples of the answered jobs' targets.
    std::function<void(const TargetRun&, const QList<std::pair<qsizetype, qint64>>&)> record;

    // Both lists are emptied before anything is called with their contents, so answers added
    // during those calls wait for the next flush and none is written twice.
    void flush() {
        posted = false;
        const QList<Delay> delays = std::exchange(pending, {});
        if (!delays.isEmpty() && proxies->mounted())
            proxies->setDelays(delays);
        const QList<std::pair<qsizetype, qint64>> values = std::exchange(answered, {});
        if (!values.isEmpty() && record)
            record(*this, values);
    }
    void post(const std::shared_ptr<TargetRun>& self) {
        if (posted)
            return;
        posted = true;
        // Queued, so answers handled before the event loop gets to this call share one flush. The
        // weak pointer keeps a waiting call from extending the life of a finished run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = std::weak_ptr(self)] {
                // A direct flush at the end of the call may have come first; it cleared posted,
                // and this call then has nothing to do.
                if (auto run = weak.lock(); run && run->posted)
                    run->flush();
            },
            Qt::QueuedConnection);
    }
};

// One of the slots: runs jobs one after another, taking the next as each ends.
QCoro::Task<> runTargetSlot(std::shared_ptr<TargetRun> run, qsizetype index) {
    while (index < run->jobs.size()) {
        const TargetJob job = run->jobs[index];
        // Empty means the request itself failed; -1 means the core answered without a delay. Only
        // the second is recorded as a sample.
        std::optional<qint64> value;
        try {
            QCoro::Task<Delay> measuring = run->core->getDelay(job.url, job.node);
            const Delay delay = co_await std::move(measuring);
            value = delay.value.value_or(-1);
        } catch (...) {
            // A broken channel says nothing about the node: shown as failed, not stored.
            commonPrint().log(QStringLiteral("beginner target delay test failed: ") +
                                  errorText(std::current_exception()),
                              LogLevel::warning);
        }
        if (run->proxies->mounted()) {
            // 0 would read as a test still running.
            run->pending.append(Delay{job.node, job.url, value && *value != 0 ? *value : -1});
            run->post(run);
        }
        if (value) {
            // The samples get the answer as it came, while the delay table above gets -1 in place
            // of 0.
            run->answered.append({index, *value});
            run->post(run);
        }
        // With 7 jobs and 3 slots, the slots begin at 0, 1 and 2 and the first to finish takes 3.
        // When no job is left, index becomes the list's size and the loop ends. No wait lies
        // between the test of next and its increment, so two slots cannot take the same job.
        index = run->next < run->jobs.size() ? run->next++ : run->jobs.size();
        if (--run->left == 0)
            run->done.complete(Unit{});
    }
}

}  // namespace

// The exit country is compared only with an answer that came after the switch-on: the check
// must have been running since.
struct BeginnerHomeController::CountryTip {
    bool sawLoading = false;
    // The listener captures the tip that owns this subscription, so it is closed explicitly, by
    // the tip's timer or by _dispose, instead of being left to the destructor.
    rx::Subscription<NetworkDetectionState> watch;
};

BeginnerHomeController::BeginnerHomeController(rx::Ref ref) : _ref(std::move(ref)) {}

BeginnerHomeController::~BeginnerHomeController() = default;

// Needs a controller already owned by a shared pointer, since weak_from_this gives nothing inside
// the constructor. The listeners hold only weak pointers and so do not keep the controller alive.
void BeginnerHomeController::_listen() {
    const std::weak_ptr<BeginnerHomeController> weak = weak_from_this();
    const auto invalidating = [weak](const auto&) {
        if (auto self = weak.lock())
            self->_invalidate();
    };
    const auto releasing = [weak](const auto&) {
        if (auto self = weak.lock())
            self->releaseLaneAutomation();
    };
    // These three changes reset the failure count and the time of the last action but leave the
    // automation on; the listeners after them switch it off.
    _ref.listen(currentProfileIdProvider, invalidating);
    _ref.listen(beginnerHomeProvider, invalidating);
    _ref.listen(isStartProvider, invalidating);
    const std::shared_ptr<AutomaticSelection> automatic = _ref.read(automaticSelectionProvider);
    _ref.listen(selectedMapProvider, [weak, automatic](const auto&) {
        // The engine's own switches are no user taking over.
        auto self = weak.lock();
        if (self && !automatic->active())
            self->releaseLaneAutomation();
    });
    // Narrowed to the two fields that show a mode switch: edits elsewhere in the configuration do
    // not end the automation.
    _ref.listen(patchClashConfigProvider.select([](const PatchClashConfig& config) {
        return std::pair{config.mode, config.tun.enable};
    }),
                releasing);
    _ref.listen(currentPageLabelProvider, [weak](const PageLabel& page) {
        auto self = weak.lock();
        if (self && page == PageLabel::dashboard)
            self->releaseLaneAutomation();
    });
}

// A waiting coroutine can keep the object alive past this point; the flag tells it to stop when it
// resumes.
void BeginnerHomeController::_dispose() {
    _disposed = true;
    if (_countryTip)
        _countryTip->watch.close();
}

void BeginnerHomeController::_invalidate() {
    ++_laneGeneration;
    _aiFailures = 0;
    _lastAiActionMs.reset();
}

// Goes further than _invalidate by ending the automation, but leaves _lastAiActionMs as it is.
void BeginnerHomeController::releaseLaneAutomation() {
    ++_laneGeneration;
    _laneAutomation = false;
    _aiFailures = 0;
}

// The presets and the probe candidates are keyed by text, so id 12 becomes "12".
std::optional<QString> BeginnerHomeController::_profileKey() const {
    const std::optional<qint64> id = _ref.read(currentProfileIdProvider);
    return id ? std::optional(QString::number(*id)) : std::nullopt;
}

// No profile, or one without an entry yet, gives a default preset.
BeginnerProfilePreset BeginnerHomeController::_currentPreset() const {
    const std::optional<QString> key = _profileKey();
    if (!key)
        return {};
    return _ref.read(beginnerHomeProvider).profiles.value(*key);
}

// Two sources, because they cover different spans: the flag is set during all of applyMode, its
// picker and permission dialog included, while the lock is held only during the actual work.
bool BeginnerHomeController::_busy() const {
    return _ref.read(beginnerHomeOperationNotifier).has_value() ||
           _ref.read(beginnerApplyPendingProvider);
}

void BeginnerHomeController::_notify(const QString& text) const {
    globalState().showNotifier(text);
}

// Empty when nothing has been saved for the mode, which makes applyMode ask the picker.
std::optional<BeginnerProxyTarget> BeginnerHomeController::targetFor(BeginnerHomeMode mode) const {
    const BeginnerProfilePreset preset = _currentPreset();
    return mode == BeginnerHomeMode::deep ? preset.deep : preset.daily;
}

// Files the target under the profile current at this moment, so a switch to the target's own
// profile has to come first. The preset is read and written back within the update, which
// preserves the other mode's target.
void BeginnerHomeController::saveTarget(BeginnerHomeMode mode, const BeginnerProxyTarget& target) {
    const std::optional<QString> key = _profileKey();
    if (!key)
        return;
    _ref.read(beginnerHomeProvider.notifier())->update([&](BeginnerHomeProps props) {
        BeginnerProfilePreset preset = props.profiles.value(*key);
        if (mode == BeginnerHomeMode::deep)
            preset.deep = target;
        else
            preset.daily = target;
        props.profiles.insert(*key, preset);
        return props;
    });
}

void BeginnerHomeController::updateModules(const QList<BeginnerHomeModule>& modules) {
    _ref.read(beginnerHomeProvider.notifier())->update([&](BeginnerHomeProps props) {
        props.modules = modules;
        return props;
    });
}

// Everything the user can cancel comes first: the running mode's watch and settings are left alone
// until the target is known and the permission question is answered. The busy check and the flag
// have no wait between them, so two calls cannot both get through.
QCoro::Task<> BeginnerHomeController::applyMode(BeginnerHomeMode mode, TargetPicker pick) {
    if (_busy()) {
        _notify(kBusy);
        co_return;
    }
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    // Held to the end on every path, so a second switch or a close waits its turn.
    const beginner::FlagGuard pending(_ref.read(beginnerApplyPendingProvider.notifier()));
    if (!_ref.read(currentProfileProvider)) {
        _ref.read(currentPageLabelProvider.notifier())->toProfiles();
        _notify(QStringLiteral("请先添加一个订阅配置"));
        co_return;
    }
    std::optional<BeginnerProxyTarget> target = targetFor(mode);
    // A saved target skips the picker. Without a picker there is nobody to ask, and the call ends
    // silently.
    if (!target) {
        if (!pick)
            co_return;
        QCoro::Task<std::optional<BeginnerProxyTarget>> picking = pick(mode);
        target = co_await std::move(picking);
        if (!target || _disposed)
            co_return;
    }
    // Deep mode needs the permission only while TUN is not yet on; with TUN running, neither the
    // check nor the question appears.
    if (mode == BeginnerHomeMode::deep && !_ref.read(realTunEnableProvider)) {
        System* system = _ref.read(systemProvider);
        QCoro::Task<bool> checking = system->checkIsAdmin();
        const bool admin = co_await std::move(checking);
        if (_disposed)
            co_return;
        if (!admin) {
            StyledText text = styledText(
                QStringLiteral("深度代理用虚拟网卡接管全部网络，需要管理员权限。\n\n"
                               "点「继续」后：若弹出系统密码框，请输入这台电脑的开机密码完成授权；"
                               "若没有弹框，说明之前已经授权过，会直接开启。"));
            QCoro::Task<std::optional<bool>> asking = globalState().showMessage(
                std::move(text), MessageOptions{.title = QStringLiteral("深度代理需要管理员权限"),
                                                .confirmText = QStringLiteral("继续"),
                                                .cancelText = QStringLiteral("取消"),
                                                .cancelable = true});
            const std::optional<bool> answer = co_await std::move(asking);
            // A dialog closed without an answer gives an empty value, which differs from true and
            // counts as a refusal.
            if (answer != true || _disposed)
                co_return;
        }
    }
    // The watch of the running mode ends only now that the switch goes ahead.
    _ref.read(smartProxyProbeControllerProvider)->release();
    QCoro::Task<bool> configuring = configureMode(mode, *target);
    if (!co_await std::move(configuring) || _disposed)
        co_return;

    // Not taken earlier on purpose: the picker above can start testFailoverTargets, which refuses
    // while this lock is held. The pending flag alone guards the time before.
    const beginner::OperationGuard lock(_ref.read(beginnerHomeOperationNotifier.notifier()),
                                        BeginnerHomeOperation::enabling(mode));
    const std::shared_ptr<SetupAction> setup = _ref.read(setupActionProvider.notifier());
    QCoro::Task<bool> starting = setup->updateStatus(true, !_ref.read(initProvider));
    const bool started = co_await std::move(starting);
    if (_disposed)
        co_return;
    if (!started) {
        // In deep mode, TUN still being off points to the missing permission, so the guide is
        // shown instead of the general message.
        if (mode == BeginnerHomeMode::deep && !_ref.read(realTunEnableProvider))
            _maybeShowDeepPermissionGuide(mode);
        else
            _notify(QStringLiteral("代理配置未能应用，请检查配置后重试"));
        co_return;
    }
    // Passes false because this call already holds both the flag and the lock; with true,
    // testTarget would find the home busy and refuse.
    QCoro::Task<> testing = testTarget(mode, SmartProxyProbeEventType::applyModeProbe, false);
    co_await std::move(testing);
    if (_disposed)
        co_return;
    // The exit address is asked for again; the tip compares only what this check answers.
    _countryTip = std::make_shared<CountryTip>();
    // A check already under way counts as seen, as its change to loading lies before the listener
    // that is added later.
    _countryTip->sawLoading = _ref.read(networkDetectionProvider).isLoading;
    _ref.read(checkIpNumProvider.notifier())->add();
    // The start can succeed with TUN still off. The guide and the note below test opposite states
    // without a wait between them, so deep mode shows exactly one of the two.
    _maybeShowDeepPermissionGuide(mode);
    if (mode == BeginnerHomeMode::deep && _ref.read(realTunEnableProvider))
        _notify(QStringLiteral("深度代理已开启"));
    _maybeShowCountryMismatchTip(*target);
}

QCoro::Task<bool> BeginnerHomeController::configureMode(BeginnerHomeMode mode,
                                                        BeginnerProxyTarget target) {
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    const std::optional<qint64> current = _ref.read(currentProfileIdProvider);
    // A target without a profile id belongs to the current profile.
    const std::optional<qint64> profileId = target.profileId ? target.profileId : current;
    if (!profileId)
        co_return false;
    // The switch comes before saveTarget, which files under the current id. The target's profile
    // is looked up first, so a deleted one ends the call with the current profile unchanged.
    if (profileId != current) {
        if (!ProfilesExt::getProfile(_ref.read(profilesProvider), *profileId)) {
            _notify(QStringLiteral("目标厂商配置不存在"));
            co_return false;
        }
        _ref.read(currentProfileIdProvider.notifier())->set(*profileId);
    }
    // Read again, since the current profile may have just changed.
    if (!_profileKey() || !_ref.read(currentProfileProvider))
        co_return false;
    saveTarget(mode, target);
    _ref.read(profilesActionProvider.notifier())
        ->updateCurrentSelectedMap(target.groupName, target.proxyName);
    const std::shared_ptr<SmartProxyProbeController> probes =
        _ref.read(smartProxyProbeControllerProvider);
    probes->markManualSelect();
    QCoro::Task<bool> changing = _ref.read(setupActionProvider.notifier())->changeMode(Mode::rule);
    if (!co_await std::move(changing) || _disposed)
        co_return false;
    // The two modes exclude each other: daily sets the system proxy on and TUN off, deep the
    // reverse. Both are written each time, so nothing of the previous mode stays on.
    _ref.read(networkSettingProvider.notifier())->update([&](NetworkProps props) {
        props.systemProxy = mode == BeginnerHomeMode::daily;
        return props;
    });
    _ref.read(patchClashConfigProvider.notifier())->update([&](PatchClashConfig config) {
        config.tun.enable = mode == BeginnerHomeMode::deep;
        return config;
    });
    probes->activate(beginner::policyOf(mode), target);
    // Comes after the writes above because they change the very things _listen watches, and its
    // listeners set this flag to false.
    _laneAutomation = true;
    co_return true;
}

QCoro::Task<> BeginnerHomeController::closeProxy() {
    if (_busy()) {
        _notify(kBusy);
        co_return;
    }
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    const beginner::OperationGuard lock(_ref.read(beginnerHomeOperationNotifier.notifier()),
                                        BeginnerHomeOperation::closing());
    // The result is not looked at: the system proxy and TUN are both switched off afterwards,
    // whichever mode had been running.
    QCoro::Task<bool> stopping = _ref.read(setupActionProvider.notifier())->updateStatus(false);
    co_await std::move(stopping);
    if (_disposed)
        co_return;
    _ref.read(networkSettingProvider.notifier())->update([](NetworkProps props) {
        props.systemProxy = false;
        return props;
    });
    _ref.read(patchClashConfigProvider.notifier())->update([](PatchClashConfig config) {
        config.tun.enable = false;
        return config;
    });
    // The exit address can differ once the proxy is off, so it is asked for again.
    _ref.read(checkIpNumProvider.notifier())->add();
}

// manageOperation is true for a test started on its own, which checks for a busy home and takes
// the lock itself. A caller already holding the lock passes false.
QCoro::Task<> BeginnerHomeController::testTarget(BeginnerHomeMode mode,
                                                 SmartProxyProbeEventType eventType,
                                                 bool manageOperation) {
    if (manageOperation && _busy()) {
        _notify(kBusy);
        co_return;
    }
    const std::optional<BeginnerProxyTarget> target = targetFor(mode);
    if (!target)
        co_return;
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    // Optional because the lock is taken in one case only; emplace builds it in place, as the
    // guard can be neither copied nor moved. It lives until the test below has ended.
    std::optional<beginner::OperationGuard> lock;
    if (manageOperation)
        lock.emplace(_ref.read(beginnerHomeOperationNotifier.notifier()),
                     BeginnerHomeOperation::testing(mode));
    QCoro::Task<> testing = testTargets({*target}, eventType);
    co_await std::move(testing);
}

// The override comes first, then the URL derived from the group's own one or the setting, then the
// built-in page. An override of blanks alone counts as none.
QString BeginnerHomeController::_testUrlFor(const BeginnerProxyTarget& target,
                                            const std::optional<QString>& testUrlOverride) const {
    if (testUrlOverride && !testUrlOverride->trimmed().isEmpty())
        return testUrlOverride->trimmed();
    const std::optional<Group> group =
        GroupsExt::getGroup(_ref.read(groupsProvider), target.groupName);
    return beginner::defaultProbeUrl(
        _ref.read(realTestUrlProvider(group ? group->testUrl : std::nullopt)));
}

QCoro::Task<> BeginnerHomeController::testTargets(QList<BeginnerProxyTarget> targets,
                                                  SmartProxyProbeEventType eventType,
                                                  std::optional<QString> testUrlOverride) {
    // The last target of a group and node wins; the order of first appearance stays.
    QList<QString> order;
    QHash<QString, BeginnerProxyTarget> byKey;
    for (const BeginnerProxyTarget& target : targets) {
        const QString key = target.groupName + QLatin1Char('\n') + target.proxyName;
        if (!byKey.contains(key))
            order.append(key);
        byKey.insert(key, target);
    }
    // Has to return here: without jobs no slot would start, done would stay incomplete and the
    // wait below would not end.
    if (order.isEmpty())
        co_return;
    const std::shared_ptr<BeginnerHomeController> keep = shared_from_this();
    auto run = std::make_shared<TargetRun>();
    run->proxies = _ref.read(proxiesActionProvider.notifier());
    // A node under one URL is tested once, however many targets name it.
    QHash<QString, qsizetype> jobOf;
    // Targets (A, n), (B, n) and (A, n) leave two keys. If A and B resolve to the same URL, they
    // make one job with two targets; with different URLs, n is tested twice.
    for (const QString& key : order) {
        const BeginnerProxyTarget& target = byKey[key];
        const QString url = _testUrlFor(target, testUrlOverride);
        const QString jobKey = target.proxyName + QLatin1Char('\n') + url;
        auto found = jobOf.constFind(jobKey);
        if (found == jobOf.constEnd()) {
            jobOf.insert(jobKey, run->jobs.size());
            run->jobs.append(TargetJob{target.proxyName, url, {target}});
        } else {
            run->jobs[*found].targets.append(target);
        }
    }
    // The 0 marks are written before any slot starts, as they would otherwise overwrite answers
    // that have already arrived.
    QList<Delay> running;
    for (const TargetJob& job : run->jobs)
        running.append(Delay{job.node, job.url, 0});
    run->proxies->setDelays(running);

    const std::weak_ptr<BeginnerHomeController> weak = weak_from_this();
    run->core = _ref.read(coreControllerProvider);
    // The run comes in as a parameter instead of being captured: a shared pointer to it inside its
    // own member would keep it alive forever. The controller is held weakly and may be gone when
    // answers arrive.
    run->record = [weak, eventType](const TargetRun& run,
                                    const QList<std::pair<qsizetype, qint64>>& values) {
        auto self = weak.lock();
        if (!self || self->_disposed)
            return;
        QList<ProbeRecord> records;
        for (const auto& [index, value] : values) {
            const TargetJob& job = run.jobs[index];
            for (const BeginnerProxyTarget& target : job.targets)
                records.append(ProbeRecord{target, value, job.url});
        }
        self->_recordProbes(records, eventType);
    };
    // The counters must be set before the first slot is started, because a QCoro task runs at once
    // up to its first real wait and may already use them.
    run->left = run->jobs.size();
    const qsizetype slotCount = std::min(testsInFlight, run->jobs.size());
    run->next = slotCount;
    for (qsizetype i = 0; i < slotCount; ++i)
        detach(runTargetSlot(run, i), QStringLiteral("testTargets"));
    QCoro::Task<Unit> waiting = run->done.future();
    co_await std::move(waiting);
    // The queued flush may not have run yet, and testFailoverTargets reads the delay table as soon
    // as this call returns.
    run->flush();
    if (!_disposed)
        _ref.read(sortNumProvider.notifier())->add();
}

// The samples are filed under the profile current when the answers arrive. A target that yields no
// candidate is left out, and the store is not touched when none remains.
void BeginnerHomeController::_recordProbes(const QList<ProbeRecord>& records,
                                           SmartProxyProbeEventType eventType) {
    const std::optional<QString> key = _profileKey();
    if (!key || records.isEmpty())
        return;
    // One time and one store change for the lot: they arrived together.
    const QDateTime now = scheduler().now();
    QList<SmartProxyProbeSample> samples;
    samples.reserve(records.size());
    for (const ProbeRecord& record : records) {
        const std::optional<SmartProxyCandidate> candidate =
            candidateFromTarget(*key, record.target);
        if (candidate) {
            samples.append(
                SmartProxyProbeSample::delay(*candidate, now, record.value, eventType, record.url));
        }
    }
    if (!samples.isEmpty())
        _ref.read(smartProxyProbeStoreProvider.notifier())->addAll(samples);
}

void BeginnerHomeController::_maybeShowDeepPermissionGuide(BeginnerHomeMode mode) {
    if (mode != BeginnerHomeMode::deep || _ref.read(realTunEnableProvider))
        return;
    StyledText text = styledText(
        QStringLiteral("通常是没有完成管理员授权。\n\n"
                       "请重新点击「深度代理」，并在系统弹出的密码框里输入这台电脑的开机密码；"
                       "若一直没有弹框，请确认 Ostrune 已拖入「应用程序」文件夹后再试。"));
    // Detached, so applyMode can finish and release its lock while the dialog is still open. The
    // text is a parameter and not a capture: the lambda object is destroyed at the end of this
    // statement, whereas parameters live in the coroutine's own frame.
    detach(
        [](StyledText text) -> QCoro::Task<> {
            QCoro::Task<std::optional<bool>> showing = globalState().showMessage(
                std::move(text), MessageOptions{.title = QStringLiteral("深度代理未能开启"),
                                                .confirmText = QStringLiteral("知道了"),
                                                .cancelText = std::nullopt,
                                                .cancelable = false});
            co_await std::move(showing);
        }(std::move(text)),
        QStringLiteral("deep permission guide"));
}

void BeginnerHomeController::_maybeShowCountryMismatchTip(const BeginnerProxyTarget& target) {
    // The listener and the timer share this copy, so a later applyMode that replaces _countryTip
    // does not disturb them.
    const std::shared_ptr<CountryTip> tip = _countryTip;
    if (!tip)
        return;
    tip->watch = globalState().container().listen(networkDetectionProvider,
                                                  [tip](const NetworkDetectionState& state) {
                                                      if (state.isLoading)
                                                          tip->sawLoading = true;
                                                  });
    const std::weak_ptr<BeginnerHomeController> weak = weak_from_this();
    const QString node = target.proxyName;
    // One look after the delay instead of a reaction to each change. The watch is closed first, so
    // it ends whether or not a tip is shown.
    scheduler().schedule(std::chrono::milliseconds(countryTipDelayMs), [weak, tip, node] {
        tip->watch.close();
        auto self = weak.lock();
        if (!self || self->_disposed || !tip->sawLoading)
            return;
        const NetworkDetectionState state = self->_ref.read(networkDetectionProvider);
        // A check still running, or one that ended without an address, proves nothing about the
        // exit, so no tip appears.
        if (state.isLoading || !state.ipInfo)
            return;
        // A node name without a recognisable country gives no code and no tip. The comparison
        // ignores case: "jp" matches "JP", while a node inferred as HK with an exit in US brings
        // the message.
        const std::optional<QString> code = inferSmartProxyCountryCode(node);
        if (code && code->toUpper() != state.ipInfo->countryCode.toUpper())
            self->_notify(QStringLiteral("看起来没有切换成功，建议重试或切换深度代理"));
    });
}

}  // namespace ostrune
