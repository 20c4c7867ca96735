/*
 * Edits a private copy of the profiles while the user drags, and touches the store only on save.
 * The list reports each drop to _handleReorder, which moves the entry in the copy and has the rows
 * built again through buildRow. _handleSave closes the sheet, merges the dragged order into the
 * notifier's present list with applyOrder and passes the result to reorder. Moves go by index, so
 * _profiles and the rows must stay in step.
 */
#include "views/profiles/reorderable_profiles_sheet.h"

#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "providers/database_lists.h"
#include "rx/container.h"
#include "theme/material_icon.h"
#include "theme/tooltip_text.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scope/item_position_provider.h"

namespace ostrune {

namespace {

constexpr int kSortRowHeight = DecorationListItem::kMinHeight;
// The handle's box at the row's end: the icon and the row's end padding.
constexpr int kSortHandleWidth = 56;

ItemPosition sortRowPosition(int index, int count) {
    // A lone row is both first and last, so this test must come before index == 0, which would
    // give it start alone.
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == 0)
        return ItemPosition::start;
    if (index == count - 1)
        return ItemPosition::end;
    return ItemPosition::middle;
}

}  // namespace

ReorderableProfilesSheet::ReorderableProfilesSheet(QList<Profile> profiles, QWidget* parent)
    : QWidget(parent), _profiles(std::move(profiles)) {
    setObjectName(QStringLiteral("ReorderableProfilesSheet"));
    _list = new ReorderableList;
    _list->setObjectName(QStringLiteral("profilesSortList"));
    _list->setRowHeight(kSortRowHeight);
    _list->setPadding({16, 8, 16, 24});
    _list->setDragHandle([](int, const QRect& row) {
        // QRect::right() is the last pixel inside the row, hence the + 1: a row from 0 to 399 gets
        // a handle from 344 to 399, 56 wide.
        return QRect(row.right() - kSortHandleWidth + 1, row.top(), kSortHandleWidth, row.height());
    });
    connect(_list, &ReorderableList::reordered, this,
            [this](int from, int to) { _handleReorder(from, to); });
    _list->setRows(static_cast<int>(_profiles.size()), [this](int i) { return buildRow(i); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_list);
}

QWidget* ReorderableProfilesSheet::buildRow(int index) {
    const Profile& profile = _profiles.at(index);
    auto* title = new TooltipText(
        TextElement{.data = ProfileExtension::realLabel(profile), .style = {}, .maxLines = 1});
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* handle = new MaterialIcon(QStringLiteral("drag_handle"));
    handle->setObjectName(QStringLiteral("dragHandle"));
    auto* row = new DecorationListItem(DecorationListItemProps{.title = title, .trailing = handle});
    row->setObjectName(QString::number(profile.id));
    ItemPositionProvider::provide(row, sortRowPosition(index, static_cast<int>(_profiles.size())));
    return row;
}

void ReorderableProfilesSheet::_handleReorder(int from, int to) {
    if (from < 0 || from >= _profiles.size())
        return;
    // Taking a row out moves the later ones up by one. In A B C D, dragging A from 0 to 3 inserts
    // at 2 and gives B C A D.
    if (from < to)
        --to;
    to = std::clamp(to, 0, static_cast<int>(_profiles.size()) - 1);
    const Profile moved = _profiles.takeAt(from);
    _profiles.insert(to, moved);
    // A move can change which rows are first and last, so all are built again with new positions.
    _list->setRows(static_cast<int>(_profiles.size()), [this](int i) { return buildRow(i); });
}

QList<Profile> ReorderableProfilesSheet::applyOrder(const QList<Profile>& sorted,
                                                    const QList<Profile>& current) {
    QList<Profile> out;
    QSet<qint64> placed;
    for (const Profile& wanted : sorted) {
        for (const Profile& now : current) {
            // Checking placed keeps an id repeated in sorted from being added twice. With sorted
            // 3, 2, 1 and current 1, 2, 4 the result is 2, 1, 4.
            if (now.id == wanted.id && !placed.contains(now.id)) {
                out.append(now);
                placed.insert(now.id);
                break;
            }
        }
    }
    for (const Profile& now : current) {
        if (!placed.contains(now.id))
            out.append(now);
    }
    return out;
}

void ReorderableProfilesSheet::_handleSave() {
    // Copied before the pop: from there on no member is read, so saving works even if closing the
    // route destroys the sheet.
    const QList<Profile> sorted = _profiles;
    Navigator::popRouteOf(this);
    // Applied to the list as stored now: the copy taken at opening may be out of date.
    auto profiles = globalState().container().read(profilesProvider.notifier());
    profiles->reorder(applyOrder(sorted, profiles->state()));
}

}  // namespace ostrune
