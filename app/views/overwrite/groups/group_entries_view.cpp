/*
 * Shows the entries of the group being edited, either its members or its providers, and lets them
 * be added, removed, reordered or replaced by an include-all switch; it also works out what the
 * picker may offer. Edits go to proxyGroupProvider and come back through its listener to rebuild,
 * so the stored group decides what is shown. Removal takes two steps: the name becomes pending
 * under the page's key while its row leaves, then after a pause _handleRealRemove takes it out of
 * the group. _pending, _gone and _shown describe these stages, and commitPending finishes what is
 * left when the page closes.
 */
#include "views/overwrite/groups/group_entries_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "common/debouncer.h"
#include "common/utils.h"
#include "enum/enum_ext.h"
#include "enum/enum_info.h"
#include "l10n/app_localizations.h"
#include "providers/custom_overwrite.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/num_ext_scale.h"
#include "views/common/container_scope.h"
#include "views/common/info_message_button.h"
#include "views/overwrite/groups/group_entries_state.h"
#include "views/overwrite/groups/group_entry_row.h"
#include "views/overwrite/sheet/nested_editor_sheet.h"
#include "views/rules/custom_rule_editor_parts.h"
#include "widgets/card/common_card.h"
#include "widgets/card/info.h"
#include "widgets/card/info_header.h"
#include "widgets/list/list_item.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/scope/profile_id_provider.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

using namespace group_entries;

namespace {

// Time in which further removals can join the same write to the group.
constexpr std::chrono::milliseconds kGroupEntriesRemoveDelay{450};
constexpr std::chrono::milliseconds kGroupEntriesAddDelay{350};
constexpr double kGroupEntriesPageShare = 0.85;
constexpr double kGroupEntriesPickerShare = 0.80;

// The pointers to members let one page serve both kinds: reads and writes go through them, so the
// rest of the code need not ask which list or flag it has.
const GroupEntriesField kGroupMembersField{GroupEntriesKind::proxies, &ProxyGroup::proxies,
                                           &ProxyGroup::includeAllProxies};
const GroupEntriesField kGroupProvidersField{GroupEntriesKind::providers, &ProxyGroup::use,
                                             &ProxyGroup::includeAllProviders};

// Throws rather than returning null, so pushGroupEntriesView can use the result without a check.
// It must be called from a widget inside the editor sheet.
NestedEditorSheet* groupEntriesSheetOf(QWidget* from) {
    NestedEditorSheet* sheet = NestedEditorSheet::of(from);
    if (!sheet)
        throw std::logic_error("The group's entries open inside the editor sheet");
    return sheet;
}

// The row of the include-all switch: the title, then a small button that explains it.
QWidget* groupEntriesIncludeAllTitle(const QString& title, const QString& tip) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* label = new QLabel(title);
    // Plain text keeps the label from reading markup into the title.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("includeAllTitle"));
    row->addWidget(label);
    auto* info = new IconButton(IconButtonKind::standard, QStringLiteral("info_outline"));
    info->setObjectName(QStringLiteral("includeAllInfo"));
    info->setIconSize(NumExt::ap(16));
    info->setPadding(4, 4);
    QObject::connect(info, &QAbstractButton::clicked, info, [tip] {
        // The tip is passed as a parameter, not captured: a coroutine's parameters are copied into
        // its frame, while the captures of a temporary lambda are gone once the call returns,
        // though the message may still be open.
        detach(
            [](QString tip) -> QCoro::Task<> {
                auto told = globalState().showMessage(
                    styledText(tip),
                    MessageOptions{.title = AppLocalizations().tip(), .cancelable = false});
                co_await std::move(told);
            }(tip),
            QStringLiteral("GroupEntries.includeAllTip"));
    });
    row->addWidget(info);
    row->addStretch(1);
    return box;
}

QWidget* groupEntriesSideMargins(QWidget* child, int top = 0, int bottom = 0) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, top, 16, bottom);
    layout->addWidget(child);
    return box;
}

}  // namespace

// ---- The field ----

const GroupEntriesField& GroupEntriesField::of(GroupEntriesKind kind) {
    // Both are constants of this file, so the reference stays valid for the program's life.
    return kind == GroupEntriesKind::proxies ? kGroupMembersField : kGroupProvidersField;
}

QList<QString> GroupEntriesField::entries(const ProxyGroup& group) const {
    // An unset list and an empty one read the same from here on.
    return (group.*list).value_or(QList<QString>());
}

bool GroupEntriesField::includesAll(const ProxyGroup& group) const {
    return (group.*includeAll).value_or(false);
}

QString GroupEntriesField::pageName() const {
    return kind == GroupEntriesKind::proxies ? QStringLiteral("EditProxiesView")
                                             : QStringLiteral("EditProxyProvidersView");
}

QString GroupEntriesField::pickerName() const {
    return kind == GroupEntriesKind::proxies ? QStringLiteral("AddProxiesView")
                                             : QStringLiteral("AddProxyProvidersView");
}

// Made of the page's name, so it differs by kind but not by page: two pages of the same kind share
// one timer key. Members give EditProxiesViewState_handleRealRemove.
QString GroupEntriesField::removeKey() const {
    return pageName() + QStringLiteral("State_handleRealRemove");
}

// Adds the section, so each one has its own pause: groups gives
// AddProxiesViewState_handleRealAdd_groups. Providers have the empty section and no suffix.
QString GroupEntriesField::addKey(const QString& section) const {
    const QString key = pickerName() + QStringLiteral("State_handleRealAdd");
    return section.isEmpty() ? key : key + QLatin1Char('_') + section;
}

QList<GroupEntriesSection> groupEntriesOffer(GroupEntriesKind kind, const ProxyGroup& group,
                                             rx::Container& container, qint64 profileId) {
    // Names already in the group are left out, and a section with nothing to offer is dropped, so
    // an empty result means there is nothing to add. Names and subtitles run in parallel: whatever
    // appends to one must append to the other, since the picker reads both by the same index.
    const AppLocalizations texts;
    const QList<QString> taken = GroupEntriesField::of(kind).entries(group);
    QSet<QString> excluded(taken.begin(), taken.end());
    QList<GroupEntriesSection> sections;
    if (kind == GroupEntriesKind::providers) {
        const rx::AsyncValue<ClashConfig> config = container.read(clashConfigProvider(profileId));
        GroupEntriesSection section{QString(), texts.proxyProviders(), {}, {}};
        // While the configuration has no value there are no providers to offer; the picker listens
        // for it and asks again.
        if (const ClashConfig* parsed = config.valueOrNull()) {
            for (const QString& name : parsed->proxyProviders) {
                if (!excluded.contains(name)) {
                    section.names.append(name);
                    // Providers have no subtitle, but the empty text keeps the two lists equally
                    // long.
                    section.subtitles.append(QString());
                }
            }
        }
        if (!section.names.isEmpty())
            sections.append(section);
        return sections;
    }
    // A group is not offered to itself. This goes by name, so a stored group with the same name is
    // left out too.
    excluded.insert(group.name);
    const CustomOverwriteDate date = container.read(customOverwriteDateProvider(profileId));
    GroupEntriesSection targets{QStringLiteral("targets"), texts.basicStrategy(), {}, {}};
    for (const QString& name : baseTargets()) {
        if (!excluded.contains(name)) {
            targets.names.append(name);
            targets.subtitles.append(name.toLower());
        }
    }
    GroupEntriesSection groups{QStringLiteral("groups"), texts.proxyGroup(), {}, {}};
    for (const ProxyGroup& custom : date.proxyGroups) {
        if (!excluded.contains(custom.name)) {
            groups.names.append(custom.name);
            groups.subtitles.append(enumWire(custom.type));
        }
    }
    GroupEntriesSection proxies{QStringLiteral("proxies"), texts.proxies(), {}, {}};
    for (const Proxy& proxy : date.proxies) {
        if (!excluded.contains(proxy.name)) {
            proxies.names.append(proxy.name);
            proxies.subtitles.append(proxy.type);
        }
    }
    // The basic strategies stay on offer while any is left, also before the parse.
    for (const GroupEntriesSection& section : {targets, groups, proxies}) {
        if (!section.names.isEmpty())
            sections.append(section);
    }
    return sections;
}

void pushGroupEntriesView(QWidget* from, GroupEntriesKind kind) {
    // Sheet, container and profile are looked up now, while the calling widget is at hand; the
    // page is made later, by the sheet. The container is held by plain address and must outlive
    // the push.
    QPointer<NestedEditorSheet> sheet(groupEntriesSheetOf(from));
    rx::Container* container = &ContainerScope::of(from);
    // Without a provider above the caller the page works with profile 0.
    const qint64 profileId = ProfileIdProvider::of(from).value_or(0);
    detach(groupEntriesPush<GroupEntriesView>(
               sheet, [container, profileId,
                       kind] { return new GroupEntriesView(*container, profileId, kind); }),
           QStringLiteral("GroupEntries.push"));
}

// ---- The list page ----

GroupEntriesView::GroupEntriesView(rx::Container& container, qint64 profileId,
                                   GroupEntriesKind kind, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _profileId(profileId),
      _field(GroupEntriesField::of(kind)),
      _pageKey(utils().id()) {
    setObjectName(_field.pageName());
    const AppLocalizations texts;
    const bool members = kind == GroupEntriesKind::proxies;
    QPointer<GroupEntriesView> self(this);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _top = new QWidget;
    // A first value only: the inset is worked out again at each show, when the page stands in its
    // sheet.
    _top->setFixedHeight(ruleSheetTopInset(this) + 8);
    layout->addWidget(_top);
    _includeAllCard = new QWidget;
    // Given the card as parent, the layout becomes the card's own; rebuild later reaches it
    // through layout().
    new QVBoxLayout(_includeAllCard);
    _includeAllCard->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(groupEntriesSideMargins(_includeAllCard));

    auto* add = new TonalButton(texts.add());
    add->setObjectName(QStringLiteral("groupEntriesAdd"));
    add->setCompact(true);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_handleAdd();
    });
    auto* header =
        new InfoHeader(Info{.label = members ? texts.proxies() : texts.proxyProviders()}, {add});
    layout->addWidget(groupEntriesSideMargins(header, 8, 0));

    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _list = new ReorderableList;
    _list->setObjectName(QStringLiteral("groupEntriesList"));
    _list->setPadding(QMargins(16, 0, 16, 24));
    _list->setRowHeight(GroupEntryRow::heightFor(GroupEntryRow::Mode::member, members));
    _list->setDragHandle([](int, const QRect& row) {
        // QRect::right() is the last column inside the row, hence the 1. With a row from 0 to 299
        // and a handle 48 wide, say, the zone is 252 to 299.
        return QRect(row.right() - GroupEntryRow::kHandleWidth + 1, row.top(),
                     GroupEntryRow::kHandleWidth, row.height());
    });
    connect(_list, &ReorderableList::reordered, this,
            [this](int from, int to) { _handleReorder(from, to); });
    _empty = new NullStatus(members ? texts.proxiesEmpty() : texts.proxyProvidersEmpty(),
                            new DataEmptyIllustration);
    _empty->setObjectName(QStringLiteral("groupEntriesEmpty"));
    _stack->addWidget(_list);
    _stack->addWidget(_empty);
    layout->addWidget(body, 1);

    auto* scaffold = new AdaptiveSheetScaffold(column, texts.editProxy(), true, {});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    // Starts empty; the rebuild at the end of the constructor fills the list. By then the names
    // and types that updateRow reads are in place.
    _list->setRows(0, [this](int index) { return buildRow(index); });
    _list->setRowUpdater([this](QWidget* widget, int index) { return updateRow(widget, index); });

    // One name set for every row: a change judges the rows in view again.
    const bool checkMembers = members;
    const auto names = customOverwriteDateProvider(_profileId)
                           .select([checkMembers](const CustomOverwriteDate& date) {
                               // Members are checked against the profile's rule targets, providers
                               // against its provider names. Both come out as a set of names, so
                               // one listener serves either kind.
                               return checkMembers ? QSet<QString>(date.ruleTargets.begin(),
                                                                   date.ruleTargets.end())
                                                   : date.proxyProviders;
                           });
    _names = _container.read(names);
    rx::listen(this, _container, names, [this](const QSet<QString>& next) {
        _names = next;
        // A change of names alters the warnings but not which rows there are, so a refresh in
        // place is enough.
        _list->updateRows();
    });
    if (members) {
        const auto takeTypes = [this](const rx::AsyncValue<ClashConfig>& config) {
            // A configuration without a value is passed over, so the types last known stay on
            // screen instead of blinking out.
            if (const ClashConfig* parsed = config.valueOrNull())
                _types = parsed->proxyTypeMap;
        };
        takeTypes(_container.read(clashConfigProvider(_profileId)));
        rx::listen(this, _container, clashConfigProvider(_profileId),
                   [this, takeTypes](const rx::AsyncValue<ClashConfig>& config) {
                       // The old types are kept for comparison, as many changes of the
                       // configuration leave them alone and then need no refresh.
                       const OrderedTextMap before = _types;
                       takeTypes(config);
                       if (!(before == _types))
                           _list->updateRows();
                   });
    }
    rx::listen(this, _container, proxyGroupProvider, [this](const ProxyGroup&) { rebuild(); });
    rx::listen(this, _container, itemsProvider(_pageKey), [this](const QList<QVariant>& items) {
        const QList<QString> names = groupEntriesNames(items);
        // Compared as sets, so a mere change of order in the pending list is ignored.
        const QSet<QString> next(names.begin(), names.end());
        if (next == _pending)
            return;
        _pending = next;
        // Once a name is no longer pending it leaves _gone too: with A pending and A and B gone,
        // only A remains. Without this a name added again later would stay out of sight.
        _gone &= _pending;
        rebuild();
        // Also reached when the list has just been cleared; the pause then ends in
        // _handleRealRemove finding nothing and returning.
        scheduleCommit();
    });
    rebuild();
}

GroupEntriesView::~GroupEntriesView() = default;

ProxyGroup GroupEntriesView::group() const {
    return _container.read(proxyGroupProvider);
}

// On a bottom sheet the page asks for its share of the editor's height, 680 of 800; elsewhere the
// usual hint applies.
QSize GroupEntriesView::sizeHint() const {
    if (SheetProvider::sheetTypeOf(this) != SheetType::bottomSheet)
        return QWidget::sizeHint();
    return {0, static_cast<int>(ruleEditorViewHeight(this) * kGroupEntriesPageShare)};
}

// The title is a plain QLabel, so font and colour are set by hand from the theme. Before the page
// is visible nothing is done; showEvent calls this again.
void GroupEntriesView::styleTitle() {
    auto* label = _includeAllCard->findChild<QLabel*>(QStringLiteral("includeAllTitle"));
    if (!label || !isVisible())
        return;
    const AppTheme& theme = AppTheme::of(label);
    label->setFont(theme.textTheme.bodyLarge.toFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(theme.colorScheme.roles.onSurface));
    label->setPalette(palette);
}

void GroupEntriesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    styleTitle();
    _top->setFixedHeight(ruleSheetTopInset(this) + 8);
    // Height and theme are settled at the first show; later changes of the theme come through the
    // callback, so registering again would only repeat the work.
    if (!_measured) {
        _measured = true;
        const bool subtitles = _field.kind == GroupEntriesKind::proxies;
        _list->setRowHeight(GroupEntryRow::heightFor(GroupEntryRow::Mode::member, subtitles));
        AppTheme::dependOn(this, [self = QPointer<GroupEntriesView>(this), subtitles] {
            if (!self)
                return;
            self->_list->setRowHeight(
                GroupEntryRow::heightFor(GroupEntryRow::Mode::member, subtitles));
            self->styleTitle();
        });
    }
    if (NestedEditorSheet* sheet = NestedEditorSheet::of(this)) {
        // Connected once, or each further show would add another flush when the sheet is left.
        if (!_hooked) {
            _hooked = true;
            connect(sheet, &NestedEditorSheet::aboutToLeave, this, [this] { flushPending(); });
        }
        // The size hint depends on the sheet around the page, so the sheet is asked to lay itself
        // out again now that the page is in it.
        sheet->relayoutSheet();
    }
}

QWidget* GroupEntriesView::rowOf(const QString& name) const {
    // Rows that have finished leaving are not in the index, so their names give null although the
    // group still holds them.
    const int index = _shownIndex.value(name, -1);
    return index == -1 ? nullptr : _list->rowWidget(index);
}

void GroupEntriesView::rebuild() {
    const ProxyGroup current = group();
    const QList<QString> entries = _field.entries(current);
    // Takes the old rows out and leaves _shown empty in one step; the old order is needed below to
    // tell the list where each row went.
    const QList<QString> old = std::exchange(_shown, {});
    _entries = entries;
    _shown.reserve(entries.size());
    for (const QString& name : entries) {
        if (!_gone.contains(name))
            _shown.append(name);
    }
    _shownIndex.clear();
    _shownIndex.reserve(_shown.size());
    for (int i = 0; i < _shown.size(); ++i)
        _shownIndex.insert(_shown.at(i), i);
    // The rows still leaving: the corners are those of the rows that stay.
    _hidden.clear();
    // Only pending names that still have a row count here; those in _gone take no part in the
    // positions any more.
    for (const QString& name : std::as_const(_pending)) {
        if (_shownIndex.contains(name))
            _hidden.insert(name);
    }
    // With the same names in the same order the widgets are just refreshed. Otherwise each old row
    // gets its new index or -1: A, B, C without B gives 0, -1, 1.
    if (old == _shown) {
        _list->updateRows();
    } else {
        _list->remapRows(static_cast<int>(_shown.size()),
                         [&](int oldRow) { return _shownIndex.value(old.at(oldRow), -1); });
    }
    // Goes by the group's entries, not by the rows shown, so the empty notice waits until the last
    // removal has been written.
    _stack->setCurrentWidget(entries.isEmpty() ? _empty : static_cast<QWidget*>(_list));

    const bool includeAll = _field.includesAll(current);
    // The switch is made anew only when its value changes, since rebuild also runs for every other
    // change of the group.
    if (_shownIncludeAll != includeAll) {
        const AppLocalizations texts;
        const bool members = _field.kind == GroupEntriesKind::proxies;
        QPointer<GroupEntriesView> self(this);
        auto* item = new ListItem(
            ListItemProps{
                .key = QStringLiteral("includeAllRow"),
                .title = groupEntriesIncludeAllTitle(
                    members ? texts.includeAllProxies() : texts.includeAllProxyProviders(),
                    members ? texts.includeAllProxiesTip() : texts.includeAllProxyProvidersTip()),
                .minHeight = 54},
            SwitchDelegate{.value = includeAll, .onChanged = [self](bool) {
                               // The switch's own value is ignored: the handler flips the stored
                               // one, so switch and card can share it.
                               if (self)
                                   self->_handleIncludeAll();
                           }});
        // Pressable like the row it holds, so it is drawn in the enabled colours.
        auto* card = new CommonCard(CommonCardType::filled, item,
                                    CommonCardOptions{.onPressed =
                                                          [self] {
                                                              if (self)
                                                                  self->_handleIncludeAll();
                                                          },
                                                      .radius = 20});
        QLayout* holder = _includeAllCard->layout();
        while (QLayoutItem* old = holder->takeAt(0)) {
            if (QWidget* widget = old->widget()) {
                // This can run from a press on the very card being replaced, so the widget is
                // hidden now and deleted only when control is back in the event loop.
                widget->hide();
                widget->deleteLater();
            }
            // takeAt hands over the layout item, which is separate from the widget it held and has
            // to be deleted here.
            delete old;
        }
        holder->addWidget(card);
        _shownIncludeAll = includeAll;
        styleTitle();
    }
}

QWidget* GroupEntriesView::buildRow(int index) {
    QPointer<GroupEntriesView> self(this);
    auto* row = new GroupEntryRow(GroupEntryRow::Props{
        .mode = GroupEntryRow::Mode::member,
        .hasSubtitle = _field.kind == GroupEntriesKind::proxies,
        .onButton =
            [self](GroupEntryRow* row) {
                if (self)
                    self->_handleRemove(row->name());
            },
        .onDismissed =
            [self](GroupEntryRow* row) {
                if (self)
                    self->dismissed(row->name());
            },
    });
    updateRow(row, index);
    return row;
}

// Fills a new or reused row from the page's current state, which must belong to the same rebuild
// as the index. False means the widget is not an entry row and cannot be used.
bool GroupEntriesView::updateRow(QWidget* widget, int index) {
    auto* row = dynamic_cast<GroupEntryRow*>(widget);
    if (!row)
        return false;
    const QString& name = _shown.at(index);
    const bool valid = _names.contains(name);
    QString subtitle;
    if (_field.kind == GroupEntriesKind::proxies) {
        // The type from the configuration wins; DIRECT and REJECT, when it has none for them, show
        // their own name in lower case, as direct. For other names the subtitle stays empty.
        if (const std::optional<QString> type = _types.value(name))
            subtitle = *type;
        else if (name == QLatin1String("DIRECT") || name == QLatin1String("REJECT"))
            subtitle = name.toLower();
    }
    const AppLocalizations texts;
    const QString message = _field.kind == GroupEntriesKind::proxies
                                ? texts.invalidProxy(name)
                                : texts.invalidProxyProvider(name);
    // Rows on their way out are passed along, so the remaining ones can take their positions as if
    // those were gone already.
    const ItemPosition position = calculateVisualPosition(index, _shown, _hidden);
    // An empty optional stands for a valid name; a message marks one the profile no longer has.
    return row->present(name, subtitle, valid ? std::optional<QString>() : message,
                        _pending.contains(name), position);
}

// Read from the provider, which is what gets committed; _pending is the set made from it for quick
// lookups while rows are drawn.
QList<QString> GroupEntriesView::pending() const {
    return groupEntriesPendingOf(_container, _pageKey);
}

// Only marks the name as pending. The listener on the page's key then updates the rows and starts
// the pause; the group itself is still unchanged.
void GroupEntriesView::_handleRemove(const QString& name) {
    if (_left)
        return;
    QList<QString> names = pending();
    if (names.contains(name))
        return;
    names.append(name);
    groupEntriesSetPending(_container, _pageKey, names);
}

void GroupEntriesView::dismissed(const QString& name) {
    // A row can finish leaving after its name was already written out; taking it into _gone then
    // would hide a name nobody is removing.
    if (!_pending.contains(name))
        return;
    _gone.insert(name);
    rebuild();
    // Asked for again as each row finishes, so the write waits for the rows still moving.
    scheduleCommit();
}

void GroupEntriesView::scheduleCommit() {
    // The timer may outlast the page, so the callback holds it weakly.
    QPointer<GroupEntriesView> self(this);
    debouncer().call(
        TimerKey(_field.removeKey()),
        [self] {
            if (self)
                self->_handleRealRemove();
        },
        kGroupEntriesRemoveDelay);
}

void GroupEntriesView::_handleRealRemove() {
    if (_left)
        return;
    const QList<QString> names = pending();
    if (names.isEmpty())
        return;
    const QSet<QString> removed(names.begin(), names.end());
    const auto list = _field.list;
    // Filters the list the group holds at this moment, not the copy in _entries, so entries that
    // came in meanwhile are kept: A, B, C without B gives A, C. The result is stored as a list
    // even when it is empty.
    groupEntriesUpdate(_container, [&](ProxyGroup& group) {
        QList<QString> kept;
        for (const QString& name : (group.*list).value_or(QList<QString>())) {
            if (!removed.contains(name))
                kept.append(name);
        }
        group.*list = kept;
    });
    // Cleared after the group is written; clearing first would let a rebuild find the names still
    // in the group and show their rows once more.
    groupEntriesSetPending(_container, _pageKey, {});
}

// Called when the sheet is about to leave and again by commitPending; the second call finds the
// pending list empty.
void GroupEntriesView::flushPending() {
    // The pause still running finds nothing left; the key is left alone, since a page opened
    // next may be using it already.
    _handleRealRemove();
}

void GroupEntriesView::commitPending() {
    if (_left)
        return;
    flushPending();
    // Set after the flush, because _handleRealRemove returns at once when it is set. From then on
    // a late timer does nothing.
    _left = true;
}

void GroupEntriesView::_handleReorder(int from, int to) {
    if (from < 0 || from >= _shown.size())
        return;
    // The target counts the moved row at its old place, so a move down is one too far once the row
    // is taken out. In A, B, C, D, moving 0 to 2 becomes 1 and gives B, A, C, D.
    if (from < to)
        --to;
    // Keeps the insertion inside the shortened list, whatever target the list reports.
    to = std::clamp(to, 0, static_cast<int>(_shown.size()) - 1);
    QList<QString> order = _shown;
    const QString moved = order.takeAt(from);
    order.insert(to, moved);
    // Rows still leaving stay behind the others until their removal lands.
    for (const QString& name : _entries) {
        // _shown lacks these names, so writing it alone would take them out of the group ahead of
        // their removal. With A and C shown and B gone, moving A down stores C, A, B.
        if (_gone.contains(name))
            order.append(name);
    }
    const auto list = _field.list;
    groupEntriesUpdate(_container, [&](ProxyGroup& group) { group.*list = order; });
}

void GroupEntriesView::_handleIncludeAll() {
    // Flips what is stored, with an unset flag counting as off, so the first use turns it on. The
    // row is redrawn by the rebuild that follows.
    const auto flag = _field.includeAll;
    groupEntriesUpdate(_container,
                       [&](ProxyGroup& group) { group.*flag = !(group.*flag).value_or(false); });
}

void GroupEntriesView::_handleAdd() {
    NestedEditorSheet* found = NestedEditorSheet::of(this);
    // Outside an editor sheet there is nowhere to push the picker, so the press has no effect.
    if (!found)
        return;
    QPointer<NestedEditorSheet> sheet(found);
    // The maker captures these values and not the page, so it does not depend on the page still
    // being there when the sheet calls it.
    rx::Container* container = &_container;
    const qint64 profileId = _profileId;
    const GroupEntriesKind kind = _field.kind;
    // Not awaited: the picker writes to the edited group itself, and this page sees the result
    // through its listener.
    detach(groupEntriesPush<GroupEntriesPicker>(
               sheet, [container, profileId,
                       kind] { return new GroupEntriesPicker(*container, profileId, kind); }),
           QStringLiteral("GroupEntries.picker"));
}

}  // namespace ostrune
