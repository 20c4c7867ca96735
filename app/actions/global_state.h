#pragma once

// The one process-wide object the rest of the application reaches without a container: the
// package information, the state container, start-up flags, the user agent, and the wrappers
// through which every procedure a user started runs and reports (safeRun, loadingRun) and the
// messages of the state layer (showMessage, showCommonDialog, showNotifier).

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>
#include <vector>

#include "actions/package_info.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "enum/enum.h"
#include "l10n/locale.h"
#include "models/common_message.h"
#include "models/updating_message.h"
#include "platform/platform_colours.h"

namespace ostrune {

namespace rx {
class Container;
}

// What the first phase of start-up takes besides the OS version.
struct InitEnvironment {
    // None where the platform has no colour service.
    PlatformColours* platformColours = nullptr;
    // Used when the settings name no locale.
    Locale systemLocale;
    // The services of the container, given to it when it is made.
    std::vector<rx::Override> serviceOverrides;
};

struct RunOptions {
    std::optional<QString> title;
    // Before the task; its failure counts as the task's.
    std::function<void()> onStart;
    // After the task, in every case.
    std::function<void()> onEnd;
    // A failure shows as a toast; otherwise in a message dialog.
    bool silence = true;
};

struct LoadingOptions {
    std::optional<QString> title;
    bool silence = false;
};

struct MessageOptions {
    std::optional<QString> title;
    std::optional<QString> confirmText;
    std::optional<QString> cancelText;
    bool cancelable = true;
};

namespace detail {
template <typename R>
struct RunResult {
    using type = ValueOf<R>;
    static constexpr bool isTask = false;
};
template <typename X>
struct RunResult<QCoro::Task<X>> {
    using type = ValueOf<X>;
    static constexpr bool isTask = true;
};
template <typename F>
using RunValue = typename RunResult<std::invoke_result_t<F&>>::type;
}  // namespace detail

class GlobalState {
public:
    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;

    // Members set during start-up; reading one before fails.
    const PackageInfo& packageInfo() const;
    void setPackageInfo(PackageInfo info) { _packageInfo = std::move(info); }
    // 0xAARRGGBB.
    quint32 accentColor() const;
    void setAccentColor(quint32 color) { _accentColor = color; }
    rx::Container& container() const;
    // nullptr unsets it.
    void setContainer(rx::Container* container) { _container = container; }
    bool hasContainer() const { return _container != nullptr; }

    // While set, the deferred start-up still makes its first decision to switch the proxy on.
    bool startOnLaunch = true;
    // The platform's dynamic palette, if it offers one.
    std::optional<DynamicCorePalette> corePalette;
    // MD5 of the configuration the core last accepted.
    std::optional<QString> lastAppliedConfigHash;
    // The interface has attached; log lines also reach the in-app list.
    bool attached = false;

    // The user agent of the application's own requests: the user's, trimmed, when set and not
    // blank, else the product's. Read afresh on every call.
    QString ua() const;

    // Runs task (giving a T, a QCoro::Task<T>, or nothing) and completes with its result, or
    // with none when it failed: the failure is logged as "<title> ===> <error>, <stack>" at
    // warning level and shown as a toast (silence) or in a dialog that is not waited for. Only
    // a failure to show it leaves, after onEnd.
    template <typename F>
    QCoro::Task<std::optional<detail::RunValue<F>>> safeRun(
        F task, RunOptions options = {},
        std::source_location where = std::source_location::current());

    // safeRun with the busy flag of tag on around it; without a tag no flag is touched.
    template <typename F>
    QCoro::Task<std::optional<detail::RunValue<F>>> loadingRun(
        F task, std::optional<LoadingTag> tag, LoadingOptions options = {},
        std::source_location where = std::source_location::current());

    // A message dialog, titled "tip" unless told otherwise, with Cancel (when cancelable) and
    // Confirm. True on confirm, false on cancel, none when dismissed; fails without a navigator.
    QCoro::Task<std::optional<bool>> showMessage(StyledText message, MessageOptions options = {});
    // The index of the action pressed, none when dismissed; fails without a navigator.
    QCoro::Task<std::optional<int>> showCommonDialog(DialogRequest request);
    // A toast; an empty text, or no navigator, shows nothing.
    void showNotifier(const QString& text,
                      const std::optional<MessageActionState>& actionState = std::nullopt);

    // The user agreement, which cannot be dismissed: true only for "Agree".
    QCoro::Task<bool> showDisclaimer();
    // Asks before opening a link. Only an http or https URL with a host is offered and opened;
    // anything else fails with std::invalid_argument before any dialog.
    QCoro::Task<> openUrl(QString url);
    // The failed updates, one row each: true when confirmed, none when dismissed.
    QCoro::Task<std::optional<bool>> showAllUpdatingMessagesDialog(QList<UpdatingMessage> messages);

    // Start-up's first phase: the platform colours, the package information, the settings
    // through the migration, the container (owned by the caller, installed here), the profiles,
    // the locale and the window. Throws what the failure page shows.
    QCoro::Task<std::unique_ptr<rx::Container>> init(int version, InitEnvironment env);
    // The deferred start-up, after the first frame; later calls return at once. Log lines reach
    // the in-app list once it has finished.
    QCoro::Task<> attach();
    // The location permission check after start-up; the desktop managers set it.
    std::function<void()> checkPermissions;

private:
    friend GlobalState& globalState();
    GlobalState() = default;

    void _initDynamicColor(PlatformColours* colours);
    QCoro::Task<std::unique_ptr<rx::Container>> _initData(int version, InitEnvironment env);
    QCoro::Task<> _initApp();
    // True when the application is being left.
    QCoro::Task<bool> _handleFailedPreference();
    QCoro::Task<bool> _handlerDisclaimer();

    bool _attachStarted = false;

    // Logs the failure and shows it; throws only when showing fails.
    void reportFailure(std::exception_ptr error, const std::optional<QString>& title, bool silence,
                       const std::source_location& where);
    std::function<void()> loadingHook(std::optional<LoadingTag> tag, bool on);

    std::optional<PackageInfo> _packageInfo;
    std::optional<quint32> _accentColor;
    rx::Container* _container = nullptr;
};

GlobalState& globalState();

template <typename F>
QCoro::Task<std::optional<detail::RunValue<F>>> GlobalState::safeRun(F task, RunOptions options,
                                                                     std::source_location where) {
    using R = std::invoke_result_t<F&>;
    std::optional<detail::RunValue<F>> result;
    std::exception_ptr error;
    try {
        if (options.onStart)
            options.onStart();
        if constexpr (detail::RunResult<R>::isTask) {
            R running = task();
            if constexpr (std::is_void_v<typename R::value_type>) {
                co_await std::move(running);
                result = Unit{};
            } else {
                result = co_await std::move(running);
            }
        } else if constexpr (std::is_void_v<R>) {
            task();
            result = Unit{};
        } else {
            result = task();
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        if (options.onEnd)
            options.onEnd();
        co_return result;
    }
    try {
        reportFailure(error, options.title, options.silence, where);
    } catch (...) {
        if (options.onEnd)
            options.onEnd();
        throw;
    }
    if (options.onEnd)
        options.onEnd();
    co_return std::nullopt;
}

template <typename F>
QCoro::Task<std::optional<detail::RunValue<F>>> GlobalState::loadingRun(
    F task, std::optional<LoadingTag> tag, LoadingOptions options, std::source_location where) {
    RunOptions run{.title = std::move(options.title),
                   .onStart = loadingHook(tag, true),
                   .onEnd = loadingHook(tag, false),
                   .silence = options.silence};
    return safeRun(std::move(task), std::move(run), where);
}

}  // namespace ostrune
