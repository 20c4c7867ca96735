/*
 * Carries out the changes to the app's in-memory state, defines its providers and turns a start-up
 * record into their first values. The write methods share one pattern: read state(), change a copy
 * and hand it to set, since an edit in place would alter the previous state too and hide the
 * change from watchers. Loading also keeps a start time and a timer beside its value, so its start
 * and stop depend on each other. The view providers form a chain from size to width to layout
 * class to the mobile flag.
 */
#include "providers/runtime.h"

#include "core/core_controller.h"
#include "providers/services.h"

namespace ostrune {

namespace {

// Inclusive on the narrow side; NaN fails both tests and reads as desktop.
ViewMode viewModeOf(double width) {
    // The tests rely on their order, as each checks only an upper bound: 600 is mobile, 601 and
    // 840 are laptop, 841 is desktop. The unseeded width of 0 reads as mobile.
    if (width <= 600)
        return ViewMode::mobile;
    if (width <= 840)
        return ViewMode::laptop;
    return ViewMode::desktop;
}

}  // namespace

// ---- Operations ----

void DelayDataSource::setDelay(const Delay& delay) {
    const DelayMap& current = state();
    // Stays empty when either the URL or the name is missing, so a delay without a value for an
    // unknown node compares equal and writes nothing.
    std::optional<qint64> recorded;
    if (const auto inner = current.constFind(delay.url); inner != current.cend()) {
        if (const auto entry = inner->constFind(delay.name); entry != inner->cend())
            recorded = *entry;
    }
    if (recorded == delay.value)
        return;
    // Qt maps share on copy, so the touched inner map is copied rather than changed in place;
    // the others stay shared with the previous state.
    DelayMap next = current;
    next.detach();
    // Creates the inner map when this URL has no results yet.
    next[delay.url][delay.name] = delay.value;
    set(std::move(next));
}

void DelayDataSource::setDelays(const QList<Delay>& delays) {
    const DelayMap& current = state();
    // Filled at the first real change only; while it is empty, no map has been copied and there is
    // nothing to announce.
    std::optional<DelayMap> next;
    for (const Delay& delay : delays) {
        // Compares with the batch's own earlier writes. With 80 recorded and a batch of 120 then
        // 80 for one node, the second entry must be checked against 120; checked against the old
        // state it would be skipped and 120 would stay.
        const DelayMap& seen = next ? *next : current;
        std::optional<qint64> recorded;
        if (const auto inner = seen.constFind(delay.url); inner != seen.cend()) {
            if (const auto entry = inner->constFind(delay.name); entry != inner->cend())
                recorded = *entry;
        }
        if (recorded == delay.value)
            continue;
        if (!next) {
            next = current;
            next->detach();
        }
        // The first write to an inner map detaches it from the previous state; later ones to
        // the same map change it in place.
        (*next)[delay.url][delay.name] = delay.value;
    }
    // One set for the whole batch, so watchers are told once rather than once per result.
    if (next)
        set(std::move(*next));
}

void Providers::setProvider(const std::optional<ExternalProvider>& provider) {
    if (!provider)
        return;
    const QList<ExternalProvider>& current = state();
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current[i].name == provider->name) {
            QList<ExternalProvider> next = current;
            // Replaced at the same index, which keeps the order of the list.
            next[i] = *provider;
            set(std::move(next));
            return;
        }
    }
}

// Everything needed from ref() is read before the wait, because the notifier may be unmounted by
// the time the core answers. If the call throws, the coroutine leaves at the co_await and set is
// not reached.
QCoro::Task<> Providers::syncProviders() {
    // Held across the wait, so this notifier can still be asked whether it is mounted.
    const std::shared_ptr<Providers> self = ref().read(providersProvider.notifier());
    CoreController* core = ref().read(coreControllerProvider);
    auto request = core->getExternalProviders();
    QList<ExternalProvider> providers = co_await std::move(request);
    // An answer that arrives after the notifier was unmounted is dropped.
    if (self->mounted())
        self->set(std::move(providers));
}

void Requests::addRequest(TrackerInfo request) {
    // A separate list: the previous state, which watchers may still hold, keeps its entries.
    auto next = state().copyWith();
    next.add(std::move(request));
    set(std::move(next));
}

void Logs::add(Log log) {
    // Checked before queuing, so a line logged after the list is gone does not schedule any work.
    if (!mounted())
        return;
    whenIdle([this, log = std::move(log)] {
        // The state is read inside the callback, not when the line was logged. Two lines queued
        // during one build then each append to the latest list; read earlier, the second would
        // overwrite the first.
        auto next = state().copyWith();
        next.add(log);
        set(std::move(next));
    });
}

void Traffics::addTraffic(Traffic traffic) {
    auto next = state().copyWith();
    next.add(traffic);
    set(std::move(next));
}

// The capacity is taken from the current state, so a limit set by the start-up seed survives
// clearing.
void Traffics::clear() {
    set(FixedList<Traffic>(state().maxLength()));
}

void Loading::start() {
    // A switch-off left over from an earlier stop would otherwise end the new busy period too
    // early.
    if (_pendingStop) {
        scheduler().cancel(*_pendingStop);
        _pendingStop.reset();
    }
    // Restarts the minimum: after starts at 5000 and 5800 ms, a stop at 5900 turns the flag off at
    // 6800, not at 6000.
    _lastStartMs = scheduler().monotonicMs();
    ++_starts;
    set(true);
}

void Loading::stop() {
    // Without any start there is no time to measure from.
    if (!_lastStartMs) {
        set(false);
        return;
    }
    // Started at 5000 ms, a stop at 5300 has 300 elapsed and arms a timer for the remaining 700; a
    // stop at 6200 has 1200 elapsed and switches off at once.
    const qint64 elapsed = scheduler().monotonicMs() - *_lastStartMs;
    if (elapsed >= minimumMs) {
        set(false);
        return;
    }
    const quint64 starts = _starts;
    _pendingStop = scheduler().schedule(Duration(minimumMs - elapsed),
                                        [this, starts, alive = std::weak_ptr<int>(_alive)] {
                                            // The order matters: alive is tested first because
                                            // mounted() and _starts may be touched only while the
                                            // notifier exists. A differing count means a start
                                            // came after this stop, so the flag must stay on.
                                            if (alive.expired() || !mounted() || _starts != starts)
                                                return;
                                            _pendingStop.reset();
                                            set(false);
                                        });
}

// ---- Providers ----

const rx::NotifierProvider<Init> initProvider{"initProvider", {rx::keepAlive}};
const rx::NotifierProvider<BackBlock> backBlockProvider{"backBlockProvider", {rx::keepAlive}};
const rx::NotifierProvider<CurrentPageLabel> currentPageLabelProvider{"currentPageLabelProvider",
                                                                      {rx::keepAlive}};
const rx::NotifierProvider<Packages> packagesProvider{"packagesProvider", {rx::keepAlive}};
const rx::NotifierProvider<SortNum> sortNumProvider{"sortNumProvider", {rx::keepAlive}};
const rx::NotifierProvider<ViewSize> viewSizeProvider{"viewSizeProvider", {rx::keepAlive}};
const rx::NotifierProvider<SideWidth> sideWidthProvider{"sideWidthProvider", {rx::keepAlive}};
const rx::NotifierProvider<DelayDataSource> delayDataSourceProvider{"delayDataSourceProvider",
                                                                    {rx::keepAlive}};
const rx::NotifierProvider<Groups> groupsProvider{"groupsProvider", {rx::keepAlive}};
const rx::NotifierProvider<CheckIpNum> checkIpNumProvider{"checkIpNumProvider", {rx::keepAlive}};
const rx::NotifierProvider<SystemBrightness> systemBrightnessProvider{"systemBrightnessProvider",
                                                                      {rx::keepAlive}};
const rx::NotifierProvider<ReduceMotion> reduceMotionProvider{"reduceMotionProvider",
                                                              {rx::keepAlive}};
const rx::NotifierProvider<RunTime> runTimeProvider{"runTimeProvider", {rx::keepAlive}};
const rx::NotifierProvider<Providers> providersProvider{"providersProvider", {rx::keepAlive}};
const rx::NotifierProvider<LocalIp> localIpProvider{"localIpProvider", {rx::keepAlive}};
const rx::NotifierProvider<Requests> requestsProvider{"requestsProvider", {rx::keepAlive}};
const rx::NotifierProvider<Version> versionProvider{"versionProvider", {rx::keepAlive}};
const rx::NotifierProvider<Logs> logsProvider{"logsProvider", {rx::keepAlive}};
const rx::NotifierProvider<Traffics> trafficsProvider{"trafficsProvider", {rx::keepAlive}};
const rx::NotifierProvider<TotalTraffic> totalTrafficProvider{"totalTrafficProvider",
                                                              {rx::keepAlive}};
// Kept alive although only watched through the DNS state: rebuilt, it would read false while
// TUN runs, and the next hot update would become a forced apply asking for authorisation.
const rx::NotifierProvider<RealTunEnable> realTunEnableProvider{"realTunEnableProvider",
                                                                {rx::keepAlive}};
const rx::NotifierProvider<SystemUiOverlayStyleState> systemUiOverlayStyleStateProvider{
    "systemUiOverlayStyleStateProvider", {rx::keepAlive}};
const rx::NotifierProvider<CoreStatusNotifier> coreStatusProvider{"coreStatusProvider",
                                                                  {rx::keepAlive}};
const rx::NotifierProvider<CurrentSSID> currentSSIDProvider{"currentSSIDProvider", {rx::keepAlive}};
const rx::NotifierProvider<LocationPermissions> locationPermissionsProvider{
    "locationPermissionsProvider", {rx::keepAlive}};
const rx::NotifierProvider<HotKeyRecording> hotKeyRecordingProvider{"hotKeyRecordingProvider",
                                                                    {rx::keepAlive}};
const rx::NotifierProvider<HotKeyRefusals> hotKeyRefusalsProvider{"hotKeyRefusalsProvider",
                                                                  {rx::keepAlive}};
const rx::NotifierProvider<BatteryOptimizationDisable> batteryOptimizationDisableProvider{
    "batteryOptimizationDisableProvider", {rx::keepAlive}};

// The last start time and the pending switch-off live in the notifier, so dropping it between
// start and stop would lose the minimum on-time.
const rx::NotifierProviderFamily<Loading, LoadingTag> loadingProvider{"loadingProvider",
                                                                      {rx::keepAlive}};
// Without keepAlive, a search text, selection or update flag begins again from its build value
// after its last user has gone.
const rx::NotifierProviderFamily<Query, QueryTag> queryProvider{"queryProvider"};
const rx::NotifierProviderFamily<Items, QString> itemsProvider{"itemsProvider"};
const rx::NotifierProviderFamily<Item, QString> itemProvider{"itemProvider"};
const rx::NotifierProviderFamily<IsUpdating, QString> isUpdatingProvider{"isUpdatingProvider"};

const rx::Provider<double> viewWidthProvider{
    "viewWidthProvider",
    [](rx::Ref& ref) { return ref.watch(viewSizeProvider).width(); },
    {rx::keepAlive}};
// Resizing from 700 to 800 gives laptop both times, so the layout class stays unchanged although
// the width does not.
const rx::Provider<ViewMode> viewModeProvider{
    "viewModeProvider",
    [](rx::Ref& ref) { return viewModeOf(ref.watch(viewWidthProvider)); },
    {rx::keepAlive}};
const rx::Provider<bool> isMobileViewProvider{
    "isMobileViewProvider",
    [](rx::Ref& ref) { return ref.watch(viewModeProvider) == ViewMode::mobile; },
    {rx::keepAlive}};

// ---- Start values ----

std::vector<rx::Override> buildAppStateOverrides(const AppState& state) {
    // One record, shared by the overrides.
    const auto seed = std::make_shared<const AppState>(state);
    // Pairs a provider with the AppState member that seeds it. The inner lambda holds its own
    // shared pointer, so the record outlives this function and can serve a later build, and it
    // returns a copy of the field.
    const auto from = [&seed](const auto& provider, auto field) {
        return provider.overrideWithBuild([seed, field](rx::Ref&) { return (*seed).*field; });
    };
    // Providers not listed, such as reduceMotionProvider and currentSSIDProvider, start from their
    // own build(). Requests, logs and traffics take their capacity from the record's lists, so a
    // limit has to be set there.
    return {
        from(initProvider, &AppState::isInit),
        from(backBlockProvider, &AppState::backBlock),
        from(currentPageLabelProvider, &AppState::pageLabel),
        from(packagesProvider, &AppState::packages),
        from(sortNumProvider, &AppState::sortNum),
        from(viewSizeProvider, &AppState::viewSize),
        from(sideWidthProvider, &AppState::sideWidth),
        from(delayDataSourceProvider, &AppState::delayMap),
        from(groupsProvider, &AppState::groups),
        from(checkIpNumProvider, &AppState::checkIpNum),
        from(systemBrightnessProvider, &AppState::brightness),
        from(runTimeProvider, &AppState::runTime),
        from(providersProvider, &AppState::providers),
        from(localIpProvider, &AppState::localIp),
        from(requestsProvider, &AppState::requests),
        from(versionProvider, &AppState::version),
        from(logsProvider, &AppState::logs),
        from(trafficsProvider, &AppState::traffics),
        from(totalTrafficProvider, &AppState::totalTraffic),
        from(realTunEnableProvider, &AppState::realTunEnable),
        from(systemUiOverlayStyleStateProvider, &AppState::systemUiOverlayStyle),
        from(coreStatusProvider, &AppState::coreStatus),
    };
}

}  // namespace ostrune
