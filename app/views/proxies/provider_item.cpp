/*
 * Shows one provider as a row and runs the two ways its content can change: an update through
 * ProxiesAction, or a file the user picks. Chip clicks start detached tasks, and the work inside
 * them uses copies of the provider, so it doesn't depend on the row still existing. Failures
 * inside the guarded work are thrown as text through failWith for globalState().safeRun to deal
 * with, while updateOne returns them as a value so that a batch can collect them. The sync chip
 * and the progress ring follow the container's updating state for the provider, not the click
 * itself.
 */
#include "views/proxies/provider_item.h"

#include <QLabel>
#include <QPointer>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <stdexcept>
#include <vector>

#include "actions/global_state.h"
#include "actions/proxies_action.h"
#include "common/app_path.h"
#include "common/async.h"
#include "common/date_time_extension.h"
#include "common/file_ext.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "net/http_client.h"
#include "platform/picker.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "views/common/age_text.h"
#include "views/proxies/side_load_target.h"
#include "widgets/card/common_chip.h"
#include "widgets/card/subscription_info_view.h"
#include "widgets/material/circular_progress.h"
#include "widgets/scaffold/flow_layout.h"

namespace ostrune {

namespace {

// The static fallback lives as long as the program, so the returned reference stays valid even
// when no localizations are loaded yet.
const AppLocalizations& providerTexts() {
    static const AppLocalizations fallback;
    const AppLocalizations* current = AppLocalizations::current();
    return current ? *current : fallback;
}

// The text goes out as UTF-8, which is also how updateOne reads what() back.
[[noreturn]] void failWith(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

std::shared_ptr<ProxiesAction> proxiesAction() {
    return globalState().container().read(proxiesActionProvider.notifier());
}

// An update whose refusal or failure comes back as text with its URLs cut to their origin.
QCoro::Task<std::optional<QString>> updateOne(ExternalProvider provider) {
    // An empty result means success, and a refusal with empty text counts as success too.
    // Exceptions are turned into text here because updateAllProviders awaits its tasks one after
    // another: a throw from one would leave the loop and lose the results of the rest.
    try {
        auto update = proxiesAction()->updateProvider(std::move(provider));
        const std::optional<QString> refusal = co_await std::move(update);
        if (refusal && !refusal->isEmpty())
            co_return HttpUrl::redact(*refusal);
        co_return std::nullopt;
    } catch (const std::exception& error) {
        co_return HttpUrl::redact(QString::fromUtf8(error.what()));
    } catch (...) {
        co_return QStringLiteral("unknown error");
    }
}

}  // namespace

// With 12 entries the age is followed by the separator, 12 and the localized word, with no space
// added between number and word. A count of 0 leaves the age alone.
QString ProviderItem::_buildProviderDesc(const ExternalProvider& provider) {
    const AppLocalizations& t = providerTexts();
    QString desc = DateTimeExtension::getLastUpdateTimeDesc(
        provider.updateAt,
        [&t](const QString& key, qint64 count) { return ageText(t, key, count); });
    if (provider.count != 0)
        desc += QStringLiteral("  ·  ") + QString::number(provider.count) +
                t.byKey(QStringLiteral("entries"));
    return desc;
}

// The layout is filled from top to bottom. The chip row has to exist before the watch at the end
// is set up, because showUpdating adds its widgets to that row.
ProviderItem::ProviderItem(ExternalProvider provider, QWidget* parent)
    : QWidget(parent), _provider(std::move(provider)) {
    setObjectName(QStringLiteral("providerItem"));
    const AppTheme& theme = AppTheme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(0);
    _title = new QLabel(_provider.name);
    // Names come from the profile: never markup.
    _title->setTextFormat(Qt::PlainText);
    _title->setObjectName(QStringLiteral("providerName"));
    _title->setFont(theme.textTheme.titleMedium.toFont());
    column->addWidget(_title);
    column->addSpacing(4);
    // A timestamp of 0 ms is a valid QDateTime, so validity alone is not enough: both an invalid
    // date and the epoch count as never updated, and then _desc stays null.
    if (_provider.updateAt.isValid() && _provider.updateAt.toMSecsSinceEpoch() > 0) {
        _desc = new QLabel(_buildProviderDesc(_provider));
        _desc->setTextFormat(Qt::PlainText);
        _desc->setObjectName(QStringLiteral("providerDesc"));
        _desc->setFont(theme.textTheme.bodySmall.toFont());
        column->addWidget(_desc);
    }
    column->addSpacing(4);
    if (_provider.subscriptionInfo)
        column->addWidget(new SubscriptionInfoView(_provider.subscriptionInfo));
    column->addSpacing(8);
    auto* chips = new QWidget;
    _chips = new FlowLayout(12, 6, chips);
    _chips->setContentsMargins(0, 0, 0, 0);
    // The callback holds a guarded pointer, so a call that arrives after the row is gone does
    // nothing.
    QPointer<ProviderItem> self(this);
    _upload = new CommonChip(
        providerTexts().byKey(QStringLiteral("upload")),
        [self] {
            if (self)
                detach(self->_handleSideLoadProvider(), QStringLiteral("providerSideLoad"));
        },
        ChipType::action, QStringLiteral("upload"));
    _upload->setObjectName(QStringLiteral("providerUpload"));
    _chips->addWidget(_upload);
    column->addWidget(chips);
    column->addSpacing(4);
    // The sync chip and the ring are created only in showUpdating, which is called only from this
    // watch. A provider of another vehicle type therefore has just the upload chip.
    if (_provider.vehicleType == QLatin1String("HTTP")) {
        rx::watch(this, globalState().container(),
                  isUpdatingProvider(ExternalProviderExt::updatingKey(_provider)),
                  [this](const bool& updating) { showUpdating(updating); });
    }
}

// Keeps at most one of the sync chip and the ring in the row. Each branch checks the pointers
// first, so being told the same state twice changes nothing.
void ProviderItem::showUpdating(bool updating) {
    if (updating) {
        if (_sync) {
            // Hidden at once but deleted later, so that a chip whose click is still being handled
            // is not destroyed under its own handler. Clearing the pointer lets the other branch
            // build a new chip.
            _sync->hide();
            _sync->deleteLater();
            _sync = nullptr;
        }
        if (!_progress) {
            _progress = new CircularProgress;
            _progress->setObjectName(QStringLiteral("providerProgress"));
            _progress->setDiameter(30);
            _progress->setFixedSize(30, 30);
            _chips->addWidget(_progress);
        }
        return;
    }
    if (_progress) {
        _progress->hide();
        _progress->deleteLater();
        _progress = nullptr;
    }
    if (!_sync) {
        QPointer<ProviderItem> self(this);
        _sync = new CommonChip(
            providerTexts().byKey(QStringLiteral("sync")),
            [self] {
                if (self)
                    detach(self->_handleUpdateProvider(), QStringLiteral("providerUpdate"));
            },
            ChipType::action, QStringLiteral("sync"));
        _sync->setObjectName(QStringLiteral("providerSync"));
        _chips->addWidget(_sync);
    }
}

QCoro::Task<> ProviderItem::_handleUpdateProvider() {
    if (_provider.vehicleType != QLatin1String("HTTP"))
        co_return;
    // Everything after this line works on the copy or on global state, never on the row, which may
    // be destroyed while the update is awaited.
    const ExternalProvider provider = _provider;
    RunOptions options;
    options.silence = false;
    auto running = globalState().safeRun(
        [provider]() -> QCoro::Task<> {
            const std::optional<QString> failure = co_await updateOne(provider);
            if (failure)
                failWith(*failure);
        },
        std::move(options));
    co_await std::move(running);
    proxiesAction()->updateGroupsDebounce();
}

// Passes the provider by value, so the returned task holds nothing of this widget.
QCoro::Task<> ProviderItem::_handleSideLoadProvider() {
    return sideLoadProvider(_provider);
}

// The order matters: pick, look the provider up again, resolve the target path, decode, load into
// the core, write the file, then refresh the list entry. Each check comes before the first step
// that changes something, so a file that fails one leaves both the core and the disk as they were.
QCoro::Task<> sideLoadProvider(ExternalProvider provider) {
    auto running = globalState().safeRun([provider]() -> QCoro::Task<> {
        auto picking = picker().pickerFile();
        const std::optional<PickedFile> picked = co_await std::move(picking);
        // A cancelled dialog or an empty file ends quietly, without an error.
        if (!picked || !picked->bytes || picked->bytes->isEmpty())
            co_return;
        // The list may have changed while the dialog was open: the provider as it is now.
        std::optional<ExternalProvider> current;
        for (const ExternalProvider& entry : globalState().container().read(providersProvider)) {
            if (entry.name == provider.name)
                current = entry;
        }
        // A provider that has vanished, or that now points to another path, is refused, since the
        // user picked the file for the old one.
        if (!current || current->path != provider.path)
            failWith(providerTexts().invalidProxyProvider(provider.name));
        if (!current->path || current->path->isEmpty())
            co_return;
        // Resolved before the core is called, so a path without a usable target stops here and the
        // core never loads content that could not be stored.
        const std::optional<QString> target = sideLoadTarget(*current->path, appPath());
        if (!target)
            failWith(providerTexts().invalidProxyProvider(provider.name));
        // Stateless makes a sequence cut off at the end of the file an error instead of state kept
        // for a next call. Decoding runs when the result is converted to QString, so hasError is
        // meaningful only after that.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(*picked->bytes);
        if (decoder.hasError())
            failWith(providerTexts().invalidUtf8File());
        CoreController* core = globalState().container().read(coreControllerProvider);
        auto loading = core->sideLoadExternalProvider(current->name, text);
        const std::optional<QString> refusal = co_await std::move(loading);
        if (refusal && !refusal->isEmpty())
            failWith(HttpUrl::redact(*refusal));
        // Only content the core accepted lands in the provider's file.
        FileExt::safeWriteAsBytes(*target, *picked->bytes);
        // Read back so that the list shows what the core now holds; if the core returns nothing,
        // the old entry stays.
        auto reading = core->getExternalProvider(current->name);
        const std::optional<ExternalProvider> fresh = co_await std::move(reading);
        if (fresh)
            globalState().container().read(providersProvider.notifier())->setProvider(fresh);
    });
    co_await std::move(running);
    proxiesAction()->updateGroupsDebounce();
}

QCoro::Task<> updateAllProviders() {
    // A fixed copy of the list: running[i] belongs to providers[i] even if the container's list
    // changes during the updates.
    const QList<ExternalProvider> providers = globalState().container().read(providersProvider);
    std::vector<QCoro::Task<std::optional<QString>>> running;
    running.reserve(providers.size());
    // All go out at once; the waiting follows the list.
    for (const ExternalProvider& provider : providers)
        running.push_back(updateOne(provider));
    QList<UpdatingMessage> messages;
    // Waiting in list order does not slow the batch, since the tasks are already running, and it
    // keeps the messages in the order of the list.
    for (size_t i = 0; i < running.size(); ++i) {
        const std::optional<QString> failure = co_await std::move(running[i]);
        if (failure)
            messages.append({providers[qsizetype(i)].name, *failure});
    }
    // One refresh for the whole batch, whether or not some updates failed.
    proxiesAction()->updateGroupsDebounce();
    if (!messages.isEmpty()) {
        auto dialog = globalState().showAllUpdatingMessagesDialog(std::move(messages));
        co_await std::move(dialog);
    }
}

}  // namespace ostrune
