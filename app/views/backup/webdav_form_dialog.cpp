/*
 * Edits, creates or deletes the WebDAV account in a dialog. The fields are checked when saving,
 * then BackupAction::saveDav() stores the new settings, or an empty optional for a deletion.
 * Saving and deleting share the _busy flag, so one cannot start while the other runs. The opener
 * gets no result back; changes show through davSettingProvider. Both handlers guard the dialog
 * with a QPointer, since it may be gone when the store answers.
 */
#include "views/backup/webdav_form_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "actions/backup_action.h"
#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "models/input_checks.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "theme/material_icon.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/form_field.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace {

constexpr int kDavFieldGap = 16;

// The field with its icon before it and an optional button after it.
QWidget* davFieldRow(const char* icon, TextField* field, QWidget* trailing = nullptr) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* mark = new MaterialIcon(QString::fromLatin1(icon), 24);
    line->addWidget(mark, 0, Qt::AlignTop | Qt::AlignHCenter);
    line->addWidget(field, 1);
    if (trailing)
        line->addWidget(trailing, 0, Qt::AlignTop);
    return row;
}

TextField* davTextField(const QString& objectName, const QString& label, const QString& text) {
    auto* field = new TextField(TextFieldBorder::outlined);
    field->setObjectName(objectName);
    field->setLabel(label);
    field->setText(text);
    return field;
}

std::shared_ptr<BackupAction> davBackupAction() {
    return globalState().container().read(backupActionProvider.notifier());
}

}  // namespace

// Without an account the fields start empty and there is no delete button. The account is a
// snapshot from the time of opening, used to fill the fields and to keep the remote file name.
WebDAVFormDialog::WebDAVFormDialog(std::optional<DAVProps> dav, QWidget* parent)
    : QWidget(parent), _dav(std::move(dav)) {
    setObjectName(QStringLiteral("WebDAVFormDialog"));
    const AppLocalizations texts;
    _uri =
        davTextField(QStringLiteral("DavAddress"), texts.address(), _dav ? _dav->uri : QString());
    _uri->setHint(texts.addressHelp());
    _uri->setLines(1, 5);
    _uri->setInputKind(TextInputKind::url);
    _user =
        davTextField(QStringLiteral("DavAccount"), texts.account(), _dav ? _dav->user : QString());
    _password = new TextField(TextFieldBorder::outlined);
    _password->setObjectName(QStringLiteral("DavPassword"));
    _password->setLabel(texts.password());
    _password->setObscured(true);
    _password->setText(_dav ? _dav->password : QString());

    // With automatic validation disabled, the three forms are checked by the validate() calls in
    // _handleSave(), so an unfinished entry is not marked as wrong while it is being typed.
    _uriForm = new FormField(
        _uri,
        [](const QString& text) -> std::optional<QString> {
            if (text.isEmpty() || !isUrl(text))
                return AppLocalizations().addressTip();
            return std::nullopt;
        },
        AutovalidateMode::disabled);
    _userForm = new FormField(
        _user,
        [](const QString& text) -> std::optional<QString> {
            if (text.isEmpty()) {
                const AppLocalizations t;
                return t.emptyTip(t.account());
            }
            return std::nullopt;
        },
        AutovalidateMode::disabled);
    _passwordForm = new FormField(
        _password,
        [](const QString& text) -> std::optional<QString> {
            if (text.isEmpty()) {
                const AppLocalizations t;
                return t.emptyTip(t.password());
            }
            return std::nullopt;
        },
        AutovalidateMode::disabled);

    _eye = new IconButton(IconButtonKind::standard, QStringLiteral("visibility"));
    _eye->setObjectName(QStringLiteral("DavPasswordEye"));
    // The present state is the new one turned round: a hidden password gives true, which shows it,
    // and a visible one gives false.
    connect(_eye, &QAbstractButton::clicked, this,
            [this] { setPasswordShown(_password->isObscured()); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(kDavFieldGap);
    column->addWidget(davFieldRow("link", _uri));
    column->addWidget(davFieldRow("account_circle", _user));
    column->addWidget(davFieldRow("lock", _password, _eye));

    QList<QWidget*> actions;
    QPointer<WebDAVFormDialog> self(this);
    if (_dav) {
        auto* del = new TextButton(texts.delete_());
        del->setObjectName(QStringLiteral("DavDelete"));
        connect(del, &QAbstractButton::clicked, this,
                [this] { detach(_handleDelete(), QStringLiteral("dav delete")); });
        _delete = del;
        actions.append(del);
    }
    auto* save = new TextButton(texts.save());
    save->setObjectName(QStringLiteral("DavSave"));
    connect(save, &QAbstractButton::clicked, this,
            [this] { detach(_handleSave(), QStringLiteral("dav save")); });
    _save = save;
    actions.append(save);

    auto* frame =
        new CommonDialog(globalState().container(), texts.webDAVConfiguration(), content, actions);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // Focus given to the dialog goes on to the address field, the first one to fill in.
    setFocusProxy(_uri);
}

void WebDAVFormDialog::setPasswordShown(bool shown) {
    _password->setObscured(!shown);
    // An open eye while the text is hidden, a struck-through one while it shows.
    _eye->setIconName(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
}

QCoro::Task<> WebDAVFormDialog::_handleSave() {
    if (_busy)
        co_return;
    // All three checks run before their results are combined. Calling them inside the condition
    // would stop at the first failure, and the other fields would show no error until the next
    // try.
    const bool uriValid = _uriForm->validate();
    const bool userValid = _userForm->validate();
    const bool passwordValid = _passwordForm->validate();
    if (!uriValid || !userValid || !passwordValid)
        co_return;
    DAVProps next;
    next.uri = _uri->text();
    next.user = _user->text();
    next.password = _password->text();
    // The remote name stays: another machine's archive may sit under the default one.
    if (_dav)
        next.fileName = _dav->fileName;
    // Read from the provider just before saving, not taken from _dav, so a failed save goes back
    // to what was stored at that moment, even if that differs from what the form was opened with.
    const std::optional<DAVProps> before = globalState().container().read(davSettingProvider);
    QPointer<WebDAVFormDialog> self(this);
    _busy = true;
    // The error is carried out of the handler in this variable because C++ does not allow co_await
    // inside a catch block, and showing the message has to be awaited.
    std::optional<QString> failure;
    try {
        auto saving = davBackupAction()->saveDav(next);
        co_await std::move(saving);
    } catch (const DavPasswordError& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        // Not kept: the account stays as it was, and the form keeps what was typed.
        globalState().container().read(davSettingProvider.notifier())->set(before);
        // Cleared before the message is shown, so that the form, which stays open, can be saved
        // again.
        if (self)
            self->_busy = false;
        const AppLocalizations texts;
        auto told = globalState().showMessage(
            styledText(*failure), MessageOptions{.title = texts.tip(), .cancelable = false});
        co_await std::move(told);
        co_return;
    }
    // Reached only after a save without a password error; the dialog may have been closed by other
    // means while the save ran, and then there is no route left to pop from here.
    if (self)
        Navigator::popRouteOf(self);
}

QCoro::Task<> WebDAVFormDialog::_handleDelete() {
    if (_busy)
        co_return;
    // Not cleared again, because the dialog closes whether or not the deletion succeeded, unlike a
    // failed save, which keeps the form open.
    _busy = true;
    QPointer<WebDAVFormDialog> self(this);
    std::optional<QString> failure;
    try {
        auto removing = davBackupAction()->saveDav(std::nullopt);
        co_await std::move(removing);
    } catch (const DavPasswordError& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Closed before a failure is told, so the message does not appear on top of a form for an
    // account the user meant to delete.
    if (self)
        Navigator::popRouteOf(self);
    if (failure) {
        const AppLocalizations texts;
        auto told = globalState().showMessage(
            styledText(*failure), MessageOptions{.title = texts.tip(), .cancelable = false});
        co_await std::move(told);
    }
}

QCoro::Task<> showWebDAVFormDialog(std::optional<DAVProps> dav) {
    // The account is captured by value, so the builder has its own copy whenever it runs. Unit
    // stands for a dialog with no answer, and what it returns is dropped; awaiting it just tells
    // the caller that the form has closed.
    auto shown = showCommonDialog<Unit>([dav] { return new WebDAVFormDialog(dav); });
    co_await std::move(shown);
}

}  // namespace ostrune
