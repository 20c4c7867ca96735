/*
 * Runs backups and restores, through WebDAV or a local file, from a page whose remote section is
 * rebuilt whenever the stored account changes. A change of davSettingProvider goes through
 * buildRemote(), then _updateDAVClient(), which replaces the client and pings the server if more
 * than the file name changed, then applyBusy(). The four operations share one loading flag in the
 * global container: they check it before starting, run their work under it, and its changes
 * disable the rows. Coroutines can outlast the page, so they hold a QPointer to it or copy what
 * they need before the first suspension.
 */
#include "views/backup/backup_and_restore.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "actions/backup_action.h"
#include "actions/global_state.h"
#include "common/app_path.h"
#include "common/file_ext.h"
#include "common/utils.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "net/dav_client.h"
#include "platform/picker.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/color/app_colors.h"
#include "theme/color/blend.h"
#include "theme/material_icon.h"
#include "theme/tooltip_text.h"
#include "views/backup/restore_options_dialog.h"
#include "views/backup/webdav_form_dialog.h"
#include "views/common/setting_rows.h"
#include "widgets/list/list_header.h"
#include "widgets/list/list_item.h"
#include "widgets/list/options_dialog.h"
#include "widgets/material/circular_progress.h"
#include "widgets/material/material_button.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

using L = AppLocalizations;
constexpr int kDot = 10;
const QString kDefaultFileName = QStringLiteral("backup.zip");

// A filled circle in the reachable or the error colour of the theme around it.
class StatusDot final : public QWidget {
public:
    explicit StatusDot(bool reachable) : _reachable(reachable) {
        setFixedSize(kDot, kDot);
        // The colour is worked out at paint time from the theme around the dot, so a theme change
        // needs nothing more than a repaint.
        AppTheme::dependOn(this, [this] { update(); });
    }
    QColor colour() const {
        const ColorRoles& roles = AppTheme::of(this).colorScheme.roles;
        // The green is harmonized with the theme's primary colour, while the error colour is used
        // as the theme gives it.
        return QColor::fromRgba(_reachable ? harmonize(AppColors::green, roles.primary)
                                           : roles.error);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool _reachable;
};

std::shared_ptr<BackupAction> backupAction() {
    return globalState().container().read(backupActionProvider.notifier());
}

// The flag lives in the global container, not in the page, so a page opened while an operation is
// still running finds it set and starts out disabled.
bool isBusy() {
    return globalState().container().read(loadingProvider(LoadingTag::backup_restore));
}

// Takes its argument by value and clears the name in that copy, so the caller's settings stay
// untouched. Two accounts that differ only in "backup.zip" against "home.zip" compare equal after
// this, which is how _updateDAVClient() knows that no new ping is needed.
std::optional<DAVProps> withoutFileName(std::optional<DAVProps> dav) {
    if (dav)
        dav->fileName.clear();
    return dav;
}

ListItem* plainRow(const QString& name, const QString& icon, const QString& title,
                   const QString& subtitle, std::function<void()> onTap,
                   QWidget* trailing = nullptr) {
    // The name serves as both the props' key and the widget's object name, so the two cannot drift
    // apart.
    ListItemProps props = rowProps({icon, fixedText(title), fixedText(subtitle)});
    props.key = name;
    props.onTap = std::move(onTap);
    props.trailing = trailing;
    auto* row = new ListItem(props);
    row->setObjectName(name);
    return row;
}

QCoro::Task<> showOutcome(const QString& title, const QString& text) {
    auto told = globalState().showMessage(styledText(text),
                                          MessageOptions{.title = title, .cancelable = false});
    co_await std::move(told);
}

// One of the page's four operations under the backup flag; its success told once the work
// says it was done.
QCoro::Task<> runBackupOperation(std::function<QCoro::Task<bool>()> work, QString title,
                                 QString success) {
    // The work closures are coroutines that read their captures after suspending, so the
    // std::function handed over here has to stay alive until its task ends.
    auto running = globalState().loadingRun(std::move(work), LoadingTag::backup_restore,
                                            LoadingOptions{.title = title});
    const std::optional<bool> done = co_await std::move(running);
    // An empty result and false both end silently; the success message needs an explicit true. A
    // save dialog the user closed, for example, gives false and tells nothing.
    if (done == true) {
        auto told = showOutcome(title, success);
        co_await std::move(told);
    }
}

QCoro::Task<> chooseStrategy() {
    // Read when the dialog opens, so the mark sits on the strategy in force now and not on the one
    // the row was built with.
    const RestoreStrategy current =
        globalState().container().read(appSettingProvider).restoreStrategy;
    auto shown = showOptionsDialog<RestoreStrategy>(
        textOf(&L::restoreStrategy), {RestoreStrategy::compatible, RestoreStrategy::override},
        current, [](const std::optional<RestoreStrategy>& s) {
            return s ? AppLocalizations().byKey(textKey(*s)) : QString();
        });
    const DialogChoice<RestoreStrategy> choice = co_await std::move(shown);
    // Closing the dialog or choosing no value leaves the setting alone. A real choice is written
    // to appSettingProvider, and the page's strategy row, which is bound to that field, follows by
    // itself.
    if (choice.dismissed || !choice.value)
        co_return;
    updateSetting(appSettingProvider,
                  [&](AppSettingProps& p) { p.restoreStrategy = *choice.value; });
}

}  // namespace

bool isPlainFileName(const QString& name) {
    // The two dots are refused anywhere in the name, not just as a path part: "backup.zip" passes,
    // while "../backup.zip" and "my..backup.zip" both fail. A lone "." is refused because it names
    // the folder itself.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        // Both kinds of slash count as separators whatever the local platform uses, since the name
        // is meant for a remote folder.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

BackupAndRestore::BackupAndRestore(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BackupAndRestore"));
    rx::Container& container = globalState().container();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    column->addWidget(new ListHeader(textOf(&L::remote)));
    _remote = new QWidget;
    _remoteColumn = new QVBoxLayout(_remote);
    _remoteColumn->setContentsMargins(0, 0, 0, 0);
    _remoteColumn->setSpacing(0);
    column->addWidget(_remote);

    column->addWidget(new ListHeader(textOf(&L::local)));
    // The tap handlers hold a guarded pointer, which turns null once the page is destroyed, and
    // then they do nothing.
    QPointer<BackupAndRestore> self(this);
    _localRows.append(plainRow(QStringLiteral("LocalBackupItem"), QStringLiteral("upload"),
                               textOf(&L::backup), textOf(&L::localBackupDesc), [self] {
                                   if (self)
                                       detach(self->_backupOnLocal(), QStringLiteral("backup"));
                               }));
    _localRows.append(plainRow(QStringLiteral("LocalRestoreItem"), QStringLiteral("download"),
                               textOf(&L::restore), textOf(&L::restoreFromFileDesc), [self] {
                                   if (self)
                                       detach(self->_handleRestoreOnLocal(),
                                              QStringLiteral("restore"));
                               }));
    // The local rows are made once and stay for the life of the page, so plain pointers are enough
    // for them. The remote rows are replaced on account changes and are kept as QPointers.
    for (ListItem* row : _localRows)
        column->addWidget(row);

    column->addWidget(new ListHeader(textOf(&L::options)));
    auto* strategy = new SettingRow(QStringLiteral("RestoreStrategyItem"));
    // Bound to the one field through select(), so the row depends on the restore strategy and not
    // on the rest of the application settings. The button and the row around it open the same
    // dialog.
    strategy->bind(
        appSettingProvider.select([](const AppSettingProps& p) { return p.restoreStrategy; }),
        [](const RestoreStrategy& value) {
            auto* button = new FilledButton(AppLocalizations().byKey(textKey(value)));
            button->setObjectName(QStringLiteral("RestoreStrategyButton"));
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [] { detach(chooseStrategy(), QStringLiteral("strategy")); });
            ListItemProps props = rowProps({QString(), keyText(&L::restoreStrategy), {}});
            props.trailing = button;
            props.onTap = [] { detach(chooseStrategy(), QStringLiteral("strategy")); };
            return new ListItem(props);
        });
    column->addWidget(strategy);
    // Takes up the height left over, so the rows keep to the top when the page is taller than its
    // content.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("BackupScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is why the horizontal scroll bar can
    // stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);

    CommonScaffold view;
    view.title = textOf(&L::backupAndRestore);
    view.body = scroll;
    // The opening state is taken from the shared flag, as an operation started earlier may still
    // be running.
    view.isLoading = isBusy();
    _scaffold = new CommonScaffoldState(std::move(view), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    // The watches come last because their callbacks use _remoteColumn, _scaffold and _localRows,
    // which must exist by then. Within the callback, buildRemote() goes first so that a status set
    // by _updateDAVClient() lands on the new mark, and applyBusy() goes last because freshly built
    // rows start out enabled even in the middle of an operation.
    rx::watch(this, container, davSettingProvider, [this](const std::optional<DAVProps>& dav) {
        buildRemote(dav);
        _updateDAVClient(dav);
        applyBusy();
    });
    rx::watch(this, container, loadingProvider(LoadingTag::backup_restore),
              [this](const bool&) { applyBusy(); });
}

BackupAndRestore::~BackupAndRestore() = default;

bool BackupAndRestore::busy() const {
    return isBusy();
}

// Lists the rows that applyBusy() switches off. The account row with its edit button, the bind
// button and the strategy row are not among them, so the account can still be edited during an
// operation. With no account bound, the result is just the two local rows.
QList<ListItem*> BackupAndRestore::operationRows() const {
    QList<ListItem*> rows;
    for (const QPointer<ListItem>& row : _remoteRows) {
        if (row)
            rows.append(row);
    }
    rows += _localRows;
    return rows;
}

void BackupAndRestore::applyBusy() {
    const bool running = busy();
    // One operation at a time: they share the restore folder and "backup.zip".
    for (ListItem* row : operationRows())
        row->setEnabled(!running);
    // Works on a copy of the scaffold's view and rebuilds only when the loading state differs, so
    // the repeated calls after account changes do not rebuild the scaffold for nothing.
    CommonScaffold view = _scaffold->view();
    if (view.isLoading != running) {
        view.isLoading = running;
        _scaffold->rebuild(std::move(view));
    }
}

void BackupAndRestore::setStatus(Status status) {
    // Recorded even when there is no mark to show it, as with no account bound; buildRemote() puts
    // the recorded status on the next mark it makes.
    _status = status;
    if (!_mark)
        return;
    switch (status) {
        case Status::pending: {
            auto* spinner = new CircularProgress;
            // The spinner measures 12 and the dot 10, and both fit in the mark, which
            // buildRemote() fixes at 14. The row therefore keeps its size when the status changes.
            spinner->setDiameter(kDot + 2);
            spinner->setStrokeWidth(2);
            _mark->setChild(spinner, QStringLiteral("pending"));
            break;
        }
        case Status::reachable:
            _mark->setChild(new StatusDot(true), QStringLiteral("reachable"));
            break;
        case Status::unreachable:
            _mark->setChild(new StatusDot(false), QStringLiteral("unreachable"));
            break;
    }
}

void BackupAndRestore::buildRemote(const std::optional<DAVProps>& dav) {
    // takeAt() hands the layout item over to the caller, so it is deleted here. The spacing after
    // the account row is an item without a widget, and for it the delete is all there is to do. A
    // row's widget is deleted later instead, since the rebuild may have been started from a
    // handler of that very row, such as a change of the file name.
    while (QLayoutItem* item = _remoteColumn->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Out of sight and nameless at once; gone once the events in flight are through.
            old->hide();
            old->setObjectName(QString());
            for (QWidget* inner : old->findChildren<QWidget*>())
                inner->setObjectName(QString());
            old->deleteLater();
        }
        delete item;
    }
    _remoteRows.clear();
    // Cleared before the early return below: the old mark is waiting for deletion, and setStatus()
    // must not put a child into it.
    _mark = nullptr;
    QPointer<BackupAndRestore> self(this);
    const AppLocalizations texts;
    if (!dav) {
        auto* bind = new TonalButton(texts.bind());
        bind->setObjectName(QStringLiteral("DavBindButton"));
        // No account means an empty form, and the dialog reports nothing back here. Once an
        // account is stored, the watch on davSettingProvider rebuilds this section.
        connect(bind, &QAbstractButton::clicked, this,
                [] { detach(showWebDAVFormDialog(std::nullopt), QStringLiteral("dav form")); });
        _remoteColumn->addWidget(plainRow(QStringLiteral("DavNoInfoItem"),
                                          QStringLiteral("account_circle"), texts.noInfo(),
                                          texts.pleaseBindWebDAV(), nullptr, bind));
        return;
    }
    // The account row: the name cut with its tooltip, and the status mark.
    auto* name = new TooltipText(
        TextElement{.data = dav->user, .style = TextTheme::material3().bodyLarge, .maxLines = 1});
    name->setObjectName(QStringLiteral("DavAccountName"));
    auto* subtitle = new QWidget;
    auto* line = new QHBoxLayout(subtitle);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(rowText(texts.connectivity()));
    _mark = new FadeThroughBox;
    _mark->setObjectName(QStringLiteral("DavStatusMark"));
    _mark->setFixedSize(kDot + 4, kDot + 4);
    line->addWidget(_mark);
    line->addStretch(1);
    auto* edit = new TonalButton(texts.edit());
    edit->setObjectName(QStringLiteral("DavEditButton"));
    connect(edit, &QAbstractButton::clicked, this, [] {
        // The account is read at the moment of the click, so the form opens with what is stored
        // then and not with what this row was built from.
        detach(showWebDAVFormDialog(globalState().container().read(davSettingProvider)),
               QStringLiteral("dav form"));
    });
    ListItemProps account;
    account.key = QStringLiteral("DavAccountItem");
    account.leading = rowIcon(QStringLiteral("account_circle"));
    account.title = name;
    account.subtitle = subtitle;
    account.trailing = edit;
    auto* accountRow = new ListItem(account);
    accountRow->setObjectName(account.key);
    _remoteColumn->addWidget(accountRow);
    // The new mark starts without a child, so the last known status is put back. After a change of
    // the file name alone this is its only source, as no ping follows.
    setStatus(_status);
    _remoteColumn->addSpacing(4);

    const QString fileName = dav->fileName;
    // The entered name is checked by the validator, with "backup.zip" as the value to reset to.
    // Storing it changes davSettingProvider, which rebuilds this whole section, this row included.
    auto* file = new ListItem(
        rowProps({QString(), keyText(&L::file), fixedText(fileName)}),
        InputDelegate{.title = texts.file(),
                      .value = fileName,
                      .onChanged =
                          [](std::optional<QString> text) {
                              if (!text)
                                  return;
                              auto notifier =
                                  globalState().container().read(davSettingProvider.notifier());
                              // Starts from the settings as they are now and changes just the file
                              // name, so an address or password saved since the row was built is
                              // not overwritten. If the account has been removed meanwhile,
                              // nothing is stored.
                              std::optional<DAVProps> now = notifier->state();
                              if (!now)
                                  return;
                              now->fileName = *text;
                              notifier->set(now);
                          },
                      .validator = [](const QString& text) -> std::optional<QString> {
                          if (isPlainFileName(text))
                              return std::nullopt;
                          const AppLocalizations t;
                          return t.invalidFormatTip(t.file());
                      },
                      .resetValue = kDefaultFileName});
    file->setObjectName(QStringLiteral("DavFileItem"));
    _remoteColumn->addWidget(file);
    _remoteRows.append(file);

    auto* backup = plainRow(QStringLiteral("DavBackupItem"), QStringLiteral("cloud_sync"),
                            texts.backup(), texts.remoteBackupDesc(), [self] {
                                if (self)
                                    detach(self->_backupOnWebDAV(), QStringLiteral("backup"));
                            });
    auto* restore =
        plainRow(QStringLiteral("DavRestoreItem"), QStringLiteral("download"), texts.restore(),
                 texts.restoreFromWebDAVDesc(), [self] {
                     if (self)
                         detach(self->_handleRestoreOnWebDAV(), QStringLiteral("restore"));
                 });
    _remoteColumn->addWidget(backup);
    _remoteColumn->addWidget(restore);
    _remoteRows.append(backup);
    _remoteRows.append(restore);
}

void BackupAndRestore::_updateDAVClient(const std::optional<DAVProps>& dav) {
    // The client is replaced on every call, even when only the file name changed, because it is
    // made from the full settings. An operation in progress holds its own shared pointer and
    // carries on with the client it started with.
    _client = dav ? std::shared_ptr<DAVClient>(BackupAction::davClient(*dav)) : nullptr;
    // Compared before _lastSeen is overwritten. On the first call _lastSeen is empty, so a stored
    // account counts as a change and is pinged, while having no account does not.
    const bool changed = withoutFileName(dav) != withoutFileName(_lastSeen);
    _lastSeen = dav;
    if (!changed)
        return;
    // Raised before the check for a client, so removing the account also voids a ping still under
    // way. If ping 1 is waiting when new settings start ping 2, the answer to 1 finds the counter
    // at 2 and is dropped.
    const int generation = ++_pingGeneration;
    if (!_client) {
        setStatus(Status::unreachable);
        return;
    }
    QPointer<BackupAndRestore> self(this);
    // The values go in as parameters, not captures: parameters are copied into the coroutine's
    // frame, whereas this closure is a temporary that is gone at the end of the statement, while
    // the ping may still be waiting.
    detach(
        [](QPointer<BackupAndRestore> self, std::shared_ptr<DAVClient> client,
           int generation) -> QCoro::Task<> {
            auto pinging = client->ping();
            const bool reachable = co_await std::move(pinging);
            // Dropped after the page closed, and when newer settings were seen meanwhile.
            if (!self || self->_pingGeneration != generation)
                co_return;
            self->setStatus(reachable ? Status::reachable : Status::unreachable);
        }(self, _client, generation),
        QStringLiteral("dav ping"));
}

QCoro::Task<> BackupAndRestore::_backupOnWebDAV() {
    if (busy())
        co_return;
    // Taken before the first suspension, so the upload keeps one client even if the account is
    // edited meanwhile. Nothing after this line touches the page, which may close during the
    // upload.
    const std::shared_ptr<DAVClient> client = _client;
    auto running = runBackupOperation(
        [client]() -> QCoro::Task<bool> {
            auto writing = backupAction()->backup();
            const QString path = co_await std::move(writing);
            // An empty path means there is no archive to send. Without an account there is no
            // client, but the archive was already written by then.
            if (path.isEmpty() || !client)
                co_return false;
            // The archive holds every secret: it goes whatever the upload did.
            bool uploaded = false;
            try {
                auto uploading = client->backup(path);
                uploaded = co_await std::move(uploading);
            } catch (...) {
                QFile::remove(path);
                // Rethrown after the archive is removed, so the failure still reaches the caller
                // and is not taken for a plain false.
                throw;
            }
            QFile::remove(path);
            co_return uploaded;
        },
        textOf(&L::backup), textOf(&L::backupSuccess));
    co_await std::move(running);
}

QCoro::Task<> BackupAndRestore::_handleRestoreOnWebDAV() {
    QPointer<BackupAndRestore> self(this);
    auto asking = showRestoreOptionsDialog();
    const std::optional<RestoreOption> option = co_await std::move(asking);
    // The page may have closed while the dialog was open, so the pointer is checked before a
    // member is called through it.
    if (!option || !self)
        co_return;
    auto restoring = self->_restoreOnWebDAV(*option);
    co_await std::move(restoring);
}

QCoro::Task<> BackupAndRestore::_restoreOnWebDAV(RestoreOption option) {
    // Checked here and not before the dialog, because another operation may have started while the
    // user was choosing.
    if (busy())
        co_return;
    const std::shared_ptr<DAVClient> client = _client;
    auto running = runBackupOperation(
        [client, option]() -> QCoro::Task<bool> {
            if (!client)
                co_return false;
            // The order matters: restore() is given no path and works on the archive already in
            // place, so the download has to finish first. If the download throws, the restore is
            // never reached.
            auto downloading = client->restore();
            co_await std::move(downloading);
            auto restoring = backupAction()->restore(option);
            co_await std::move(restoring);
            co_return true;
        },
        textOf(&L::restore), textOf(&L::restoreSuccess));
    co_await std::move(running);
}

QCoro::Task<> BackupAndRestore::_backupOnLocal() {
    if (busy())
        co_return;
    auto running = runBackupOperation(
        []() -> QCoro::Task<bool> {
            auto writing = backupAction()->backup();
            const QString path = co_await std::move(writing);
            if (path.isEmpty())
                co_return false;
            // The picker removes the archive whether or not a place was chosen.
            auto saving = picker().saveFileWithPath(utils().getBackupFileName(), path);
            const std::optional<QString> saved = co_await std::move(saving);
            // No chosen place gives false, so runBackupOperation() does not announce a success.
            co_return saved.has_value();
        },
        textOf(&L::backup), textOf(&L::backupSuccess));
    co_await std::move(running);
}

QCoro::Task<> BackupAndRestore::_handleRestoreOnLocal() {
    QPointer<BackupAndRestore> self(this);
    auto asking = showRestoreOptionsDialog();
    const std::optional<RestoreOption> option = co_await std::move(asking);
    // The scope is asked for before the file, so dismissing the first dialog skips the file
    // picker. The page is checked again after each wait, as it may close during either.
    if (!option || !self)
        co_return;
    auto picking = picker().pickerFile(false);
    const std::optional<PickedFile> picked = co_await std::move(picking);
    if (!picked || picked->path.isEmpty() || !self)
        co_return;
    auto restoring = self->_restoreOnLocal(*option, picked->path);
    co_await std::move(restoring);
}

QCoro::Task<> BackupAndRestore::_restoreOnLocal(RestoreOption option, QString path) {
    if (busy())
        co_return;
    auto running = runBackupOperation(
        [option, path]() -> QCoro::Task<bool> {
            // A copy that finds no file would restore the previous archive.
            if (!QFileInfo(path).isFile()) {
                throw std::runtime_error(
                    (QStringLiteral("Cannot read ") + QFileInfo(path).fileName()).toStdString());
            }
            // Under the busy flag: no other restore reads the file meanwhile.
            FileExt::safeCopy(path, appPath().backupFilePath());
            // Reads the copy made just above, not the picked file, so the restore itself runs the
            // same way as after a WebDAV download.
            auto restoring = backupAction()->restore(option);
            co_await std::move(restoring);
            co_return true;
        },
        textOf(&L::restore), textOf(&L::restoreSuccess));
    co_await std::move(running);
}

}  // namespace ostrune
