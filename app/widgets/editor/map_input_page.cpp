/*
 * Edits the entries of a map as a list of rows, working on its own copy and keeping the first
 * state for comparison and reset. Adding and editing share one dialog coroutine, which checks the
 * key while the dialog is open and writes the result back after it closes. Every entry gets a
 * running number when it is made, and changes are detected by that number. Selection and removal
 * go by key, which is why keys must stay unique.
 */
#include "widgets/editor/map_input_page.h"

#include <QLabel>
#include <QPointer>

#include "l10n/app_localizations.h"
#include "models/field.h"
#include "widgets/dialog/add_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/list/decoration_list_item.h"

namespace ostrune {

namespace {

QWidget* mapInputLabel(const QString& text) {
    auto* label = new QLabel(text);
    // Plain text format keeps QLabel from guessing that a key or value with tags in it is rich
    // text, so it is shown as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

MapInputPage::MapInputPage(QString title, const OrderedTextMap& map, rx::Container& container,
                           EntryBuilder titleBuilder, EntryBuilder subtitleBuilder, QWidget* parent)
    : InputPage(std::move(title), container, parent),
      _titleBuilder(titleBuilder ? std::move(titleBuilder)
                                 : [](const MapInputEntry& e) { return mapInputLabel(e.key); }),
      _subtitleBuilder(subtitleBuilder ? std::move(subtitleBuilder) : [](const MapInputEntry& e) {
          return mapInputLabel(e.value);
      }) {
    // A key without a value gets an empty text. _origin is copied after the loop, so both lists
    // hold the same identities and the page starts unchanged.
    for (const QString& key : map.keys())
        _entries.append(makeEntry(key, map.value(key).value_or(QString())));
    _origin = _entries;
    init();
}

// Gives out a fresh identity on each call: with two starting entries numbered 1 and 2, editing the
// first makes number 3, and the list no longer equals _origin.
MapInputEntry MapInputPage::makeEntry(QString key, QString value) {
    return MapInputEntry{std::move(key), std::move(value), _nextIdentity++};
}

OrderedTextMap MapInputPage::map() const {
    OrderedTextMap result;
    for (const MapInputEntry& entry : _entries)
        result.insert(entry.key, entry.value);
    return result;
}

QWidget* MapInputPage::buildRowContent(int index, bool selected, bool selecting) {
    const MapInputEntry entry = _entries.value(index);
    SelectedDecorationListItemProps props;
    props.isSelected = selected;
    props.isSelecting = selecting;
    props.title = _titleBuilder(entry);
    props.subtitle = _subtitleBuilder(entry);
    props.onSelected = [this, key = entry.key](bool) { _handleSelected(key); };
    props.onPressed = [this, entry] {
        detach(_handleAddOrEdit(entry), QStringLiteral("MapInputPage._handleAddOrEdit"));
    };
    return new SelectedDecorationListItem(std::move(props));
}

void MapInputPage::keepEntries(const QList<QVariant>& removedKeys) {
    QList<MapInputEntry> kept;
    for (const MapInputEntry& entry : _entries) {
        if (!removedKeys.contains(QVariant(entry.key)))
            kept.append(entry);
    }
    _entries = kept;
}

void MapInputPage::moveEntry(int from, int to) {
    if (from < 0 || from >= _entries.size())
        return;
    QList<MapInputEntry> next = _entries;
    // The target counts positions after the removal: moving from 0 to 2 in A, B, C takes A out and
    // puts it behind C.
    const MapInputEntry moved = next.takeAt(from);
    next.insert(std::clamp(to, 0, static_cast<int>(next.size())), moved);
    _entries = next;
}

QCoro::Task<> MapInputPage::addOrEdit(std::optional<int> index) {
    std::optional<MapInputEntry> entry;
    if (index)
        entry = _entries.value(*index);
    auto run = _handleAddOrEdit(entry);
    co_await std::move(run);
}

QCoro::Task<> MapInputPage::_handleAddOrEdit(std::optional<MapInputEntry> entry) {
    QPointer<MapInputPage> self(this);
    const AppLocalizations texts;
    Field keyField;
    keyField.label = texts.key();
    keyField.value = entry ? entry->key : QString();
    // Keys are unique; the entry being edited may keep its own.
    const std::optional<QString> ownKey = entry ? std::optional<QString>(entry->key) : std::nullopt;
    // If the page goes while the dialog is open, the guarded pointer is null and the check accepts
    // the key.
    keyField.validator = [self, ownKey](const QString& key) -> std::optional<QString> {
        if (!self || (ownKey && key == *ownKey))
            return std::nullopt;
        const auto& entries = self->_entries;
        const bool taken = std::any_of(entries.begin(), entries.end(),
                                       [&](const MapInputEntry& e) { return e.key == key; });
        if (!taken)
            return std::nullopt;
        return AppLocalizations().existsTip(AppLocalizations().key());
    };
    Field valueField;
    valueField.label = texts.value();
    valueField.value = entry ? entry->value : QString();
    const QString title = entry ? texts.edit() : texts.add();
    auto dialog = showCommonDialog<KeyValue>(
        [title, keyField, valueField] { return new AddDialog(title, keyField, valueField); });
    const std::optional<KeyValue> pair = co_await std::move(dialog);
    if (!self || !pair)
        co_return;
    // The list may have changed while the dialog was open, so an edit starts from the current
    // entries and finds its row by the old key; if that is gone, the edit is dropped.
    QList<MapInputEntry> next = self->_entries;
    MapInputEntry edited = self->makeEntry(pair->first, pair->second);
    if (!entry) {
        next.append(edited);
    } else {
        const auto it = std::find_if(next.begin(), next.end(),
                                     [&](const MapInputEntry& e) { return e.key == entry->key; });
        if (it == next.end())
            co_return;
        *it = edited;
    }
    self->_entries = next;
    self->rebuild();
}

}  // namespace ostrune
