/*
 * Lists the stored scripts, lets the user select one, and runs the coroutines that edit, save and
 * delete it. The selection lives in the container under _selectionKey; a change to it or to the
 * script list triggers rebuild, which makes the rows and the action buttons anew from the current
 * values. The buttons start _handleToEditor or _handleDelete as detached tasks. An opened editor
 * comes back through leave and save, which are static and work without the view. Any widget may
 * vanish while a coroutine waits, so QPointers are tested after the waits before they are used.
 */
#include "views/scripts/scripts_view.h"

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/editor/editor_page.h"
#include "widgets/card/common_min_filled_button_theme.h"
#include "widgets/card/common_min_icon_button_theme.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/scaffold_actions.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

QWidget* scriptsGap(int width) {
    auto* widget = new QWidget;
    widget->setFixedWidth(width);
    return widget;
}

QLabel* scriptName(const QString& label) {
    auto* text = new QLabel(label);
    // The label is shown literally; with automatic detection a name such as <b>x</b> would be
    // rendered as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // At most three lines.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3);
    return text;
}

Scripts& scriptsOf(rx::Container& container) {
    return *container.read(scriptsProvider.notifier());
}

// The name the user settles on: the title, or, when it is empty, one asked for; none when the
// ask was cancelled.
QCoro::Task<std::optional<QString>> scriptNameFor(QString title, std::optional<Script> record) {
    // A title that is already filled in is returned unchecked, so the caller still has to test it
    // for duplicates.
    if (!title.isEmpty())
        co_return title;
    const AppLocalizations texts;
    InputDialogProps props;
    props.title = texts.save();
    props.hint = texts.pleaseEnterScriptName();
    props.maxLength = ScriptsView::kTitleMaxLength;
    props.validationMode = AutovalidateMode::onUserInteraction;
    // A script that keeps its own name has to pass although that name exists: for a record
    // labelled "a", "a" is accepted, while "b" is refused if another script holds it. Without a
    // record every name counts as new.
    props.validator = [record](const QString& value) -> std::optional<QString> {
        const AppLocalizations texts;
        if (value.isEmpty())
            return texts.emptyTip(texts.name());
        const bool renamed = !record || record->label != value;
        if (renamed && scriptsOf(globalState().container()).isExits(value))
            return texts.existsTip(texts.name());
        return std::nullopt;
    };
    auto dialog = showCommonDialog<QString>([props] { return new InputDialog(props); });
    co_return co_await std::move(dialog);
}

// Drops save's bool, leaving a task without a result for the callers to detach. A refused save
// needs no handling here, as the editor simply stays open.
QCoro::Task<> saveScriptAndClose(QPointer<QWidget> editor, std::optional<Script> record,
                                 QString title, QString text) {
    auto saving = ScriptsView::save(editor, std::move(record), std::move(title), std::move(text));
    co_await std::move(saving);
}

}  // namespace

ScriptsView::ScriptsView(QWidget* parent)
    : QWidget(parent), _container(globalState().container()), _selectionKey(utils().id()) {
    setObjectName(QStringLiteral("ScriptsView"));
    _body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);

    CommonScaffold view;
    view.title = AppLocalizations().script();
    view.body = _body;
    _scaffold = new CommonScaffoldState(view);
    // Wraps the whole scaffold so that a back request goes through handleBack first, which may use
    // it up to clear the selection.
    auto* scope = new CommonPopScope(_scaffold, [this](QWidget*) { return handleBack(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);

    // Both listeners lead to the same full rebuild, so code that changes the selection or the
    // scripts does not refresh the view itself.
    rx::listen(this, _container, itemProvider(_selectionKey),
               [this](const QVariant&) { rebuild(); });
    rx::listen(this, _container, scriptsProvider,
               [this](const rx::AsyncValue<QList<Script>>&) { rebuild(); });
    rebuild();
}

ScriptsView::~ScriptsView() = default;

void ScriptsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Built again once under the window's theme, which the empty view takes when it is made.
    if (_builtShown)
        return;
    _builtShown = true;
    rebuild();
}

// An invalid QVariant stands for no selection, which keeps it apart from an id of 0.
std::optional<qint64> ScriptsView::selectedId() const {
    const QVariant value = _container.read(itemProvider(_selectionKey));
    if (!value.isValid())
        return std::nullopt;
    return value.toLongLong();
}

// Writes the container entry and nothing else; the rows and buttons follow through the listener
// set up in the constructor.
void ScriptsView::setSelectedId(std::optional<qint64> id) {
    _container.read(itemProvider(_selectionKey).notifier())
        ->set(id ? QVariant::fromValue(*id) : QVariant());
}

// Scripts that are not loaded yet read as an empty list, so the empty view shows until the
// provider delivers and the listener calls this again.
void ScriptsView::rebuild() {
    const QList<Script> scripts = _container.read(scriptsProvider).valueOr(QList<Script>());
    const std::optional<qint64> selected = selectedId();
    QLayout* column = _body->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        // A tap on a row or button can lead here through the selection listener, so the old widget
        // is deleted later, not under its own signal handler. It is hidden at once so that it does
        // not show beside its replacement until then.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting the item does not delete the
        // widget in it.
        delete item;
    }
    if (scripts.isEmpty()) {
        const AppLocalizations texts;
        auto* empty = new NullStatus(texts.nullTip(texts.script()), new ScriptEmptyIllustration);
        empty->setObjectName(QStringLiteral("scriptsEmpty"));
        column->addWidget(empty);
    } else {
        auto* area = new QScrollArea;
        area->setObjectName(QStringLiteral("scriptsList"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
        auto* content = new QWidget;
        content->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 8, 0, 80);
        rows->setSpacing(0);
        QPointer<ScriptsView> self(this);
        for (const Script& script : scripts) {
            const qint64 id = script.id;
            const bool isSelected = selected == id;
            // A tap on the selected script clears the selection.
            auto toggle = [self, id, isSelected] {
                if (self)
                    self->setSelectedId(isSelected ? std::nullopt : std::optional(id));
            };
            // Both callbacks get the same toggle, which ignores the bool and relies on isSelected
            // as it was when the row was built. That stays right because a selection change
            // rebuilds the rows.
            auto* row = new CommonSelectedListItem(
                isSelected, scriptName(script.label), [toggle](bool) { toggle(); }, toggle);
            row->setObjectName(QStringLiteral("script_%1").arg(id));
            rows->addWidget(row);
        }
        // Takes up the spare height, so a few rows stay at the top and are not spread over the
        // area.
        rows->addStretch(1);
        area->setWidget(content);
        area->viewport()->setAutoFillBackground(false);
        column->addWidget(area);
    }
    buildActions();
}

// Shows delete and edit while a script is selected, otherwise add. _actions carries the widgets of
// the previous call, so that replaceScaffoldActions can exchange them.
void ScriptsView::buildActions() {
    const AppLocalizations texts;
    QList<QWidget*> actions;
    QPointer<ScriptsView> self(this);
    if (const std::optional<qint64> selected = selectedId()) {
        auto* del = new IconButton(IconButtonKind::standard, QStringLiteral("delete"));
        del->setObjectName(QStringLiteral("scriptDelete"));
        del->setToolTip(texts.delete_());
        connect(del, &QAbstractButton::clicked, this, [self] {
            if (self)
                detach(self->_handleDelete(), QStringLiteral("ScriptsView._handleDelete"));
        });
        auto* edit = new MaterialButton(ButtonKind::filled, texts.edit());
        edit->setObjectName(QStringLiteral("scriptEdit"));
        // The id is fixed when the button is made, so the editor opens the script that was
        // selected then. Delete reads the selection when it runs.
        connect(edit, &QAbstractButton::clicked, this, [self, id = *selected] {
            if (self)
                detach(self->_handleToEditor(id), QStringLiteral("ScriptsView._handleToEditor"));
        });
        actions << new CommonMinIconButtonTheme(del) << scriptsGap(2)
                << new CommonMinFilledButtonTheme(edit) << scriptsGap(8);
    } else {
        auto* add = new MaterialButton(ButtonKind::tonal, texts.add());
        add->setObjectName(QStringLiteral("scriptAdd"));
        connect(add, &QAbstractButton::clicked, this, [self] {
            if (self)
                detach(self->_handleToEditor(std::nullopt),
                       QStringLiteral("ScriptsView._handleToEditor"));
        });
        actions << new CommonMinFilledButtonTheme(add) << scriptsGap(8);
    }
    replaceScaffoldActions(_scaffold, actions, _actions);
}

// False keeps the page open: the first back clears a selection, and the next one, finding none,
// lets the page close.
QCoro::Task<bool> ScriptsView::handleBack() {
    if (selectedId()) {
        setSelectedId(std::nullopt);
        co_return false;
    }
    co_return true;
}

// Loads the record, then its content, then pushes the editor. If no record comes back for the id,
// the editor opens as for a new script.
QCoro::Task<> ScriptsView::_handleToEditor(std::optional<qint64> id) {
    QPointer<ScriptsView> self(this);
    std::optional<Script> record;
    if (id) {
        auto loading = _container.read(scriptProvider(id).future());
        record = co_await std::move(loading);
    }
    std::optional<QString> content;
    if (record) {
        auto reading = ScriptExt::content(*record);
        content = co_await std::move(reading);
    }
    // The view may have been destroyed during either load, and the push below needs it as its
    // starting point.
    if (!self)
        co_return;
    // This exact text is also captured by onLeave as the baseline, so a new script whose template
    // was not touched closes without a question.
    const QString text = content.value_or(QString::fromLatin1(kTemplate));
    EditorPageProps props;
    props.title = record ? record->label : QString();
    props.content = text;
    props.languages = {Language::javaScript};
    props.canImport = true;
    props.canEditTitle = true;
    // The callbacks capture the record and text but not the view, so they still work if the view
    // goes away while the editor is open.
    props.onSubmit = [record](QWidget* editor, const QString& title, const QString& body) {
        detach(saveScriptAndClose(editor, record, title, body), QStringLiteral("ScriptsView.save"));
    };
    props.onLeave = [record, text](QWidget* editor, QString title,
                                   QString body) -> QCoro::Task<bool> {
        return leave(editor, record, text, std::move(title), std::move(body));
    };
    auto* page = new EditorPage(std::move(props));
    page->setObjectName(QStringLiteral("ScriptEditor"));
    auto pushed = BaseNavigator::push<QString>(self, page);
    co_await std::move(pushed);
}

// Unchanged content closes at once. Otherwise no answer keeps the editor open, a no closes it and
// drops the changes, and a yes starts a save.
QCoro::Task<bool> ScriptsView::leave(QPointer<QWidget> editor, std::optional<Script> record,
                                     QString openedText, QString title, QString text) {
    const QString openedTitle = record ? record->label : QString();
    if (text == openedText && title == openedTitle)
        co_return true;
    auto asked = globalState().showMessage(styledText(AppLocalizations().saveChanges()));
    const std::optional<bool> answer = co_await std::move(asked);
    if (!answer)
        co_return false;
    if (!*answer || !editor)
        co_return true;
    // The save closes the editor once it has stored; a refused one leaves it open.
    detach(saveScriptAndClose(editor, std::move(record), std::move(title), std::move(text)),
           QStringLiteral("ScriptsView.save"));
    // False even though the user agreed to save, because the save pops the route itself. Returning
    // true here would close the editor before the outcome is known and lose the text if the save
    // failed.
    co_return false;
}

QCoro::Task<bool> ScriptsView::save(QPointer<QWidget> editor, std::optional<Script> record,
                                    QString title, QString text) {
    auto asking = scriptNameFor(std::move(title), record);
    const std::optional<QString> name = co_await std::move(asking);
    // Ends without writing when the name dialog was cancelled or the editor went away while it was
    // open.
    if (!name || !editor)
        co_return false;
    const AppLocalizations texts;
    Scripts& scripts = scriptsOf(globalState().container());
    const bool renamed = !record || record->label != *name;
    // Checked here as well, since a title typed in the editor never passed the dialog's validator.
    // Saving "a" under its own name skips the test.
    if (renamed && scripts.isExits(*name)) {
        auto shown = globalState().showMessage(styledText(texts.existsTip(texts.name())));
        co_await std::move(shown);
        co_return false;
    }
    // Starting from the existing record keeps its id and other fields, so an edit updates that
    // script and does not create a second one.
    Script next = record ? *record : Script::create(*name);
    next.label = *name;
    // The file first, then the record: a failed write of either leaves the editor open.
    auto run = globalState().safeRun(
        [next, text]() -> QCoro::Task<bool> {
            auto writing = ScriptExt::save(next, text);
            // What is stored is the Script returned by the file save, not next, so the record must
            // be written second.
            const Script saved = co_await std::move(writing);
            auto storing = scriptsOf(globalState().container()).putChecked(saved);
            co_await std::move(storing);
            co_return true;
        },
        RunOptions{.title = texts.tip(), .silence = false});
    const std::optional<bool> stored = co_await std::move(run);
    // An empty result counts as failure just like false, so the editor is popped after a confirmed
    // store and in no other case.
    if (stored != true)
        co_return false;
    if (editor)
        Navigator::popRouteOf(editor, std::any(text));
    co_return true;
}

QCoro::Task<> ScriptsView::_handleDelete() {
    QPointer<ScriptsView> self(this);
    const std::optional<qint64> id = selectedId();
    if (!id)
        co_return;
    const AppLocalizations texts;
    auto asked = globalState().showMessage(styledText(texts.deleteTip(texts.script())));
    const std::optional<bool> answer = co_await std::move(asked);
    if (answer != true || !self)
        co_return;
    // Looked up before the delete, as the list may no longer hold the script afterwards, and its
    // path is needed at the end.
    const std::optional<Script> record =
        ScriptsExt::get(_container.read(scriptsProvider).valueOr(QList<Script>()), *id);
    // The task gets the container and not the view, because the view may be destroyed while the
    // delete is running.
    rx::Container* container = &_container;
    // The file goes only once the record's delete is written: a failed delete keeps both.
    auto run = globalState().safeRun(
        [container, id]() -> QCoro::Task<bool> {
            auto deleting = scriptsOf(*container).delChecked(*id);
            co_await std::move(deleting);
            co_return true;
        },
        RunOptions{.title = texts.tip(), .silence = false});
    const std::optional<bool> deleted = co_await std::move(run);
    if (deleted != true)
        co_return;
    // The user may have picked another script meanwhile. If 5 was deleted and 7 is now selected, 7
    // stays selected.
    if (self && self->selectedId() == id)
        self->setSelectedId(std::nullopt);
    // Without a record in the list, a Script carrying just the id is used to form the path. From
    // here on the view is not touched, so the file is removed even if the page has closed.
    Script gone;
    gone.id = *id;
    if (record)
        gone = *record;
    QFile::remove(ScriptExt::path(gone));
}

}  // namespace ostrune
