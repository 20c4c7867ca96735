/*
 * Turns the current profile and settings into a configuration, hands it to the core, and starts or
 * stops the core's listener. An apply runs from applyProfileChecked through _setupConfig and
 * getProfile to coreStep, with globalInApply added for global mode. Two counters guard the waits:
 * _generation marks an apply stale when its inputs change or a newer apply begins, and _runEpoch
 * does the same for starts and stops. After a wait, code must check the matching counter before it
 * writes. Starting applies first and opens the listener afterwards; stopping clears the runtime
 * state before it asks the core.
 */
#include "actions/setup_action.h"

#include "actions/common_action.h"
#include "actions/controller_secret.h"
#include "actions/core_action.h"
#include "actions/global_state.h"
#include "actions/proxies_action.h"
#include "builder/make_real_profile.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/file_ext.h"
#include "common/script_runner.h"
#include "common/state_error.h"
#include "common/utils.h"
#include "common/worker_task.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "models/record_json.h"
#include "models/script.h"
#include "models/tun.h"
#include "net/profile_file_ops.h"
#include "net/request.h"
#include "platform/system.h"
#include "providers/active_lane_routes.h"
#include "providers/choose_global_route.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/network_detection.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "storage/credential_store.h"

namespace ostrune {

namespace {

const QString kGlobalGroup = QStringLiteral("GLOBAL");

// The result points into the list passed in, so it is valid only while that list lives unchanged.
// Null means that the core reported no such group.
const Group* findGlobalGroup(const QList<Group>& groups) {
    for (const Group& group : groups) {
        if (group.name == kGlobalGroup)
            return &group;
    }
    return nullptr;
}

}  // namespace

// One apply: what it started from and how it checks that nothing overtook it.
struct SetupAction::ApplyRun {
    // Owns the action, so that the steps of a run can use it after any wait.
    std::shared_ptr<SetupAction> self;
    rx::Ref r;
    // The value of _generation this run counts as its own. It is moved forward once, in
    // globalInApplySteps, after the run itself has changed the stored selection.
    qint64 generation = 0;
    std::optional<qint64> profileId;
    std::optional<Profile> profile;
    // The kept values are the settings as read after the profile download. inputsUnchanged
    // compares them with the stored ones to tell a real change from a generation that merely moved
    // on.
    PatchClashConfig kept;
    QMap<QString, QString> keptSelection;
    BeginnerHomeProps keptBeginner;
    AdminOutcome admin;
    // The overrides applied: the kept ones with the TUN switch the administrator step allowed.
    PatchClashConfig patch;

    // Both parts must hold: no input has changed and no later apply has begun, and the profile is
    // still the one this run started with.
    bool isCurrent() const {
        return self->_generation == generation && r.read(currentProfileIdProvider) == profileId;
    }
};

Unit SetupAction::build() {
    const rx::Ref r = ref();
    // Change notifications come only for values that differ, so storing an equal value leaves an
    // apply in progress alone.
    const auto raise = [this](const auto&) { ++_generation; };
    r.listen(currentProfileIdProvider, raise);
    r.listen(beginnerHomeProvider, raise);
    r.listen(patchClashConfigProvider, raise);
    r.listen(selectedMapProvider, raise);
    return {};
}

// Coroutines here hold this pointer in a local before they wait. Without it the action could be
// destroyed during the wait, and the members used afterwards would be gone.
std::shared_ptr<SetupAction> SetupAction::self() const {
    return ref().read(setupActionProvider.notifier());
}

// Gives a future of the recorded apply's result, or nothing when no apply is recorded. The caller
// waits on the outcome without starting an apply.
std::optional<QCoro::Task<bool>> SetupAction::pendingApply() const {
    if (!_pendingApply)
        return std::nullopt;
    return _pendingApply->result.future();
}

// ---- applying the current profile ----

QCoro::Task<> SetupAction::applyProfile(ApplyOptions options) {
    QCoro::Task<bool> applying = applyProfileChecked(options.force, options.silence);
    co_await std::move(applying);
}

QCoro::Task<bool> SetupAction::applyProfileChecked(bool force, bool silence) {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    const std::optional<qint64> profileId = r.read(currentProfileIdProvider);
    // A request with unchanged inputs joins the running apply and gets its result or its error.
    // The force and silence of the joining request then have no effect; those of the first one
    // count.
    if (_pendingApply && _pendingApply->generation == _generation &&
        _pendingApply->profileId == profileId) {
        QCoro::Task<bool> shared = _pendingApply->result.future();
        co_return co_await std::move(shared);
    }
    // Runs at the end of coreStep, once the core has the new configuration. The groups are
    // reloaded before the providers are synchronised, and an apply skipped for an equal hash runs
    // neither.
    const auto completion = [r]() -> QCoro::Task<> {
        QCoro::Task<> groups = r.read(proxiesActionProvider.notifier())->updateGroups();
        co_await std::move(groups);
        QCoro::Task<> providers = r.read(providersProvider.notifier())->syncProviders();
        co_await std::move(providers);
    };
    // Recorded before the apply starts: it may run on synchronously into steps that move the
    // generation on again (a core restart), and a later request must not share it then. Its
    // first step raises the generation by one.
    Completer<bool> result;
    // With _generation at 4 this records 5, and _setupConfig then raises the counter to 5, so a
    // second request matches. If a setting changes, the counter goes to 6 and the next request
    // starts an apply of its own.
    _pendingApply = PendingApply{result, _generation + 1, profileId};
    QCoro::Task<bool> running = _setupConfig(force, completion, silence);
    std::exception_ptr error;
    bool value = false;
    try {
        value = co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    // A newer apply may have replaced the record during the wait, and that record must stay. The
    // reset comes before the result is completed, so a waiter that asks for another apply on
    // resuming does not join this finished one.
    if (_pendingApply && _pendingApply->result.sameAs(result))
        _pendingApply.reset();
    if (error) {
        // The error goes to the requests that joined as well as to the caller of this one.
        result.completeError(error);
        std::rethrow_exception(error);
    }
    result.complete(value);
    co_return value;
}

// Compares values where isCurrent compares the counter. It is for the cases in which the apply's
// own steps moved the counter on: a restart of the core, or the storing of the global exit. The
// caller passes the selection it expects, as the second case changes it.
bool SetupAction::inputsUnchanged(const ApplyRun& run,
                                  const QMap<QString, QString>& expectedSelection) const {
    const rx::Ref r = ref();
    return r.read(currentProfileIdProvider) == run.profileId &&
           r.read(patchClashConfigProvider) == run.kept &&
           r.read(beginnerHomeProvider) == run.keptBeginner &&
           r.read(selectedMapProvider) == expectedSelection;
}

QCoro::Task<bool> SetupAction::_setupConfig(bool force, std::function<QCoro::Task<>()> completion,
                                            bool silence) {
    auto run = std::make_shared<ApplyRun>(ApplyRun{.self = self(), .r = ref()});
    const rx::Ref& r = run->r;
    // Raising the counter makes any earlier apply stale, so that it gives up at its next check. No
    // wait may come before this line, because applyProfileChecked has already recorded the new
    // value.
    run->generation = ++_generation;
    run->profileId = r.read(currentProfileIdProvider);

    std::optional<Profile> profile = r.read(currentProfileProvider);
    if (profile) {
        Request* http = r.read(requestProvider);
        CoreController* core = r.read(coreControllerProvider);
        const ConfigValidator validate = [core](QString path) {
            return core->validateConfig(std::move(path));
        };
        QCoro::Task<std::optional<Profile>> updating =
            ProfileExtension::checkAndUpdateAndCopy(*profile, *http, validate);
        const std::optional<Profile> updated = co_await std::move(updating);
        if (!run->isCurrent())
            co_return false;
        // An empty result means there is nothing newer to store, and the apply goes on with the
        // profile read above.
        if (updated) {
            profile = updated;
            r.read(profilesProvider.notifier())->put(*updated);
        }
    } else if (!run->isCurrent()) {
        co_return false;
    }
    run->profile = profile;
    commonPrint().log(QStringLiteral("setup ===> ") +
                      (profile ? QString::number(profile->id) : QStringLiteral("null")));

    // Read only after the download, with no wait since the last check, so these values belong to
    // this run's generation. A change made from here on raises the counter and ends the run.
    run->kept = r.read(patchClashConfigProvider);
    run->keptSelection = r.read(selectedMapProvider);
    run->keptBeginner = r.read(beginnerHomeProvider);

    QCoro::Task<AdminOutcome> asking =
        _requestAdmin(run->kept.tun.enable, [run] { return run->isCurrent(); });
    run->admin = co_await std::move(asking);
    if (run->admin.restarted) {
        // The restart as the privileged copy applied again; this apply stands only if it would
        // have applied the same.
        if (*run->admin.restarted)
            co_return inputsUnchanged(*run, run->keptSelection);
        co_return false;
    }
    if (!run->admin.allowed)
        co_return false;
    if (!run->isCurrent())
        co_return false;
    // The TUN switch comes from the administrator step, not from the setting. The copy in kept
    // stays as read, since inputsUnchanged compares it with what is stored.
    run->patch = run->kept;
    run->patch.tun.enable = run->admin.tunEnable;

    QCoro::Task<SetupState> reading = r.read(setupStateProvider(run->profileId).future());
    const SetupState setupState = co_await std::move(reading);
    if (!run->isCurrent())
        co_return false;

    // The core reaches global mode only once its exit is set and confirmed.
    PatchClashConfig building = run->patch;
    // Only the copy used for building is changed; run->patch keeps global, and coreStep goes by
    // that to do the switch.
    if (building.mode == Mode::global)
        building.mode = Mode::rule;
    QCoro::Task<PreparedProfile> preparing = getProfile(building, setupState);
    const PreparedProfile prepared = co_await std::move(preparing);
    if (!run->isCurrent())
        co_return false;

    // Global mode must not take this shortcut. Its configuration is built in rule mode, so going
    // from rule to global with nothing else changed gives the same hash, and the switch of mode
    // would be skipped.
    if (globalState().lastAppliedConfigHash == prepared.md5 && !force &&
        run->patch.mode != Mode::global) {
        co_return true;
    }

    QCoro::Task<bool> step = _setupChain.run([run, prepared, completion,
                                              silence]() -> QCoro::Task<bool> {
        // Checked again inside the chained step, as the run may have become stale before the chain
        // got to it.
        if (!run->isCurrent())
            co_return false;
        const std::optional<LoadingTag> tag =
            silence ? std::nullopt : std::optional(LoadingTag::proxies);
        QCoro::Task<std::optional<bool>> guarded = globalState().loadingRun(
            [run, prepared, completion] { return run->self->coreStep(run, prepared, completion); },
            tag, LoadingOptions{.silence = true});
        const std::optional<bool> done = co_await std::move(guarded);
        // No value from loadingRun counts as not applied, so callers see the same false as for a
        // stale run.
        co_return done.value_or(false);
    });
    co_return co_await std::move(step);
}

// Writes the configuration file, has the core load it, and switches to global mode if asked. The
// records of what is applied come after that, and the reloads last. False means that the run was
// overtaken; a refusal by the core is thrown.
QCoro::Task<bool> SetupAction::coreStep(std::shared_ptr<ApplyRun> run, PreparedProfile prepared,
                                        std::function<QCoro::Task<>()> completion) {
    const rx::Ref r = run->r;
    const QString path = appPath().configFilePath();
    if (!run->isCurrent())
        co_return false;
    // Megabytes for a large profile: written off the interface loop.
    QCoro::Task<Unit> writing =
        runOnWorker([path, yaml = prepared.yaml] { FileExt::safeWriteAsString(path, yaml); });
    co_await std::move(writing);
    // The file may hold this run's configuration although the run is stale. Stopping here keeps
    // the core from being told to load it on behalf of an outdated request.
    if (!run->isCurrent())
        co_return false;

    CoreController* core = r.read(coreControllerProvider);
    QCoro::Task<std::optional<QString>> setting = core->setupConfig(_setupParams());
    const std::optional<QString> refusal = co_await std::move(setting);
    // The core answers "... is empty" for an empty configuration, which is what no current
    // profile gives; for any other configuration those words are a real refusal.
    if (refusal && !(prepared.yaml.isEmpty() && refusal->endsWith(QStringLiteral("is empty")))) {
        throw CoreOperationError(QStringLiteral("setupConfig"), *refusal);
    }
    if (!run->isCurrent())
        co_return false;

    if (run->patch.mode == Mode::global) {
        QCoro::Task<bool> global = globalInApply(run);
        if (!co_await std::move(global))
            co_return false;
    }

    // Recorded only after the core has taken the configuration and, in global mode, the exit. Set
    // earlier, the hash would let the next unforced apply skip a configuration that had failed.
    globalState().lastAppliedConfigHash = prepared.md5;
    _appliedTunEnable = run->admin.tunEnable;
    _appliedController = run->patch.externalController;
    // TUN counts as really on only while running. If it is allowed while stopped, this writes
    // false, and _handleStart turns it on later from _appliedTunEnable.
    r.read(realTunEnableProvider.notifier())->set(run->admin.tunEnable ? isStart() : false);
    r.read(activeLaneRoutesProvider.notifier())->replace(prepared.laneExits);
    r.read(checkIpNumProvider.notifier())->add();

    QCoro::Task<> completing = completion();
    co_await std::move(completing);
    // A change made during the reloads makes this false although the core has the configuration,
    // so updateStatus does not start on outdated settings.
    co_return run->isCurrent();
}

// Decides whether an apply may go on and with which TUN switch. An outcome with restarted set
// means that the core was restarted here, or that this was tried, and the caller must not go on
// with its own apply.
QCoro::Task<AdminOutcome> SetupAction::_requestAdmin(bool tunEnable, IsCurrent isCurrent) {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    const bool realTun = r.read(realTunEnableProvider);
    // Authorisation is needed only to turn TUN on: wanted true and real false goes on below.
    // Wanted false, or TUN already on, returns at once with the wanted value.
    if (tunEnable == realTun || realTun)
        co_return AdminOutcome{.allowed = true, .restarted = std::nullopt, .tunEnable = tunEnable};

    System* system = r.read(systemProvider);
    QCoro::Task<AuthorizeCode> authorizing = system->authorizeCore();
    const AuthorizeCode code = co_await std::move(authorizing);
    // Kept past a stale apply: the next apply that gets this far performs the restart.
    if (code == AuthorizeCode::success)
        _restartAfterAuthorization = true;
    if (!isCurrent())
        co_return AdminOutcome{.allowed = false, .restarted = std::nullopt, .tunEnable = false};

    if (code != AuthorizeCode::error) {
        if (!_restartAfterAuthorization)
            co_return AdminOutcome{
                .allowed = true, .restarted = std::nullopt, .tunEnable = tunEnable};
        // Cleared before the restart, because the apply made by that restart can come through here
        // again and would find the flag still set.
        _restartAfterAuthorization = false;
        QCoro::Task<bool> restarting =
            r.read(coreActionProvider.notifier())->restartAfterAuthorization();
        const bool restarted = co_await std::move(restarting);
        co_return AdminOutcome{.allowed = false, .restarted = restarted, .tunEnable = tunEnable};
    }

    globalState().showNotifier(AppLocalizations().tunAuthorizeFailed());
    // Writing the setting raises the generation through the listener in build, so the apply that
    // asked is stale from here on. The setting then shows TUN off, in line with the refusal.
    r.read(patchClashConfigProvider.notifier())->update([](const PatchClashConfig& config) {
        PatchClashConfig next = config;
        next.tun.enable = false;
        return next;
    });
    co_return AdminOutcome{.allowed = false, .restarted = std::nullopt, .tunEnable = false};
}

// Collects everything the builder needs and leaves the building to makeRealProfileTask. It stores
// nothing and does not check for staleness; the caller does that after the wait.
QCoro::Task<PreparedProfile> SetupAction::getProfile(PatchClashConfig patchConfig,
                                                     SetupState setupState) {
    // No profile gives an empty result and not an error. coreStep still hands it to the core and
    // accepts the "is empty" answer for it.
    if (!setupState.profileId)
        co_return PreparedProfile{};
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    const qint64 profileId = *setupState.profileId;
    const QString defaultUA = PackageInfoExtension::ua(globalState().packageInfo().version);
    const NetworkProps network = r.read(networkSettingProvider);
    const bool overrideDns = r.read(overrideDnsProvider);

    CoreController* core = r.read(coreControllerProvider);
    QCoro::Task<Json> parsing = core->getConfig(profileId);
    Json config = co_await std::move(parsing);

    std::optional<QString> scriptText;
    QList<ProxyGroup> proxyGroups;
    QList<Rule> rules;
    QList<Rule> addedRules;
    // Only the inputs of the chosen overwrite type are filled in. The others stay empty, so rules
    // or a script kept for another type do not reach the configuration.
    switch (setupState.overwriteType) {
        case OverwriteType::script:
            if (setupState.script) {
                QCoro::Task<std::optional<QString>> loading =
                    ScriptExt::content(*setupState.script);
                scriptText = co_await std::move(loading);
            }
            break;
        case OverwriteType::standard:
            addedRules = setupState.addedRules;
            break;
        case OverwriteType::custom:
            proxyGroups = setupState.proxyGroups;
            rules = setupState.rules;
            break;
    }

    PatchClashConfig realPatch = patchConfig;
    realPatch.tun = TunExt::getRealTun(patchConfig.tun, network.routeMode);

    // The script works on the configuration as the core parsed it, before overrides, groups, rules
    // and lanes are added, so it does not see those. A missing or empty script leaves the
    // configuration as it is.
    if (scriptText && !scriptText->isEmpty()) {
        QCoro::Task<Json> evaluating = handleEvaluate(*scriptText, config);
        config = co_await std::move(evaluating);
    }

    const QString profilesPath = appPath().profilesPath();
    QList<ProxyLane> lanes;
    const BeginnerHomeProps beginner = r.read(beginnerHomeProvider);
    // The presets are keyed by the profile id as text, so id 12 is looked up as "12". A profile
    // without a preset gets no lanes.
    const auto preset = beginner.profiles.constFind(QString::number(profileId));
    if (preset != beginner.profiles.cend())
        lanes = preset->lanes;

    std::optional<QString> secret;
    // The secret is read only when the external controller is open; otherwise the builder gets
    // none.
    if (patchConfig.externalController == ExternalControllerStatus::open) {
        auto reading = controllerSecret(credentialStore());
        secret = co_await std::move(reading);
    }

    MakeRealProfileState state{.profilesPath = profilesPath,
                               .profileId = profileId,
                               .rawConfig = JsonValue(std::move(config)),
                               .realPatchConfig = std::move(realPatch),
                               .overrideDns = overrideDns,
                               .appendSystemDns = network.appendSystemDns,
                               .proxyGroups = std::move(proxyGroups),
                               .rules = std::move(rules),
                               .addedRules = std::move(addedRules),
                               .defaultUA = defaultUA,
                               .lanes = std::move(lanes),
                               .controllerSecret = std::move(secret)};
    QCoro::Task<PreparedProfile> building = makeRealProfileTask(std::move(state));
    co_return co_await std::move(building);
}

SetupParams SetupAction::_setupParams() const {
    const rx::Ref r = ref();
    return SetupParams{.selectedMap = r.read(selectedMapProvider),
                       .testUrl = r.read(appSettingProvider).testUrl};
}

// ---- outbound mode and the global exit ----

void SetupAction::_commitMode(Mode mode) {
    const rx::Ref r = ref();
    r.read(patchClashConfigProvider.notifier())->update([mode](const PatchClashConfig& config) {
        PatchClashConfig next = config;
        next.mode = mode;
        return next;
    });
    if (mode == Mode::global)
        r.read(proxiesActionProvider.notifier())->updateCurrentGroupName(kGlobalGroup);
    r.read(checkIpNumProvider.notifier())->add();
}

// Sends the mode to the core without storing it. An empty string means accepted, anything else is
// the core's refusal, so callers that ignore the result also ignore a refusal.
QCoro::Task<QString> SetupAction::_writeMode(Mode mode, std::optional<bool> tunEnable) {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    UpdateParams params = r.read(updateParamsProvider);
    params.mode = mode;
    // An apply passes the TUN switch itself, because realTunEnableProvider is set only at the end
    // of coreStep and still holds the old value while global mode is being entered.
    params.tun.enable = tunEnable.value_or(r.read(realTunEnableProvider));
    CoreController* core = r.read(coreControllerProvider);
    QCoro::Task<std::optional<QString>> updating = core->updateConfig(std::move(params));
    const std::optional<QString> refusal = co_await std::move(updating);
    co_return refusal.value_or(QString());
}

QCoro::Task<QList<Group>> SetupAction::_readModeGroups() {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    CoreController* core = r.read(coreControllerProvider);
    // Neither the stored selection nor the delays nor the sort setting are passed, so the answer
    // can be used to check which exit the core itself has taken.
    QCoro::Task<QList<Group>> reading =
        core->getProxiesGroups(r.read(appSettingProvider).testUrl, {}, {}, ProxiesSortType::none);
    co_return co_await std::move(reading);
}

// Chooses the exit for global mode but changes nothing yet. No plan means that the apply is stale;
// a plan without a target means that the group is not one to choose in, and the exit it has is
// kept.
QCoro::Task<std::optional<GlobalRoutePlan>> SetupAction::_planGlobalRoute(
    Profile profile, PatchClashConfig patchConfig, IsCurrent isCurrent) {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    QCoro::Task<QList<Group>> reading = _readModeGroups();
    GlobalRoutePlan plan{.groups = co_await std::move(reading)};
    if (!isCurrent())
        co_return std::nullopt;
    const Group* global = findGlobalGroup(plan.groups);
    if (!global || global->all.isEmpty())
        throw StateError(QStringLiteral("全局出口尚未加载"));
    switch (global->type) {
        case GroupType::Selector: {
            // Only a selector takes a choice, so only here is a target set. The preset offers its
            // deep target with TUN on and its daily one with TUN off; without a preset, or without
            // that target, chooseGlobalRoute gets no preference.
            plan.previous = global->now;
            std::optional<QString> preferred;
            const BeginnerHomeProps beginner = r.read(beginnerHomeProvider);
            const auto preset = beginner.profiles.constFind(QString::number(profile.id));
            if (preset != beginner.profiles.cend()) {
                const auto& target = patchConfig.tun.enable ? preset->deep : preset->daily;
                if (target)
                    preferred = target->groupName;
            }
            plan.target = chooseGlobalRoute(plan.groups, profile, {preferred});
            break;
        }
        case GroupType::URLTest:
        case GroupType::Fallback:
            // These groups pick their exit themselves, so they must already have one. With none,
            // global mode would be entered without a usable route, and the error stops that before
            // the core's mode is touched.
            if (!global->now || global->now->isEmpty() ||
                *global->now == QStringLiteral("COMPATIBLE")) {
                throw StateError(QStringLiteral("全局策略尚无可用节点"));
            }
            break;
        default:
            break;
    }
    co_return plan;
}

QCoro::Task<std::optional<QList<Group>>> SetupAction::_applyGlobalRoute(QString target,
                                                                        Profile profile,
                                                                        IsCurrent isCurrent) {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    CoreController* core = r.read(coreControllerProvider);
    QCoro::Task<std::optional<QString>> changing =
        core->changeProxy(ChangeProxyParams{kGlobalGroup, target});
    const std::optional<QString> refusal = co_await std::move(changing);
    // Staleness comes before the refusal: an outdated apply ends quietly, without reporting an
    // error about a choice that no longer matters.
    if (!isCurrent())
        co_return std::nullopt;
    if (refusal)
        throw CoreOperationError(QStringLiteral("changeProxy"), *refusal);
    QCoro::Task<QList<Group>> reading = _readModeGroups();
    QList<Group> groups = co_await std::move(reading);
    if (!isCurrent())
        co_return std::nullopt;
    const Group* global = findGlobalGroup(groups);
    // The core's acceptance is not enough; the group read back must name the target. A group
    // without a current exit fails here too, since an empty value differs from any target.
    if (!global || global->now != target)
        throw StateError(QStringLiteral("全局出口未确认，已保留原模式"));
    // Only to fail when the exit the core took is not usable.
    Profile chosen = profile;
    chosen.selectedMap.insert(kGlobalGroup, target);
    chooseGlobalRoute(groups, chosen);
    co_return groups;
}

// Writes the confirmed exit into the profile as it is stored now, not into the run's older copy,
// so changes made meanwhile survive. False means that there is no current profile or that the
// store did not take it.
QCoro::Task<bool> SetupAction::_saveGlobalRoute(QString target) {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    std::optional<Profile> profile = r.read(currentProfileProvider);
    if (!profile)
        co_return false;
    profile->currentGroupName = kGlobalGroup;
    profile->selectedMap.insert(kGlobalGroup, target);
    QCoro::Task<bool> storing = r.read(profilesProvider.notifier())->putChecked(*profile);
    co_return co_await std::move(storing);
}

QCoro::Task<> SetupAction::_finishRoutingChange() {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    CoreController* core = r.read(coreControllerProvider);
    QCoro::Task<bool> finishing = r.read(appSettingProvider).closeConnections
                                      ? core->closeConnections()
                                      : core->resetConnections();
    // Unlike a plain proxy switch, this needs the core's confirmation, and the error sends an
    // apply in global mode back to rule mode.
    if (!co_await std::move(finishing))
        throw StateError(QStringLiteral("内核未确认连接更新"));
}

// Wraps the steps so that a failure does not leave the core and the setting in different modes. A
// stale run returns false and needs no fallback here.
QCoro::Task<bool> SetupAction::globalInApply(std::shared_ptr<ApplyRun> run) {
    std::exception_ptr error;
    bool result = false;
    try {
        QCoro::Task<bool> steps = globalInApplySteps(run);
        result = co_await std::move(steps);
    } catch (...) {
        // The exception is kept because C++ does not allow co_await inside a catch block, and the
        // fallback has to wait for the core.
        error = std::current_exception();
    }
    if (!error)
        co_return result;
    // Core and setting both fall back to rule mode, unless a newer apply took over.
    if (run->isCurrent()) {
        QCoro::Task<QString> back = _writeMode(Mode::rule, run->admin.tunEnable);
        co_await std::move(back);
        _commitMode(Mode::rule);
    }
    std::rethrow_exception(error);
}

// The order matters: the exit is chosen, set and confirmed while the core is still in rule mode,
// then the mode is switched, and only then is the exit stored. A failure before the switch thus
// leaves traffic on the old routes.
QCoro::Task<bool> SetupAction::globalInApplySteps(std::shared_ptr<ApplyRun> run) {
    const rx::Ref r = run->r;
    if (!run->profile)
        throw StateError(QStringLiteral("请先选择有效配置"));
    const IsCurrent isCurrent = [run] { return run->isCurrent(); };
    QCoro::Task<std::optional<GlobalRoutePlan>> planning =
        _planGlobalRoute(*run->profile, run->patch, isCurrent);
    const std::optional<GlobalRoutePlan> plan = co_await std::move(planning);
    if (!plan)
        co_return false;
    QList<Group> groups = plan->groups;
    if (plan->target) {
        QCoro::Task<std::optional<QList<Group>>> applying =
            _applyGlobalRoute(*plan->target, *run->profile, isCurrent);
        const std::optional<QList<Group>> applied = co_await std::move(applying);
        if (!applied)
            co_return false;
        groups = *applied;
    }
    QCoro::Task<QString> writing = _writeMode(Mode::global, run->admin.tunEnable);
    const QString reply = co_await std::move(writing);
    if (!run->isCurrent()) {
        // The core may already be in global mode for a run that no longer counts, so it is put
        // back to the mode stored now, which a newer choice may have changed.
        QCoro::Task<QString> back =
            _writeMode(r.read(patchClashConfigProvider).mode, run->admin.tunEnable);
        co_await std::move(back);
        co_return false;
    }
    if (!reply.isEmpty())
        throw CoreOperationError(QStringLiteral("updateConfig"), reply);
    if (plan->target) {
        QCoro::Task<bool> saving = _saveGlobalRoute(*plan->target);
        if (!co_await std::move(saving))
            throw StateError(QStringLiteral("保存全局出口时配置已改变"));
    }
    // The selection should now be the one read at the start plus the new exit: {A: x} becomes {A:
    // x, GLOBAL: target}. Any other difference was made by someone else and ends the run.
    QMap<QString, QString> expected = run->keptSelection;
    if (plan->target)
        expected.insert(kGlobalGroup, *plan->target);
    // Storing the exit moved the generation on; that alone does not make this apply stale.
    if (!inputsUnchanged(*run, expected))
        co_return false;
    // Takes over the moved counter, for example 6 after starting with 5, so that the later
    // isCurrent checks pass. This is sound only because the inputs were compared just before, with
    // no wait in between.
    run->generation = _generation;
    QCoro::Task<> finishing = _finishRoutingChange();
    co_await std::move(finishing);
    if (!run->isCurrent())
        co_return false;
    r.read(groupsProvider.notifier())->set(groups);
    co_return true;
}

// ---- starting and stopping ----

void SetupAction::setRunIntent(bool value) {
    _runIntent = value;
    ++_runEpoch;
}

// Starts or stops the run. True after a start means that it was not overtaken, and that the
// listener is open unless the app is suspended. A start given up halfway returns false.
QCoro::Task<bool> SetupAction::updateStatus(bool isStart, bool isInit) {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    setRunIntent(isStart);
    if (isStart) {
        if (isInit) {
            // Cleared at once, so the wish to start on launch is used a single time and a later
            // initStatus does nothing.
            globalState().startOnLaunch = false;
        } else {
            QCoro::Task<std::optional<bool>> starting =
                r.read(coreActionProvider.notifier())->tryStartCore();
            const std::optional<bool> restarted = co_await std::move(starting);
            // A value means that the core action has already settled this start, so its result is
            // passed on and no second apply is made. Without a value the start goes on here.
            if (restarted)
                co_return *restarted;
            if (!r.read(initProvider))
                co_return false;
        }
        // Forced, so that the core gets the configuration even when its hash is the last one
        // applied. The loading state shows only for the start on launch.
        QCoro::Task<bool> applying = applyProfileChecked(true, !isInit);
        const bool applied = co_await std::move(applying);
        // A stop pressed during the apply clears the intent; opening the listener then would start
        // what the user has just stopped.
        if (!applied || !_runIntent)
            co_return false;
        QCoro::Task<bool> opening = _handleStart();
        co_return co_await std::move(opening);
    }
    QCoro::Task<> stopping = handleStop();
    co_await std::move(stopping);
    r.read(coreControllerProvider)->resetTraffic();
    r.read(trafficsProvider.notifier())->clear();
    r.read(totalTrafficProvider.notifier())->set(Traffic{});
    r.read(runTimeProvider.notifier())->set(std::nullopt);
    r.read(checkIpNumProvider.notifier())->add();
    co_return true;
}

// Opens the listener and brings up the clock, the TUN state and the ticker. The epoch is taken
// first, so that a stop or a newer start during the wait can be told apart from a refusal by the
// core.
QCoro::Task<bool> SetupAction::_handleStart() {
    const std::shared_ptr<SetupAction> keep = self();
    const rx::Ref r = ref();
    const qint64 epoch = _runEpoch;
    if (!r.read(suspendProvider)) {
        QCoro::Task<bool> opening = _setListener(true, epoch);
        const bool opened = co_await std::move(opening);
        // Checked before the result: when overtaken, clearing the runtime here would wipe the
        // state of the newer run.
        if (_runEpoch != epoch || !_runIntent)
            co_return false;
        if (!opened) {
            clearRuntime();
            co_return false;
        }
    }
    if (_runEpoch != epoch || !_runIntent)
        co_return false;
    // An existing start time is kept, so starting again while already running does not set the run
    // time back to zero.
    if (!_startTimeMs)
        _startTimeMs = scheduler().monotonicMs();
    r.read(realTunEnableProvider.notifier())->set(_appliedTunEnable);
    const std::shared_ptr<CommonAction> common = r.read(commonActionProvider.notifier());
    common->updateRunTime();
    detach(common->updateTraffic(), QStringLiteral("updateTraffic"));
    armTicker();
    co_return true;
}

// Each tick schedules the next one, and an earlier timer is cancelled first, so a repeated start
// does not lead to two chains of updates.
void SetupAction::armTicker() {
    if (_ticker)
        scheduler().cancel(*_ticker);
    // The timer holds the action weakly, so a pending tick does not keep it alive. clearRuntime
    // ends the chain by emptying _ticker, which the tick checks before it does anything.
    const std::weak_ptr<SetupAction> weak = self();
    _ticker = scheduler().schedule(std::chrono::seconds(1), [weak] {
        const std::shared_ptr<SetupAction> action = weak.lock();
        if (!action || !action->mounted() || !action->_ticker)
            return;
        const std::shared_ptr<CommonAction> common =
            action->ref().read(commonActionProvider.notifier());
        common->updateRunTime();
        detach(common->updateTraffic(), QStringLiteral("updateTraffic"));
        action->armTicker();
    });
}

QCoro::Task<> SetupAction::handleStop() {
    const std::shared_ptr<SetupAction> keep = self();
    // The intent is cleared here as well, because listenerStep drops a stop while the intent still
    // says to run.
    _runIntent = false;
    // Must come before the next line, as it raises the epoch. A stop queued with the earlier epoch
    // would look overtaken and never reach the core. It also makes the run show as ended before
    // the core answers.
    clearRuntime();
    QCoro::Task<std::optional<bool>> closing = listenerStep(false, _runEpoch);
    const std::optional<bool> closed = co_await std::move(closing);
    // The run ends off either way, but a core that did not confirm may still be listening,
    // open to the network with allow-lan on.
    if (closed && !*closed) {
        const QString text = QStringLiteral("Core did not acknowledge stopListener");
        commonPrint().log(text, LogLevel::warning);
        globalState().showNotifier(text);
    }
}

// An overtaken step and a refused one both come out as false here; _handleStart tells them apart
// by its own epoch check.
QCoro::Task<bool> SetupAction::_setListener(bool start, qint64 epoch) {
    QCoro::Task<std::optional<bool>> step = listenerStep(start, epoch);
    const std::optional<bool> result = co_await std::move(step);
    co_return result.value_or(false);
}

QCoro::Task<std::optional<bool>> SetupAction::listenerStep(bool start, qint64 epoch) {
    const std::shared_ptr<SetupAction> keep = self();
    QCoro::Task<std::optional<bool>> step =
        _listenerChain.run([keep, start, epoch]() -> QCoro::Task<std::optional<bool>> {
            // Decided when the step's turn comes, not when it was asked for. A start queued at
            // epoch 7 is dropped after a stop, which raises the epoch to 8 in setRunIntent and to
            // 9 in clearRuntime; the stop itself carries 9 and runs. No value means dropped, so no
            // warning is shown for it.
            if (keep->_runEpoch != epoch || start != keep->_runIntent)
                co_return std::nullopt;
            CoreController* core = keep->ref().read(coreControllerProvider);
            QCoro::Task<bool> call = start ? core->startListener() : core->stopListener();
            co_return co_await std::move(call);
        });
    co_return co_await std::move(step);
}

// Resets everything that describes a run, without waiting and without a call to the core, whose
// listener is left as it is. The epoch goes first, so steps still waiting see that their run is
// over.
void SetupAction::clearRuntime() {
    const rx::Ref r = ref();
    ++_runEpoch;
    cancelPendingSetup();
    _startTimeMs.reset();
    _appliedTunEnable = false;
    _appliedController = ExternalControllerStatus::close;
    if (_ticker) {
        scheduler().cancel(*_ticker);
        _ticker.reset();
    }
    r.read(runTimeProvider.notifier())->set(std::nullopt);
    r.read(realTunEnableProvider.notifier())->set(false);
    r.read(activeLaneRoutesProvider.notifier())->replace({});
}

void SetupAction::tryCheckIp() {
    const rx::Ref r = ref();
    const NetworkDetectionState detection = r.read(networkDetectionProvider);
    // Asks only when there is no result and no check is running, so a known address is not fetched
    // again and a running check is not started over.
    if (!detection.ipInfo && !detection.isLoading)
        r.read(checkIpNumProvider.notifier())->add();
}

// Decides once at launch what to do. Without startOnLaunch nothing happens; with it, the profile
// is applied and the run is started only if autoRun is on or the core is already running.
QCoro::Task<> SetupAction::initStatus() {
    const std::shared_ptr<SetupAction> keep = self();
    if (!globalState().startOnLaunch) {
        commonPrint().log(QStringLiteral("init status cancel"));
        co_return;
    }
    commonPrint().log(QStringLiteral("init status"));
    if (!isStart() && !ref().read(appSettingProvider).autoRun) {
        // The configuration is loaded without opening the listener, so the groups can be shown
        // before the user starts. startOnLaunch is not cleared on this path.
        QCoro::Task<> applying = applyProfile(ApplyOptions{.force = true});
        co_await std::move(applying);
        co_return;
    }
    QCoro::Task<bool> starting = updateStatus(true, true);
    co_await std::move(starting);
}

}  // namespace ostrune
