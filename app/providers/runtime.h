#pragma once

// The runtime state: everything the app knows while it runs and never stores, one notifier
// per piece. Start-up seeds most of them from one AppState (buildAppStateOverrides); without
// the seed each starts from its own first state. Every change assigns a new value, so the
// container's change rule (records by value, bare collections by identity) tells watchers.

#include <QCoro/QCoroTask>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "common/fixed_list.h"
#include "common/scheduler.h"
#include "enum/enum.h"
#include "models/app_state.h"
#include "models/brightness.h"
#include "models/delay.h"
#include "models/external_provider.h"
#include "models/group.h"
#include "models/log.h"
#include "models/package.h"
#include "models/proxy_compute.h"
#include "models/system_ui_overlay_style.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "rx/notifier.h"

namespace ostrune {

// Start-up has finished (set once, at the end of the deferred start-up).
class Init : public rx::Notifier<bool> {
public:
    bool build() override { return false; }
};

// While true, back and close requests are ignored.
class BackBlock : public rx::Notifier<bool> {
public:
    bool build() override { return false; }
    void backBlock() { set(true); }
    void unBackBlock() { set(false); }
};

class CurrentPageLabel : public rx::Notifier<PageLabel> {
public:
    PageLabel build() override { return PageLabel::home; }
    void toProfiles() { set(PageLabel::profiles); }
};

// Installed applications; nothing fills it on this platform.
class Packages : public rx::Notifier<QList<Package>> {
public:
    QList<Package> build() override { return {}; }
};

// Only its changes matter: each asks for the proxy groups to be sorted again.
class SortNum : public rx::Notifier<qint64> {
public:
    qint64 build() override { return 0; }
    void add() { set(state() + 1); }
};

class ViewSize : public rx::Notifier<QSizeF> {
public:
    QSizeF build() override { return QSizeF(0, 0); }
};

// The width taken by the navigation side bar.
class SideWidth : public rx::Notifier<double> {
public:
    double build() override { return 0.0; }
};

// Latency results: test URL -> proxy name -> delay.
class DelayDataSource : public rx::Notifier<DelayMap> {
public:
    DelayMap build() override { return {}; }
    // Silent when that delay is already recorded (no entry reads as no delay); otherwise a new
    // outer map whose touched inner map is a changed copy.
    void setDelay(const Delay& delay);
    // All of them in one write, later entries over earlier ones of the same node; silent when
    // none changes what is recorded. Only the touched inner maps are copied, each once.
    void setDelays(const QList<Delay>& delays);
};

// The core's proxy groups.
class Groups : public rx::Notifier<QList<Group>> {
public:
    QList<Group> build() override { return {}; }
};

// Only its changes matter: each asks for a new check of the public address.
class CheckIpNum : public rx::Notifier<qint64> {
public:
    qint64 build() override { return 0; }
    void add() { set(state() + 1); }
};

class SystemBrightness : public rx::Notifier<Brightness> {
public:
    Brightness build() override { return Brightness::dark; }
};

// The system asks for fewer animations; the interface root keeps it in step with the host.
class ReduceMotion : public rx::Notifier<bool> {
public:
    bool build() override { return false; }
};

// Milliseconds since the proxy was switched on; none while it is off.
class RunTime : public rx::Notifier<std::optional<qint64>> {
public:
    std::optional<qint64> build() override { return std::nullopt; }
};

// The proxy and rule providers of the loaded configuration.
class Providers : public rx::Notifier<QList<ExternalProvider>> {
public:
    QList<ExternalProvider> build() override { return {}; }
    // Replaces the first entry of the same name; none, or a name not in the list, changes
    // nothing.
    void setProvider(const std::optional<ExternalProvider>& provider);
    // Replaces the list by the core's. A failure of the core call reaches the caller and
    // leaves the list as it was.
    QCoro::Task<> syncProviders();
};

class LocalIp : public rx::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build() override { return std::nullopt; }
};

// The request history. Without the start-up seed it is unbounded.
class Requests : public rx::Notifier<FixedList<TrackerInfo>> {
public:
    FixedList<TrackerInfo> build() override { return FixedList<TrackerInfo>(0); }
    void addRequest(TrackerInfo request);
};

// The major version of macOS.
class Version : public rx::Notifier<qint64> {
public:
    qint64 build() override { return 0; }
};

// The in-app log list. Without the start-up seed it is unbounded.
class Logs : public rx::Notifier<FixedList<Log>> {
public:
    FixedList<Log> build() override { return FixedList<Log>(0); }
    // Appends at once when the container is idle; a line written while it builds or announces
    // is appended once it is idle, after the lines before it. Dropped once the list is gone.
    void add(Log log);
    // Writes the whole list as text to a private temporary file and offers it through the
    // picker's save dialog as "Ostrune_<date>.log". True when a place was chosen. The
    // temporary file is gone afterwards, whatever happened.
    QCoro::Task<bool> exportLogs();
};

// Per-second traffic samples. Without the start-up seed it is unbounded.
class Traffics : public rx::Notifier<FixedList<Traffic>> {
public:
    FixedList<Traffic> build() override { return FixedList<Traffic>(0); }
    void addTraffic(Traffic traffic);
    // A new empty list of the same capacity.
    void clear();
};

class TotalTraffic : public rx::Notifier<Traffic> {
public:
    Traffic build() override { return {}; }
};

// TUN is really active in the running core.
class RealTunEnable : public rx::Notifier<bool> {
public:
    bool build() override { return false; }
};

class SystemUiOverlayStyleState : public rx::Notifier<SystemUiOverlayStyle> {
public:
    SystemUiOverlayStyle build() override { return {}; }
};

// The state of the channel to the core.
class CoreStatusNotifier : public rx::Notifier<CoreStatus> {
public:
    CoreStatus build() override { return CoreStatus::disconnected; }
};

// The current Wi-Fi name.
class CurrentSSID : public rx::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build() override { return std::nullopt; }
};

class LocationPermissions : public rx::Notifier<WifiSsidPermission> {
public:
    WifiSsidPermission build() override { return WifiSsidPermission::denied; }
};

// On while a hotkey recorder is open: the global hotkeys are released so that the keys pressed
// reach the recorder instead of running their actions.
class HotKeyRecording : public rx::Notifier<bool> {
public:
    bool build() override { return false; }
};

// The actions whose stored hotkey the system refused at the last registration.
class HotKeyRefusals : public rx::Notifier<QList<HotAction>> {
public:
    QList<HotAction> build() override { return {}; }
};

// Always false on this platform.
class BatteryOptimizationDisable : public rx::Notifier<bool> {
public:
    bool build() override { return false; }
};

// The busy flag of one area, on for at least a second after its last start. Elapsed time is
// taken on the scheduler's monotonic clock: a wall clock stepped back must not keep it on.
class Loading : public rx::Notifier<bool> {
public:
    static constexpr qint64 minimumMs = 1000;

    explicit Loading(LoadingTag) {}
    bool build() override { return false; }
    // Cancels a pending switch-off.
    void start();
    // Off at once when there was no start or the last one is a second old, else when it is.
    void stop();

private:
    std::optional<qint64> _lastStartMs;
    // Tells a pending switch-off whether a start came after the stop that armed it.
    quint64 _starts = 0;
    std::optional<Scheduler::TimerId> _pendingStop;
    // Timers check it: one armed by an earlier stop may outlive the notifier.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// The search text of one list.
class Query : public rx::Notifier<QString> {
public:
    explicit Query(QueryTag) {}
    QString build() override { return {}; }
};

// The selection of one multi-selection editor. A QList, since QVariant has no hash here; the
// editors keep it free of duplicates and always replace it whole.
class Items : public rx::Notifier<QList<QVariant>> {
public:
    explicit Items(const QString&) {}
    QList<QVariant> build() override { return {}; }
};

// The one selected entry of a single-selection list; a null QVariant for none.
class Item : public rx::Notifier<QVariant> {
public:
    explicit Item(const QString&) {}
    QVariant build() override { return {}; }
};

// A profile ("profile_<id>") or provider ("provider_<name>") being updated.
class IsUpdating : public rx::Notifier<bool> {
public:
    explicit IsUpdating(const QString&) {}
    bool build() override { return false; }
};

extern const rx::NotifierProvider<Init> initProvider;
extern const rx::NotifierProvider<BackBlock> backBlockProvider;
extern const rx::NotifierProvider<CurrentPageLabel> currentPageLabelProvider;
extern const rx::NotifierProvider<Packages> packagesProvider;
extern const rx::NotifierProvider<SortNum> sortNumProvider;
extern const rx::NotifierProvider<ViewSize> viewSizeProvider;
extern const rx::NotifierProvider<SideWidth> sideWidthProvider;
extern const rx::NotifierProvider<DelayDataSource> delayDataSourceProvider;
extern const rx::NotifierProvider<Groups> groupsProvider;
extern const rx::NotifierProvider<CheckIpNum> checkIpNumProvider;
extern const rx::NotifierProvider<SystemBrightness> systemBrightnessProvider;
extern const rx::NotifierProvider<ReduceMotion> reduceMotionProvider;
extern const rx::NotifierProvider<RunTime> runTimeProvider;
extern const rx::NotifierProvider<Providers> providersProvider;
extern const rx::NotifierProvider<LocalIp> localIpProvider;
extern const rx::NotifierProvider<Requests> requestsProvider;
extern const rx::NotifierProvider<Version> versionProvider;
extern const rx::NotifierProvider<Logs> logsProvider;
extern const rx::NotifierProvider<Traffics> trafficsProvider;
extern const rx::NotifierProvider<TotalTraffic> totalTrafficProvider;
extern const rx::NotifierProvider<RealTunEnable> realTunEnableProvider;
extern const rx::NotifierProvider<SystemUiOverlayStyleState> systemUiOverlayStyleStateProvider;
extern const rx::NotifierProvider<CoreStatusNotifier> coreStatusProvider;
extern const rx::NotifierProvider<CurrentSSID> currentSSIDProvider;
extern const rx::NotifierProvider<LocationPermissions> locationPermissionsProvider;
extern const rx::NotifierProvider<HotKeyRecording> hotKeyRecordingProvider;
extern const rx::NotifierProvider<HotKeyRefusals> hotKeyRefusalsProvider;
extern const rx::NotifierProvider<BatteryOptimizationDisable> batteryOptimizationDisableProvider;

// Busy flags live as long as the container; the other families only while used.
extern const rx::NotifierProviderFamily<Loading, LoadingTag> loadingProvider;
extern const rx::NotifierProviderFamily<Query, QueryTag> queryProvider;
extern const rx::NotifierProviderFamily<Items, QString> itemsProvider;
extern const rx::NotifierProviderFamily<Item, QString> itemProvider;
extern const rx::NotifierProviderFamily<IsUpdating, QString> isUpdatingProvider;

// The view's width and its layout class: at most 600 mobile, at most 840 laptop, otherwise
// (and for a width that is not a number) desktop.
extern const rx::Provider<double> viewWidthProvider;
extern const rx::Provider<ViewMode> viewModeProvider;
extern const rx::Provider<bool> isMobileViewProvider;

// The 22 start values from the start-up record, in a fixed order; `loading` seeds nothing.
std::vector<rx::Override> buildAppStateOverrides(const AppState& state);

}  // namespace ostrune
