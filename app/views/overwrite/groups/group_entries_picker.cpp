/*
 * Offers, in sections, the names the edited group does not hold yet, and adds the tapped ones to
 * it. A tap only puts the name into the section's pending list in itemsProvider; sectionChanged
 * sees that, lets the row leave and starts a pause, after which _handleRealAdd appends the pending
 * names to the group and clears the list. Both changes come back through listeners to rebuild,
 * which maps the old rows onto the new ones. _pendingSets holds what was tapped, _gone the pending
 * rows that have finished leaving. What is still pending when the page closes is written by
 * commitPending, after which the page takes no more taps.
 */
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "common/debouncer.h"
#include "common/utils.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "providers/profile_state.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "views/overwrite/groups/group_entries_state.h"
#include "views/overwrite/groups/group_entries_view.h"
#include "views/overwrite/groups/group_entry_row.h"
#include "views/rules/custom_rule_editor_parts.h"
#include "widgets/card/info.h"
#include "widgets/card/info_header.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

constexpr std::chrono::milliseconds kGroupPickerAddDelay{350};
constexpr double kGroupPickerShare = 0.80;

// A section's header in a row's place, at the bottom of it: the room above parts the sections.
class GroupPickerHeaderSlot final : public QWidget {
public:
    // The kind is kept so that updateSlot can tell whether this header still fits the slot it is
    // asked to show.
    GroupPickerHeaderSlot(const QString& kind, const QString& label) : _kind(kind) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        auto* header = new InfoHeader(Info{.label = label}, {}, QMarginsF(0, 16, 0, 8));
        header->setObjectName(QStringLiteral("pickerHeader_") + kind);
        layout->addWidget(header);
    }
    const QString& kind() const { return _kind; }

private:
    QString _kind;
};

// Section and name are joined by a control character, so the same name in two sections gives two
// keys and sectionChanged can cut the section off again. In the single section of providers the
// key starts with the separator.
QString groupPickerGoneKey(const QString& section, const QString& name) {
    return section + QChar(0x1f) + name;
}

}  // namespace

using namespace group_entries;

GroupEntriesPicker::GroupEntriesPicker(rx::Container& container, qint64 profileId,
                                       GroupEntriesKind kind, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _profileId(profileId),
      _field(GroupEntriesField::of(kind)),
      _pageKey(utils().id()) {
    setObjectName(_field.pickerName());
    const AppLocalizations texts;
    const bool members = kind == GroupEntriesKind::proxies;

    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _list = new ReorderableList;
    _list->setObjectName(QStringLiteral("groupEntriesPickerList"));
    _list->setPadding(QMargins(16, ruleSheetTopInset(this), 16, 24));
    _list->setRowHeight(GroupEntryRow::heightFor(GroupEntryRow::Mode::offer, members));
    // Nothing here is dragged.
    _list->setDragHandle([](int, const QRect&) { return QRect(); });
    _empty = new NullStatus(texts.noData(), new DataEmptyIllustration);
    _empty->setObjectName(QStringLiteral("groupEntriesPickerEmpty"));
    _stack->addWidget(_list);
    _stack->addWidget(_empty);

    auto* scaffold = new AdaptiveSheetScaffold(
        body, members ? texts.addProxies() : texts.addProxyProviders(), true, {});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    // Starts with no rows; the rebuild at the end of the constructor brings them in through
    // remapRows, which needs the builder and the updater already set.
    _list->setRows(0, [this](int index) { return buildSlot(index); });
    _list->setRowUpdater([this](QWidget* widget, int index) { return updateSlot(widget, index); });

    rx::listen(this, _container, proxyGroupProvider, [this](const ProxyGroup&) { rebuild(); });
    // The listeners follow the same sources groupEntriesOffer reads for each kind, so the offer is
    // taken afresh whenever one of them changes.
    if (members) {
        rx::listen(this, _container, customOverwriteDateProvider(_profileId),
                   [this](const CustomOverwriteDate&) { rebuild(); });
    } else {
        rx::listen(this, _container, clashConfigProvider(_profileId),
                   [this](const rx::AsyncValue<ClashConfig>&) { rebuild(); });
    }
    // These must match the section kinds groupEntriesOffer gives out: a section missing here would
    // have no listener, and its taps would never reach the group. Providers use the one empty
    // kind.
    const QList<QString> kinds =
        members ? QList<QString>{QStringLiteral("targets"), QStringLiteral("groups"),
                                 QStringLiteral("proxies")}
                : QList<QString>{QString()};
    for (const QString& section : kinds) {
        _pendingSets.insert(section, {});
        rx::listen(this, _container, itemsProvider(sectionKey(section)),
                   [this, section](const QList<QVariant>&) { sectionChanged(section); });
    }
    rebuild();
}

GroupEntriesPicker::~GroupEntriesPicker() = default;

// Keeps the sections' pending lists apart under one page key: with the key k1, groups becomes
// k1_groups, and the empty section is plain k1.
QString GroupEntriesPicker::sectionKey(const QString& section) const {
    return section.isEmpty() ? _pageKey : _pageKey + QLatin1Char('_') + section;
}

// Reads the full offer, so names whose rows have already left but which are not yet in the group
// are still included.
QList<QString> GroupEntriesPicker::offeredNames() const {
    QList<QString> names;
    for (const GroupEntriesSection& section : _sections)
        names += section.names;
    return names;
}

// Only a bottom sheet gets a height of its own: with an editor view 800 high, 640. The width of 0
// leaves the width to the sheet.
QSize GroupEntriesPicker::sizeHint() const {
    if (SheetProvider::sheetTypeOf(this) != SheetType::bottomSheet)
        return QWidget::sizeHint();
    return {0, static_cast<int>(ruleEditorViewHeight(this) * kGroupPickerShare)};
}

void GroupEntriesPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QMargins padding = _list->padding();
    padding.setTop(ruleSheetTopInset(this));
    _list->setPadding(padding);
    if (!_measured) {
        _measured = true;
        const bool subtitles = _field.kind == GroupEntriesKind::proxies;
        AppTheme::dependOn(this, [self = QPointer<GroupEntriesPicker>(this), subtitles] {
            if (self)
                self->_list->setRowHeight(
                    GroupEntryRow::heightFor(GroupEntryRow::Mode::offer, subtitles));
        });
    }
    // The sheet is looked up here because the page is made without a parent and has no sheet
    // around it in its constructor. The signal is connected once, while the layout is asked for at
    // each show.
    if (NestedEditorSheet* sheet = NestedEditorSheet::of(this)) {
        if (!_hooked) {
            _hooked = true;
            connect(sheet, &NestedEditorSheet::aboutToLeave, this, [this] { flushPending(); });
        }
        sheet->relayoutSheet();
    }
}

// Indexes count header slots too, so the search runs over _slots and not over the names. A name
// found in two sections gives the upper row.
QWidget* GroupEntriesPicker::rowOf(const QString& name) const {
    for (int i = 0; i < _slots.size(); ++i) {
        const Slot& slot = _slots.at(i);
        if (slot.entry >= 0 && _shownSections.at(slot.section).names.at(slot.entry) == name)
            return _list->rowWidget(i);
    }
    return nullptr;
}

void GroupEntriesPicker::rebuild() {
    const QList<GroupEntriesSection> offer =
        groupEntriesOffer(_field.kind, _container.read(proxyGroupProvider), _container, _profileId);
    // Reads _slots and _shownSections as they are when it is called, so the old keys have to be
    // collected before both are refilled below. The leading control character keeps a header's key
    // apart from those of entries.
    const auto keyOf = [this](int index) {
        const Slot& slot = _slots.at(index);
        const GroupEntriesSection& section = _shownSections.at(slot.section);
        return slot.entry < 0 ? QStringLiteral("\x01") + section.kind
                              : groupPickerGoneKey(section.kind, section.names.at(slot.entry));
    };
    QList<QString> oldKeys;
    oldKeys.reserve(_slots.size());
    for (int i = 0; i < _slots.size(); ++i)
        oldKeys.append(keyOf(i));

    _sections = offer;
    _shownSections.clear();
    _slots.clear();
    for (const GroupEntriesSection& section : offer) {
        GroupEntriesSection shown{section.kind, section.header, {}, {}};
        for (int i = 0; i < section.names.size(); ++i) {
            if (_gone.contains(groupPickerGoneKey(section.kind, section.names.at(i))))
                continue;
            shown.names.append(section.names.at(i));
            shown.subtitles.append(section.subtitles.at(i));
        }
        const int index = static_cast<int>(_shownSections.size());
        _shownSections.append(shown);
        // Entry -1 stands for the header. Section 1 with two names gives {1,-1}, {1,0}, {1,1}. The
        // header stays even when its names are all in _gone, until the offer itself drops the
        // section.
        _slots.append(Slot{index, -1});
        for (int i = 0; i < shown.names.size(); ++i)
            _slots.append(Slot{index, i});
    }
    // Has to come after the sections are refilled and before the rows are refreshed, since
    // updateSlot takes the hidden names from it.
    updateHidden();
    QHash<QString, int> newIndex;
    newIndex.reserve(_slots.size());
    for (int i = 0; i < _slots.size(); ++i)
        newIndex.insert(keyOf(i), i);
    bool same = oldKeys.size() == _slots.size();
    for (int i = 0; same && i < oldKeys.size(); ++i)
        same = newIndex.value(oldKeys.at(i), -1) == i;
    // The same keys in the same order need only a refresh in place. Otherwise each old row is told
    // its new index, or -1 if it is no longer there: header, A, B, C without B gives 0, 1, -1, 2.
    if (same) {
        _list->updateRows();
    } else {
        _list->remapRows(static_cast<int>(_slots.size()),
                         [&](int oldRow) { return newIndex.value(oldKeys.at(oldRow), -1); });
    }
    // The offer decides, not the shown rows: names that have left the screen but are not yet
    // written keep the list in front.
    _stack->setCurrentWidget(offer.isEmpty() ? _empty : static_cast<QWidget*>(_list));
}

QWidget* GroupEntriesPicker::buildSlot(int index) {
    const Slot& slot = _slots.at(index);
    const GroupEntriesSection& section = _shownSections.at(slot.section);
    if (slot.entry < 0)
        return new GroupPickerHeaderSlot(section.kind, section.header);
    QPointer<GroupEntriesPicker> self(this);
    auto* row = new GroupEntryRow(GroupEntryRow::Props{
        .mode = GroupEntryRow::Mode::offer,
        .hasSubtitle = _field.kind == GroupEntriesKind::proxies,
        .onButton =
            [self](GroupEntryRow* row) {
                if (self)
                    self->_handleAdd(row->section(), row->name());
            },
        .onDismissed =
            [self](GroupEntryRow* row) {
                // A row may finish leaving after its name was written or taken back; it then must
                // not enter _gone, which holds pending names alone.
                if (!self || !self->_pendingSets.value(row->section()).contains(row->name()))
                    return;
                self->_gone.insert(groupPickerGoneKey(row->section(), row->name()));
                self->rebuild();
            },
    });
    // A new row is filled by the same code that refreshes a reused one. If that refuses, the list
    // still gets a widget for the slot.
    if (!updateSlot(row, index)) {
        delete row;
        return new QWidget;
    }
    return row;
}

bool GroupEntriesPicker::updateSlot(QWidget* widget, int index) {
    const Slot& slot = _slots.at(index);
    const GroupEntriesSection& section = _shownSections.at(slot.section);
    if (slot.entry < 0) {
        auto* header = dynamic_cast<GroupPickerHeaderSlot*>(widget);
        return header && header->kind() == section.kind;
    }
    auto* row = dynamic_cast<GroupEntryRow*>(widget);
    if (!row)
        return false;
    const QString& name = section.names.at(slot.entry);
    // A row on its way out for one entry is not handed to another, which would otherwise take over
    // a half-finished departure.
    if (row->isLeaving() && (row->name() != name || row->section() != section.kind))
        return false;
    const QSet<QString> pending = _pendingSets.value(section.kind);
    const ItemPosition position =
        calculateVisualPosition(slot.entry, section.names, _hiddenSets.value(section.kind));
    row->setSection(section.kind);
    return row->present(name, section.subtitles.at(slot.entry), std::nullopt,
                        pending.contains(name), position);
}

// Keeps, for each section, the pending names that still have a row. A section with nothing pending
// gets no entry, which readers see as an empty set.
void GroupEntriesPicker::updateHidden() {
    _hiddenSets.clear();
    for (const GroupEntriesSection& section : std::as_const(_shownSections)) {
        const QSet<QString> pending = _pendingSets.value(section.kind);
        if (pending.isEmpty())
            continue;
        QSet<QString> hidden;
        for (const QString& name : section.names) {
            if (pending.contains(name))
                hidden.insert(name);
        }
        _hiddenSets.insert(section.kind, hidden);
    }
}

void GroupEntriesPicker::_handleAdd(const QString& section, const QString& name) {
    if (_left)
        return;
    // The list keeps the order of the taps, and that is the order in which names join the group. A
    // second tap on the same name changes nothing.
    QList<QString> names = groupEntriesPendingOf(_container, sectionKey(section));
    if (names.contains(name))
        return;
    names.append(name);
    groupEntriesSetPending(_container, sectionKey(section), names);
}

void GroupEntriesPicker::sectionChanged(const QString& section) {
    const QList<QString> names = groupEntriesPendingOf(_container, sectionKey(section));
    const QSet<QString> next(names.begin(), names.end());
    if (next == _pendingSets.value(section))
        return;
    _pendingSets.insert(section, next);
    // Names no longer pending leave _gone as well, or they would stay filtered out if they were
    // offered again later. Only this section's keys are looked at.
    for (auto it = _gone.begin(); it != _gone.end();) {
        const QString prefix = section + QChar(0x1f);
        if (it->startsWith(prefix) && !next.contains(it->mid(prefix.size())))
            it = _gone.erase(it);
        else
            ++it;
    }
    rebuild();
    if (next.isEmpty())
        return;
    // The rank of the latest tap; flushPending sorts by it. The timer key holds the section, so a
    // tap in one section does not put off the pause of another.
    _lastTap.insert(section, ++_taps);
    QPointer<GroupEntriesPicker> self(this);
    debouncer().call(
        TimerKey(_field.addKey(section)),
        [self, section] {
            if (self)
                self->_handleRealAdd(section);
        },
        kGroupPickerAddDelay);
}

void GroupEntriesPicker::_handleRealAdd(const QString& section) {
    if (_left)
        return;
    const QList<QString> names = groupEntriesPendingOf(_container, sectionKey(section));
    if (names.isEmpty())
        return;
    const auto list = _field.list;
    // The group is written before the pending list is cleared. The other way round, a rebuild in
    // between would still find the names on offer and bring their rows back. An unset list counts
    // as empty: X in the group with C and A pending gives X, C, A.
    groupEntriesUpdate(_container, [&](ProxyGroup& group) {
        group.*list = (group.*list).value_or(QList<QString>()) + names;
    });
    groupEntriesSetPending(_container, sectionKey(section), {});
}

void GroupEntriesPicker::flushPending() {
    if (_left)
        return;
    // Sections are written in the order their pauses would have ended. Taps in proxies, groups and
    // proxies again rank groups 2 and proxies 3, so groups goes first.
    QList<QString> order = _pendingSets.keys();
    std::sort(order.begin(), order.end(), [this](const QString& a, const QString& b) {
        return _lastTap.value(a) < _lastTap.value(b);
    });
    // The pauses still running find nothing left.
    for (const QString& section : order)
        _handleRealAdd(section);
}

void GroupEntriesPicker::commitPending() {
    // The flush comes first, since _handleRealAdd does nothing once _left is set.
    flushPending();
    _left = true;
}

}  // namespace ostrune
