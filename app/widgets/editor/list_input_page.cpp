/*
 * Edits a list of texts on the shared page frame, using each text as its own selection key. Rows
 * and the add action both lead to _handleAddOrEdit(), which asks for a text in a dialog, refuses
 * duplicates and writes the answer into _items. Methods called by the base class change _items and
 * leave the redrawing to it; the dialog path calls rebuild() itself.
 */
#include "widgets/editor/list_input_page.h"

#include <QLabel>
#include <QPointer>

#include "l10n/app_localizations.h"
#include "models/field.h"
#include "widgets/dialog/add_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/list/decoration_list_item.h"

namespace ostrune {

namespace {

QWidget* listInputPlainTitle(const QString& text) {
    auto* label = new QLabel(text);
    // Entries are shown literally, even when they look like markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// Members are initialized in the order they are declared, so _items must be declared before
// _origin, or it would copy from a list already moved away. A missing title builder falls back to
// the plain label.
ListInputPage::ListInputPage(QString title, QStringList items, rx::Container& container,
                             std::function<QWidget*(const QString&)> titleBuilder, QWidget* parent)
    : InputPage(std::move(title), container, parent),
      _items(items),
      _origin(std::move(items)),
      _titleBuilder(titleBuilder ? std::move(titleBuilder) : listInputPlainTitle) {
    // Comes last because it builds rows right away, which needs the entries and the title builder.
    init();
}

QWidget* ListInputPage::buildRowContent(int index, bool selected, bool selecting) {
    const QString item = _items.value(index);
    SelectedDecorationListItemProps props;
    props.isSelected = selected;
    props.isSelecting = selecting;
    props.title = _titleBuilder(item);
    // The handlers keep the text and not the index, so they still mean the same entry after a
    // reorder.
    props.onSelected = [this, item](bool) { _handleSelected(item); };
    props.onPressed = [this, item] {
        detach(_handleAddOrEdit(item), QStringLiteral("ListInputPage._handleAddOrEdit"));
    };
    return new SelectedDecorationListItem(std::move(props));
}

void ListInputPage::keepEntries(const QList<QVariant>& removedKeys) {
    QStringList kept;
    for (const QString& item : _items) {
        // Keys are compared by text, so every entry with a removed text goes.
        if (!removedKeys.contains(QVariant(item)))
            kept.append(item);
    }
    _items = kept;
}

void ListInputPage::moveEntry(int from, int to) {
    if (from < 0 || from >= _items.size())
        return;
    QStringList next = _items;
    const QString moved = next.takeAt(from);
    // The target is a position in the list without the moved entry. For a, b, c, moving 0 to 2
    // leaves b, c and inserts at 2, giving b, c, a. Clamping turns a target outside the list into
    // its nearest end.
    next.insert(std::clamp(to, 0, static_cast<int>(next.size())), moved);
    _items = next;
}

QCoro::Task<> ListInputPage::addOrEdit(std::optional<int> index) {
    std::optional<QString> item;
    // The dialog code identifies an entry by its text, so the index is translated first; no index
    // means adding.
    if (index)
        item = _items.value(*index);
    auto run = _handleAddOrEdit(item);
    co_await std::move(run);
}

QCoro::Task<> ListInputPage::_handleAddOrEdit(std::optional<QString> item) {
    QPointer<ListInputPage> self(this);
    const AppLocalizations texts;
    Field field;
    field.label = texts.value();
    field.value = item.value_or(QString());
    // Unique: no entry has the text, or it is the entry being edited.
    field.validator = [self, item](const QString& text) -> std::optional<QString> {
        // With entries a and b, editing a accepts a or c but refuses b. If the page is gone there
        // is no list to compare with, and the text passes.
        if (!self || !self->_items.contains(text) || (item && text == *item))
            return std::nullopt;
        return AppLocalizations().existsTip(AppLocalizations().value());
    };
    const QString title = item ? texts.edit() : texts.add();
    auto dialog = showCommonDialog<QString>(
        [title, field] { return new AddDialog(title, std::nullopt, field); });
    const std::optional<QString> text = co_await std::move(dialog);
    // The page may have gone during the wait, or the dialog may have closed without a text; both
    // leave the entries unchanged.
    if (!self || !text)
        co_return;
    QStringList next = self->_items;
    if (!item) {
        next.append(*text);
    } else {
        // Looked up only now, because the list may have changed while the dialog was open. If the
        // entry is no longer there, the edit is dropped.
        const qsizetype at = next.indexOf(*item);
        if (at < 0)
            co_return;
        next[at] = *text;
    }
    self->_items = next;
    self->rebuild();
}

}  // namespace ostrune
