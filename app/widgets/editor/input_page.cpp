/*
 * Drives an editor page whose entries belong to the derived class, while the selection lives in
 * the state container under the page's own key. User actions change the entries through virtual
 * methods or write the selection; rebuild() then remakes the rows and the scaffold's actions from
 * both. A change of selection reaches rebuild() through the listener set up in init(), whereas
 * code that changes entries calls it directly. Going back first clears a selection and otherwise
 * closes the page with the derived class's result.
 */
#include "widgets/editor/input_page.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "widgets/card/common_min_filled_button_theme.h"
#include "widgets/card/common_min_icon_button_theme.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/scaffold_actions.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

QWidget* inputPageGap(int width) {
    auto* gap = new QWidget;
    gap->setFixedWidth(width);
    return gap;
}

// The single-entry test has to come first, since index 0 of 1 is also the last index and would
// give end. Three entries give start, middle and end.
ItemPosition inputPagePosition(int index, int count) {
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == count - 1)
        return ItemPosition::end;
    if (index == 0)
        return ItemPosition::start;
    return ItemPosition::middle;
}

}  // namespace

// Leaves the widgets to init(): the virtual methods that rebuild() needs cannot reach the derived
// class while this constructor runs.
InputPage::InputPage(QString title, rx::Container& container, QWidget* parent)
    : QWidget(parent),
      _title(std::move(title)),
      _container(container),
      _selectionKey(utils().id()) {}

InputPage::~InputPage() = default;

void InputPage::init() {
    _bodyHolder = new QWidget;
    auto* bodyColumn = new QVBoxLayout(_bodyHolder);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    _list = new ReorderableList;
    _list->setPadding({16, 16, 16, 80});
    connect(_list, &ReorderableList::reordered, this,
            [this](int from, int to) { _handleReorder(from, to); });
    bodyColumn->addWidget(_list);

    CommonScaffold view;
    view.title = _title;
    view.body = _bodyHolder;
    _scaffold = new CommonScaffoldState(view);
    // The scope puts handleBack() in charge of what a back request does.
    auto* scope = new CommonPopScope(_scaffold, [this](QWidget*) { return handleBack(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);

    // Watching keeps this page's selection alive for as long as the page.
    rx::listen(this, _container, itemsProvider(_selectionKey),
               [this](const QList<QVariant>&) { rebuild(); });
    // Fills the page for the first time, without waiting for a change of selection.
    rebuild();
}

QList<QVariant> InputPage::selection() const {
    return _container.read(itemsProvider(_selectionKey));
}

void InputPage::setSelection(QList<QVariant> selection) {
    _container.read(itemsProvider(_selectionKey).notifier())->set(std::move(selection));
}

// Brings the list, the empty notice and the actions in line with the current entries and
// selection. It must follow every change of the entries, since the row count is handed to the list
// here.
void InputPage::rebuild() {
    const int n = entryCount();
    if (n == 0) {
        _list->hide();
        // Built the first time the page is empty, then hidden and shown again as needed.
        if (!_empty) {
            _empty = new NullStatus(AppLocalizations().noData(), new DataEmptyIllustration);
            _bodyHolder->layout()->addWidget(_empty);
        }
        _empty->show();
    } else {
        if (_empty)
            _empty->hide();
        _list->show();
        // Every row is as tall as the first.
        QWidget* probe = _buildItem(0);
        // The probe row exists just to be measured and is deleted straight away. The lower bound
        // of 1 keeps the row height positive even if the size hint is zero or invalid (-1).
        _list->setRowHeight(std::max(1, probe->sizeHint().height()));
        delete probe;
    }
    // The list gets a builder rather than finished rows; each call reads the selection and entries
    // as they are at that moment.
    _list->setRows(n, [this](int index) { return _buildItem(index); });
    buildActions();
}

QWidget* InputPage::_buildItem(int index) {
    const QList<QVariant> selected = selection();
    QWidget* row =
        buildRowContent(index, selected.contains(selectionKeyAt(index)), !selected.isEmpty());
    // The position depends on the entry count as well as the index, so adding an entry after the
    // last one also changes the former last row.
    ItemPositionProvider::provide(row, inputPagePosition(index, entryCount()));
    return row;
}

// Chooses the two actions from the state. A selection takes precedence over changes: a changed
// page with selected rows offers delete, and reset comes back once the selection is empty.
void InputPage::buildActions() {
    const AppLocalizations texts;
    const bool selecting = !selection().isEmpty();
    QList<QWidget*> actions;
    QAbstractButton* edit = nullptr;
    if (selecting) {
        edit = new IconButton(IconButtonKind::tonal, QStringLiteral("delete"));
        connect(edit, &QAbstractButton::clicked, this, [this] { _handleDelete(); });
    } else if (isChanged()) {
        edit = new IconButton(IconButtonKind::tonal, QStringLiteral("replay"));
        connect(edit, &QAbstractButton::clicked, this,
                [this] { detach(_handleReset(), QStringLiteral("InputPage._handleReset")); });
    }
    if (edit) {
        actions << new CommonMinIconButtonTheme(edit) << inputPageGap(2);
    }
    MaterialButton* main = nullptr;
    if (selecting) {
        main = new MaterialButton(ButtonKind::filled, texts.selectAll());
        connect(main, &QAbstractButton::clicked, this, [this] { _handleSelectAll(); });
    } else {
        main = new MaterialButton(ButtonKind::tonal, texts.add());
        connect(main, &QAbstractButton::clicked, this, [this] {
            detach(addOrEdit(std::nullopt), QStringLiteral("InputPage._handleAddOrEdit"));
        });
    }
    actions << new CommonMinFilledButtonTheme(main) << inputPageGap(8);

    replaceScaffoldActions(_scaffold, actions, _actions);
    // Null when there is neither a selection nor a change.
    _editAction = edit;
    _mainAction = main;
}

// Toggles one key. Picking c with a and b selected gives a, b, c; picking a after that gives b, c,
// so the order of picking is kept.
void InputPage::_handleSelected(const QVariant& key) {
    QList<QVariant> next = selection();
    if (next.contains(key))
        next.removeAll(key);
    else
        next.append(key);
    setSelection(std::move(next));
}

void InputPage::_handleSelectAll() {
    QList<QVariant> all;
    for (int i = 0; i < entryCount(); ++i)
        all.append(selectionKeyAt(i));
    const QList<QVariant> current = selection();
    // Selects everything unless everything is selected already, in which case it clears. With 2 of
    // 3 entries selected, the first press selects 3 and the second none.
    const bool hasAll =
        std::all_of(all.begin(), all.end(), [&](const QVariant& k) { return current.contains(k); });
    setSelection(hasAll ? QList<QVariant>() : all);
}

void InputPage::_handleDelete() {
    // Despite its name, keepEntries() takes the keys to remove. It has to run before the selection
    // is cleared, as the selection is where those keys come from.
    keepEntries(selection());
    setSelection({});
    rebuild();
}

void InputPage::_handleReorder(int from, int to) {
    // The target counts positions with the moved row still in place, while moveEntry() counts them
    // after it is taken out. Moving the first of three rows to the end arrives as 0 to 3 and
    // becomes 0 to 2; moving upwards needs no correction.
    if (from < to)
        --to;
    moveEntry(from, to);
    rebuild();
}

QCoro::Task<> InputPage::_handleReset() {
    // The page may be destroyed while the question is open, so it is checked through a guarded
    // pointer after the wait.
    QPointer<InputPage> self(this);
    auto ask = globalState().showMessage(styledText(AppLocalizations().resetPageChangesTip()));
    const std::optional<bool> answer = co_await std::move(ask);
    // A dismissed dialog gives no value, which also differs from true and leaves the entries
    // alone.
    if (!self || answer != true)
        co_return;
    self->resetEntries();
    self->rebuild();
}

// Returns false on both paths: either the page stays open, or its route has already been popped
// here with the result.
QCoro::Task<bool> InputPage::handleBack() {
    if (!selection().isEmpty()) {
        setSelection({});
        co_return false;
    }
    Navigator::popRouteOf(this, result());
    co_return false;
}

}  // namespace ostrune
