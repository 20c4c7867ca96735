/*
 * Holds the values that start-up provides and gives the rest of the program one place to report
 * failures and show dialogs. Failures are logged first, then shown as a short notice or as a
 * dialog. Whatever is shown goes through the UI services in the container, so the container must
 * be set before any of it is used. Without a navigator a dialog request fails through its task,
 * while a notice is dropped.
 */
#include "actions/global_state.h"

#include <QFileInfo>
#include <stdexcept>

#include "common/common_print.h"
#include "common/error_text.h"
#include "common/state_error.h"
#include "common/utils.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "rx/notifier.h"

namespace ostrune {

namespace {

// An exception carries no stack: the stack part names the core operation that failed, if one
// did, and where the run was started.
QString runStackOf(const std::exception_ptr& error, const std::source_location& where) {
    QString stack = QStringLiteral("at %1 (%2:%3)")
                        .arg(QString::fromUtf8(where.function_name()),
                             QFileInfo(QString::fromUtf8(where.file_name())).fileName())
                        .arg(where.line());
    // Rethrowing is the way to learn the type behind an exception_ptr. Other types fall into the
    // empty handler and keep the plain location text.
    try {
        std::rethrow_exception(error);
    } catch (const CoreOperationError& e) {
        stack = QStringLiteral("core operation %1 ").arg(e.method()) + stack;
    } catch (...) {
    }
    return stack;
}

// Delivers the error when the task is awaited, as a failure inside a real dialog would be. The
// co_return is never reached, but it makes this function a coroutine; without it the throw would
// hit the caller directly.
template <typename T>
QCoro::Task<T> failedTask(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return T{};
}

}  // namespace

GlobalState& globalState() {
    static GlobalState instance;
    return instance;
}

const PackageInfo& GlobalState::packageInfo() const {
    // Reading too early throws instead of giving a default, so a wrong start-up order shows at
    // once; the next two getters do the same.
    if (!_packageInfo)
        throw std::logic_error("GlobalState.packageInfo is read before start-up set it");
    return *_packageInfo;
}

quint32 GlobalState::accentColor() const {
    if (!_accentColor)
        throw std::logic_error("GlobalState.accentColor is read before start-up set it");
    return *_accentColor;
}

rx::Container& GlobalState::container() const {
    if (!_container)
        throw std::logic_error("GlobalState.container is read before start-up set it");
    return *_container;
}

QString GlobalState::ua() const {
    const std::optional<QString> own = container().read(patchClashConfigProvider).globalUa;
    if (own) {
        const QString trimmed = own->trimmed();
        // A user agent of blanks only counts as unset, and the default built from the package
        // version is used; "  abc " is returned as "abc".
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return PackageInfoExtension::ua(packageInfo().version);
}

void GlobalState::reportFailure(std::exception_ptr error, const std::optional<QString>& title,
                                bool silence, const std::source_location& where) {
    const QString text = errorText(error);
    // Logged in both modes, so the failure is on record even if the notice below is dropped.
    commonPrint().log(
        QStringLiteral("%1 ===> %2, %3")
            .arg(title.value_or(QStringLiteral("null")), text, runStackOf(error, where)),
        LogLevel::warning);
    if (silence) {
        showNotifier(text);
        return;
    }
    // Shown, not awaited: the run completes while the dialog is open.
    detach(
        [](QCoro::Task<std::optional<bool>> shown) -> QCoro::Task<> {
            // The task arrives as a parameter and not as a capture: parameters move into the
            // coroutine frame, whereas captures would die with the temporary lambda while the
            // dialog is still open.
            co_await std::move(shown);
        }(showMessage(styledText(text, TextRole::labelLarge), MessageOptions{.title = title})),
        QStringLiteral("safeRun message"));
}

std::function<void()> GlobalState::loadingHook(std::optional<LoadingTag> tag, bool on) {
    // Without a tag the returned function is empty, so it must be tested before it is called.
    if (!tag)
        return {};
    return [this, tag = *tag, on] {
        // Looked up when the hook runs, not when it is made, so creating a hook does not touch the
        // container.
        const std::shared_ptr<Loading> loading = container().read(loadingProvider(tag).notifier());
        if (on) {
            loading->start();
        } else {
            loading->stop();
        }
    };
}

QCoro::Task<std::optional<bool>> GlobalState::showMessage(StyledText message,
                                                          MessageOptions options) {
    UiServices* ui = container().read(uiServicesProvider);
    if (!ui->hasNavigator()) {
        return failedTask<std::optional<bool>>(
            std::make_exception_ptr(StateError(QStringLiteral("No navigator to show a dialog"))));
    }
    const AppLocalizations texts;
    // Fields the caller left empty get the localized defaults: tip as title, confirm and cancel on
    // the buttons.
    MessageRequest request{.title = options.title.value_or(texts.tip()),
                           .message = std::move(message),
                           .confirmText = options.confirmText.value_or(texts.confirm()),
                           .cancelText = options.cancelText.value_or(texts.cancel()),
                           .cancelable = options.cancelable};
    return ui->showMessage(std::move(request));
}

QCoro::Task<std::optional<int>> GlobalState::showCommonDialog(DialogRequest request) {
    UiServices* ui = container().read(uiServicesProvider);
    if (!ui->hasNavigator()) {
        return failedTask<std::optional<int>>(
            std::make_exception_ptr(StateError(QStringLiteral("No navigator to show a dialog"))));
    }
    return ui->showDialog(std::move(request));
}

void GlobalState::showNotifier(const QString& text,
                               const std::optional<MessageActionState>& actionState) {
    // Nothing is shown for an empty text.
    if (text.isEmpty())
        return;
    UiServices* ui = container().read(uiServicesProvider);
    if (!ui->hasNavigator())
        return;
    ui->showNotifier(text, actionState);
}

}  // namespace ostrune
