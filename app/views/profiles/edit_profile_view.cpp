/*
 * Edits one stored profile: its label, the URL and update settings of a subscription, and the
 * content of its file. _opened keeps the profile as it was on opening and fills the form, while
 * save() applies the fields to the profile as stored at that moment. New file content from the
 * editor or the picker waits in _pending and is written by save() together with a check by the
 * core. Back requests pass through the pop scope to _handleBack(), which asks while _pending is
 * set. Code that uses the page after waiting checks a QPointer first.
 */
#include "views/profiles/edit_profile_view.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "common/app_path.h"
#include "common/async.h"
#include "common/string_extension.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "net/profile_file_ops.h"
#include "platform/picker.h"
#include "providers/profile_state.h"
#include "providers/services.h"
#include "rx/container.h"
#include "views/common/age_text.h"
#include "views/editor/editor_page.h"
#include "widgets/card/common_chip.h"
#include "widgets/dialog/form_field.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/material_switch.h"
#include "widgets/material/text_field.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace {

rx::Container& editContainer() {
    return globalState().container();
}

// The core is looked up now and bound into the function, so the validator itself no longer needs
// the container.
ConfigValidator editCoreValidator() {
    CoreController* core = editContainer().read(coreControllerProvider);
    return [core](QString path) { return core->validateConfig(std::move(path)); };
}

TextField* editField(const QString& name, const QString& label, const QString& text) {
    auto* f = new TextField;
    f->setObjectName(name);
    f->setLabel(label);
    f->setText(text);
    return f;
}

// The delayed download after a change of the URL: the profile as stored when it runs.
QCoro::Task<> downloadEditedLater(qint64 id) {
    co_await sleepFor(std::chrono::milliseconds(EditProfileView::kDownloadDelayMs));
    const std::optional<Profile> now = editContainer().read(profileProvider(id));
    // The profile was deleted during the delay, so there is nothing to download.
    if (!now)
        co_return;
    auto run = globalState().safeRun([profile = *now]() {
        return editContainer()
            .read(profilesActionProvider.notifier())
            ->updateProfile(profile, true);
    });
    co_await std::move(run);
}

// Waits for the editor and passes its text to onText. Nothing happens when the editor closed
// without a result or when the page has gone in the meantime.
QCoro::Task<> awaitProfileEditor(QPointer<EditProfileView> page, PopResult<QString> pushed,
                                 std::function<void(EditProfileView&, QString)> onText) {
    auto waiting = std::move(pushed);
    const std::optional<QString> text = co_await std::move(waiting);
    if (page && text)
        onText(*page, *text);
}

// The editor's save: the core checks the text; a refusal shows its text and keeps the editor.
QCoro::Task<> submitProfileText(QPointer<QWidget> editor, QString text) {
    auto run = globalState().safeRun(
        [text]() {
            return editContainer().read(coreControllerProvider)->validateConfigWithData(text);
        },
        RunOptions{.title = AppLocalizations().tip(), .silence = false});
    const std::optional<std::optional<QString>> reply = co_await std::move(run);
    if (reply && *reply && !(*reply)->isEmpty()) {
        auto shown = globalState().showMessage(styledText(**reply),
                                               MessageOptions{.title = AppLocalizations().tip()});
        co_await std::move(shown);
        co_return;
    }
    // The text travels as the result of the route to awaitProfileEditor(). The std::any has to
    // hold a QString, the type the editor page was pushed with.
    if (editor)
        Navigator::popRouteOf(editor, std::any(text));
}

// With the page gone there is nothing left to ask about, so the request to leave is granted.
QCoro::Task<bool> editBackOf(QPointer<EditProfileView> page) {
    if (!page)
        co_return true;
    auto asking = page->_handleBack();
    co_return co_await std::move(asking);
}

}  // namespace

// Members are initialised in the order of their declaration, so _opened has to be declared before
// _isSubscription, which reads it. The kind is settled here: emptying the URL field later does not
// turn a subscription into a file profile.
EditProfileView::EditProfileView(Profile profile, QWidget* parent)
    : QWidget(parent), _opened(std::move(profile)), _isSubscription(!_opened.url.isEmpty()) {
    setObjectName(QStringLiteral("EditProfileView"));
    // The cast cuts off the seconds, so a stored interval of 90 seconds is shown as "1". save()
    // compares the field with this text: left at "1" the 90 seconds stay as they are, while "2"
    // stores 120 seconds.
    _openedInterval = QString::number(
        std::chrono::duration_cast<std::chrono::minutes>(_opened.autoUpdateDuration).count());
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildForm());
    scroll->viewport()->setAutoFillBackground(false);
    QPointer<EditProfileView> self(this);
    _scope = new CommonPopScope(scroll, [self](QWidget*) { return editBackOf(self); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scope);

    // The button is a child of the page but not part of its layout, so it floats above the form
    // and placeSaveButton() has to position it.
    _save = new FloatingActionButton(QStringLiteral("save"), AppLocalizations().save(), this);
    _save->setObjectName(QStringLiteral("profileSave"));
    _save->setExtended(true);
    connect(_save, &QAbstractButton::clicked, this, [self] {
        // The page is passed as a parameter and not captured. Parameters are copied into the
        // coroutine frame, while captures belong to the temporary lambda, which is gone once the
        // coroutine first suspends.
        if (self)
            detach(
                [](QPointer<EditProfileView> page) -> QCoro::Task<> {
                    auto saving = page->_handleSave();
                    co_await std::move(saving);
                }(self),
                QStringLiteral("EditProfileView.save"));
    });
    placeSaveButton();

    // The file row comes once the stored file is known.
    const qint64 id = _opened.id;
    // The zero delay moves the file lookup to the event loop, after the constructor. With this as
    // the context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [self, id] {
        const QFileInfo info(appPath().getProfilePath(id));
        if (self && info.exists())
            self->setFileInfo(FileInfo{.size = info.size(), .lastModified = info.lastModified()});
    });
}

// Runs whenever the page goes, saved or not. The test for a container covers a teardown in which
// the global state has already let go of it.
EditProfileView::~EditProfileView() {
    // An edit of the current profile reaches the core.
    if (globalState().hasContainer())
        editContainer().read(setupActionProvider.notifier())->autoApplyProfile();
}

// The URL, switch and interval fields are made for a subscription only, which is why save() tests
// their pointers before using them.
QWidget* EditProfileView::buildForm() {
    const AppLocalizations texts;
    auto* form = new QWidget;
    form->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(form);
    // The deep lower margin lets the last row scroll clear of the save button, which floats 16
    // pixels above the bottom edge.
    column->setContentsMargins(16, 16, 16, 72);
    column->setSpacing(24);

    _name = editField(QStringLiteral("profileName"), texts.name(), _opened.label);
    // With automatic validation disabled, the check runs when save() calls validate(), so no
    // message appears while the user is typing.
    _nameForm = new FormField(
        _name,
        [](const QString& value) -> std::optional<QString> {
            if (value.isEmpty())
                return AppLocalizations().profileNameNullValidationDesc();
            return std::nullopt;
        },
        AutovalidateMode::disabled);
    column->addWidget(_name);

    if (_isSubscription) {
        _url = editField(QStringLiteral("profileUrl"), texts.url(), _opened.url);
        _url->setLines(1, 5);
        _url->setInputKind(TextInputKind::url);
        _urlForm = new FormField(
            _url,
            [](const QString& value) -> std::optional<QString> {
                const AppLocalizations texts;
                if (value.isEmpty())
                    return texts.profileUrlNullValidationDesc();
                if (!StringExtension::isUrl(value))
                    return texts.profileUrlInvalidValidationDesc();
                return std::nullopt;
            },
            AutovalidateMode::disabled);
        column->addWidget(_url);

        auto* switchRow = new QWidget;
        auto* switchLine = new QHBoxLayout(switchRow);
        switchLine->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(texts.autoUpdate());
        switchLine->addWidget(label, 1);
        _autoUpdate = new MaterialSwitch;
        _autoUpdate->setObjectName(QStringLiteral("profileAutoUpdate"));
        _autoUpdate->setChecked(_opened.autoUpdate);
        switchLine->addWidget(_autoUpdate);
        column->addWidget(switchRow);

        _interval = editField(QStringLiteral("profileInterval"), texts.autoUpdateInterval(),
                              _openedInterval);
        _intervalForm = new FormField(_interval, &EditProfileView::validateInterval,
                                      AutovalidateMode::disabled);
        _intervalRow = _interval;
        // The field follows the switch. While the switch is off, save() neither checks nor stores
        // the interval, so a bad value in the hidden field cannot block saving.
        _intervalRow->setVisible(_opened.autoUpdate);
        connect(_autoUpdate, &QAbstractButton::toggled, _intervalRow, &QWidget::setVisible);
        column->addWidget(_interval);
    }

    _fileRow = new QWidget;
    _fileRow->setObjectName(QStringLiteral("profileFileRow"));
    auto* fileColumn = new QVBoxLayout(_fileRow);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    auto* fileTitle = new QLabel(texts.profile());
    fileColumn->addWidget(fileTitle);
    _fileDesc = new QLabel;
    _fileDesc->setObjectName(QStringLiteral("profileFileDesc"));
    fileColumn->addWidget(_fileDesc);
    auto* chips = new QHBoxLayout;
    QPointer<EditProfileView> self(this);
    auto* edit = new CommonChip(
        texts.edit(),
        [self] {
            if (self)
                detach(self->_editProfileFile(), QStringLiteral("EditProfileView.edit"));
        },
        ChipType::action, QStringLiteral("edit"));
    edit->setObjectName(QStringLiteral("profileFileEdit"));
    auto* upload = new CommonChip(
        texts.upload(),
        [self] {
            if (self)
                detach(self->_uploadProfileFile(), QStringLiteral("EditProfileView.upload"));
        },
        ChipType::action, QStringLiteral("upload"));
    upload->setObjectName(QStringLiteral("profileFileUpload"));
    chips->addWidget(edit);
    chips->addWidget(upload);
    chips->addStretch(1);
    fileColumn->addLayout(chips);
    // The row stays hidden until setFileInfo() has a file or new content to describe.
    _fileRow->hide();
    column->addWidget(_fileRow);
    column->addStretch(1);
    return form;
}

// Accepts whole minutes from 0 to kMaxIntervalMinutes, both included. "abc" and "1.5" fail in
// toLongLong(), as does a number too large for 64 bits; "-5" converts but fails the range test.
std::optional<QString> EditProfileView::validateInterval(const QString& value) {
    const AppLocalizations texts;
    if (value.isEmpty())
        return texts.profileAutoUpdateIntervalNullValidationDesc();
    bool ok = false;
    const qint64 minutes = value.toLongLong(&ok);
    if (!ok || minutes < 0 || minutes > kMaxIntervalMinutes)
        return texts.profileAutoUpdateIntervalInvalidValidationDesc();
    return std::nullopt;
}

// Takes the stored file on opening and new content later, so the row can describe content that is
// not on disk yet.
void EditProfileView::setFileInfo(FileInfo info) {
    _fileInfo = info;
    _fileDesc->setText(FileInfoExt::getDesc(
        info, [](const QString& key, qint64 count) { return ageText(key, count); }));
    _fileRow->show();
}

void EditProfileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSaveButton();
}

// Keeps the button 16 pixels from the right and bottom edges: on a page 400 wide, a button 120
// wide starts at x = 264. It has to run again at every resize, because no layout moves the button,
// and raise() keeps it above the scroll area.
void EditProfileView::placeSaveButton() {
    if (!_save)
        return;
    const QSize size = _save->sizeHint();
    _save->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(),
                       size.height());
    _save->raise();
}

void EditProfileView::close() {
    Navigator::popRouteOf(this);
}

// The save button and _handleBack() both come through here. _saving turns away a second request
// while the first still waits for an answer or for the core. The flag and the button are restored
// after a failure too, so the user can try again.
QCoro::Task<bool> EditProfileView::_handleSave() {
    if (_saving)
        co_return false;
    QPointer<EditProfileView> self(this);
    _saving = true;
    _save->setEnabled(false);
    auto saving = save();
    const bool saved = co_await std::move(saving);
    if (self) {
        self->_saving = false;
        self->_save->setEnabled(true);
    }
    co_return saved;
}

// Returns true only after the profile was put into the store. Without new file content the fields
// are stored at once; with it, the file is checked and written first, and the profile follows.
QCoro::Task<bool> EditProfileView::save() {
    QPointer<EditProfileView> self(this);
    const AppLocalizations texts;
    bool valid = _nameForm->validate();
    // validate() stands to the left of &&, so each field is checked and can show its own message
    // even when an earlier one has failed.
    if (_urlForm)
        valid = _urlForm->validate() && valid;
    const bool intervalShown = _autoUpdate && _autoUpdate->isChecked();
    if (_intervalForm && intervalShown)
        valid = _intervalForm->validate() && valid;
    if (!valid)
        co_return false;

    const qint64 id = _opened.id;
    const QString label = _name->text();
    const QString url = _url ? _url->text() : QString();
    const bool autoUpdate = _autoUpdate ? _autoUpdate->isChecked() : _opened.autoUpdate;
    // A hidden or untouched interval keeps what is stored, to the second.
    std::optional<std::chrono::minutes> duration;
    // The conversion needs no check of its own, because a shown interval has already passed
    // validateInterval() above.
    if (intervalShown && _interval->text() != _openedInterval)
        duration = std::chrono::minutes(_interval->text().toLongLong());
    // Changes the form's fields on a copy of the given profile and leaves the rest alone. Its
    // values are captured as copies, so it can be applied again after the core check, even when
    // the page and its fields are gone.
    const auto edited = [label, url, autoUpdate, duration,
                         subscription = _isSubscription](Profile p) {
        p.label = label;
        if (subscription) {
            p.url = url;
            p.autoUpdate = autoUpdate;
        }
        if (duration)
            p.autoUpdateDuration = Microseconds(*duration);
        return p;
    };

    // The form is applied to the profile in the store and not to _opened, so changes made
    // elsewhere since the page was opened are kept.
    std::optional<Profile> current = editContainer().read(profileProvider(id));
    if (!current) {
        globalState().showNotifier(texts.profileMissing());
        close();
        co_return false;
    }
    auto action = editContainer().read(profilesActionProvider.notifier());

    if (!_pending) {
        const Profile next = edited(*current);
        const bool urlChanged = next.url != current->url;
        // The profile is stored before the download is started, because downloadEditedLater()
        // reads the URL from the store.
        action->putProfile(next);
        if (urlChanged)
            detach(downloadEditedLater(id), QStringLiteral("EditProfileView.download"));
        close();
        co_return true;
    }

    Profile next = edited(*current);
    if (!next.url.isEmpty() && next.autoUpdate) {
        auto asked = globalState().showMessage(styledText(texts.profileHasUpdate()),
                                               MessageOptions{.title = texts.tip()});
        const std::optional<bool> answer = co_await std::move(asked);
        // Only a clear yes turns automatic updates off. A no or a dismissed question leaves them
        // on, and the save goes ahead either way.
        if (answer == true)
            next.autoUpdate = false;
    }
    // The page must still exist here, because _pending is read from it next. After that the save
    // works on copies and can finish without the page.
    if (!self)
        co_return false;
    // The core checks the bytes; a refusal shows its text and keeps the page and the file.
    auto run = globalState().safeRun(
        [next, bytes = *_pending]() {
            return ProfileExtension::saveFile(next, bytes, editCoreValidator());
        },
        RunOptions{.title = texts.tip(), .silence = false});
    const std::optional<Profile> saved = co_await std::move(run);
    if (!saved)
        co_return false;
    // Into the profile as stored now: a change made while the core checked stays.
    current = editContainer().read(profileProvider(id));
    if (!current) {
        globalState().showNotifier(texts.profileMissing());
        if (self)
            self->close();
        co_return false;
    }
    // The fields are applied anew, but two values come from elsewhere: autoUpdate from next, since
    // it may carry the answer to the question, and lastUpdateDate from the profile that saveFile()
    // returned.
    Profile stored = edited(*current);
    stored.autoUpdate = next.autoUpdate;
    stored.lastUpdateDate = saved->lastUpdateDate;
    action->putProfile(stored);
    if (self) {
        // With the pending content cleared, _handleBack() has nothing left to ask about.
        self->_pending.reset();
        self->close();
    }
    co_return true;
}

// Returns true when the page may be popped. Only new file content brings up the question; changed
// text fields alone do not.
QCoro::Task<bool> EditProfileView::_handleBack() {
    if (!_pending)
        co_return true;
    QPointer<EditProfileView> self(this);
    const AppLocalizations texts;
    auto asked = globalState().showMessage(styledText(texts.fileIsUpdate()),
                                           MessageOptions{.title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asked);
    // Dismissed: the page stays with its changes.
    if (!answer || !self)
        co_return false;
    // A no gives up the new content and lets the page go.
    if (!*answer)
        co_return true;
    // A successful save closes the page itself, and after a failed one the page has to stay, so
    // the pop request is refused in both cases.
    auto saving = self->_handleSave();
    co_await std::move(saving);
    co_return false;
}

QCoro::Task<> EditProfileView::_editProfileFile() {
    QPointer<EditProfileView> self(this);
    // The file is read once for the life of the page. Later the editor opens with the text it last
    // handed back, which may not be on disk yet. A file that is missing or cannot be opened gives
    // an empty text.
    if (!_cachedText) {
        QFile file(appPath().getProfilePath(_opened.id));
        QString text;
        if (file.exists() && file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        _cachedText = text;
    }
    const QString cached = *_cachedText;
    const QString title = ProfileExtension::realLabel(_opened);
    EditorPageProps props;
    props.title = title;
    props.content = cached;
    props.languages = {Language::yaml};
    props.onSubmit = [](QWidget* editor, const QString&, const QString& text) {
        detach(submitProfileText(editor, text), QStringLiteral("EditProfileView.submit"));
    };
    props.onLeave = [cached, title](QWidget* editor, QString, QString text) -> QCoro::Task<bool> {
        // Text equal to what the editor was opened with needs no question.
        if (text == cached)
            co_return true;
        QPointer<QWidget> guarded(editor);
        auto asked = globalState().showMessage(styledText(AppLocalizations().hasCacheChange()),
                                               MessageOptions{.title = title});
        const std::optional<bool> answer = co_await std::move(asked);
        // Dismissed: the editor stays with its text.
        if (!answer)
            co_return false;
        // A no drops the text and lets the editor close; when the editor has already gone there is
        // nothing to hold back.
        if (!*answer || !guarded)
            co_return true;
        // submitProfileText() pops the editor itself, so this request is refused. If the core
        // objects to the text, the editor is still there to correct it.
        detach(submitProfileText(guarded, text), QStringLiteral("EditProfileView.submit"));
        co_return false;
    };
    auto* page = new EditorPage(std::move(props));
    page->setObjectName(QStringLiteral("ProfileFileEditor"));
    auto pushed = BaseNavigator::push<QString>(this, page);
    auto edited =
        awaitProfileEditor(self, std::move(pushed), [](EditProfileView& view, QString text) {
            // The text is kept for the next opening and its UTF-8 bytes for save(); the file on
            // disk stays untouched until then. The size shown counts bytes, not characters: a
            // single "é" counts as 2.
            view._cachedText = text;
            view._pending = text.toUtf8();
            view.setFileInfo(FileInfo{.size = view._pending->size(),
                                      .lastModified = QDateTime::currentDateTime()});
        });
    co_await std::move(edited);
}

QCoro::Task<> EditProfileView::_uploadProfileFile() {
    QPointer<EditProfileView> self(this);
    auto run = globalState().safeRun([]() { return picker().pickerFile(true); });
    const std::optional<std::optional<PickedFile>> picked = co_await std::move(run);
    // The outer optional belongs to safeRun() and the inner one to the picker. A failed run, a
    // pick without a file, and missing or empty bytes all leave earlier pending content as it was.
    if (!self || !picked || !*picked || !(*picked)->bytes || (*picked)->bytes->isEmpty())
        co_return;
    // The bytes are taken as they are; the core sees them when save() runs.
    self->_pending = *(*picked)->bytes;
    self->setFileInfo(
        FileInfo{.size = self->_pending->size(), .lastModified = QDateTime::currentDateTime()});
}

}  // namespace ostrune
