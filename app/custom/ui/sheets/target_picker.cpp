/*
 * Lets the user choose the proxy target of one mode from three tabs: manual nodes, a locked
 * country, and backup profiles. Provider changes go through scheduleRefresh, which folds them into
 * one refresh; refresh settles which profile is shown, then fills only the visible tab. A choice
 * is saved through the home controller at once and comes back through the target provider, so rows
 * get their selection from there and not from the tap. Closing pops whatever target is then
 * stored. Pages other than the manual list are built on first need, so each refresh step relies on
 * its ensure call having run first.
 */
#include "custom/ui/sheets/target_picker.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "actions/global_state.h"
#include "common/async.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_failover_tests.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/beginner/profile_groups.h"
#include "custom/smart_proxy/smart_proxy_country.h"
#include "custom/smart_proxy/smart_proxy_grades.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/sheets/candidate_list_view.h"
#include "custom/ui/sheets/failover_profile_section.h"
#include "custom/ui/sheets/sheet_parts.h"
#include "models/profile.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/proxies_view.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "widgets/card/common_card.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/material/divider.h"
#include "widgets/material/material_button.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"
#include "widgets/status/common_circle_loading.h"

namespace ostrune {

namespace {

// Type texts remembered per group: groups hold a few types; more are made row by row.
constexpr std::size_t kPickerSubtitleCache = 8;

// Hands back the scroll area and, through row, the layout that chips go into. The trailing stretch
// keeps chips to the left and must stay the last item: callers insert by index in front of it.
QScrollArea* pickerChipRow(QWidget* parent, QHBoxLayout*& row) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget();
    strip->setAutoFillBackground(false);
    row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->addStretch(1);
    scroll->setWidget(strip);
    return scroll;
}

// Stops at one item so that the trailing stretch survives. Deleting a layout item does not delete
// its widget, hence the separate deleteLater, which also lets a chip finish handling the click
// that led here.
void clearPickerRow(QHBoxLayout* row) {
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// Walks from the layout to its strip, then over the viewport to the scroll area. The fixed height
// is also the minimum height, which is how earlier heights are remembered: after 40, a hint of 36
// gives max(40, 38) = 40, while a hint of 44 gives 46.
void fitPickerChipRow(QHBoxLayout* row) {
    QWidget* strip = row->parentWidget();
    if (!strip)
        return;
    // Polishing applies the style first, so the size hint below is measured with the final fonts
    // and margins.
    strip->ensurePolished();
    // Chips made before they are shown may not know their full height yet: never shrink.
    if (auto* scroll = qobject_cast<QScrollArea*>(strip->parentWidget()->parentWidget()))
        scroll->setFixedHeight(std::max(scroll->minimumHeight(), strip->sizeHint().height() + 2));
}

// Falls back to the number itself, so a profile that is no longer in the list with id 7 is
// labelled "7".
QString pickerProfileLabel(const QList<Profile>& profiles, qint64 id) {
    const std::optional<Profile> profile = ProfilesExt::getProfile(profiles, id);
    return profile ? ProfileExtension::realLabel(*profile) : QString::number(id);
}

// Takes a guarded pointer because the widget may be gone by the time the picker is asked for; that
// case ends like a picker closed without a target.
QCoro::Task<std::optional<BeginnerProxyTarget>> pickOnWidget(QPointer<QWidget> widget,
                                                             BeginnerHomeMode mode) {
    if (!widget)
        co_return std::nullopt;
    auto picking = showBeginnerTargetPicker(widget.data(), mode);
    co_return co_await std::move(picking);
}

}  // namespace

TargetPicker::TargetPicker(rx::Container& container, BeginnerHomeMode mode, QWidget* parent)
    : QWidget(parent), _container(container), _mode(mode) {
    const TextTheme& text = AppTheme::of(this).textTheme;
    const OstruneTheme theme = OstruneTheme::of(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _frame = new QStackedWidget(this);
    outer->addWidget(_frame);

    _mainPage = new QWidget(_frame);
    auto* column = new QVBoxLayout(_mainPage);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(8);
    column->addWidget(pickerChipRow(_mainPage, _tabRow));
    column->addWidget(new Divider(1, _mainPage));
    // Pages join this stack in the order they are first shown, so a page's index says nothing
    // about its tab. Select pages by widget pointer, not by index.
    _tabs = new QStackedWidget(_mainPage);
    column->addWidget(_tabs, 1);
    _done = new FilledButton(QStringLiteral("完成"), _mainPage);
    _done->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_done, &QPushButton::clicked, this, [this] { _closeWithCurrentTarget(); });
    column->addWidget(_done);
    _frame->addWidget(_mainPage);

    // Manual tab.
    _manualPage = new QWidget(_tabs);
    auto* manual = new QVBoxLayout(_manualPage);
    manual->setContentsMargins(0, 4, 0, 0);
    manual->setSpacing(8);
    manual->addWidget(pickerChipRow(_manualPage, _profileRow));
    auto* toolbar = new QHBoxLayout();
    _summary = new beginner::ElidedSheetLabel(_manualPage);
    QFont summaryFont = text.bodyMedium.toFont();
    _summary->setFont(summaryFont);
    QPalette palette = _summary->palette();
    palette.setColor(QPalette::WindowText, theme.inkSoft);
    _summary->setPalette(palette);
    toolbar->addWidget(_summary, 1);
    _test = new SheetTestButton(ButtonKind::tonal, QStringLiteral("测速"), QStringLiteral("测速中"),
                                {OstruneGlyphType::ping, {}}, _manualPage);
    toolbar->addWidget(_test);
    manual->addLayout(toolbar);
    manual->addWidget(new Divider(1, _manualPage));
    _manualBody = new QStackedWidget(_manualPage);
    _manualList = new CandidateListView(_manualBody);
    _manualBody->addWidget(_manualList);
    manual->addWidget(_manualBody, 1);
    _tabs->addWidget(_manualPage);

    // Every source read by a refresh is watched with this one handler. A provider newly read in a
    // refresh method needs a listener here too, or the sheet will not follow its changes; the
    // groups of a non-current profile are watched separately in refresh.
    const auto changed = [this](const auto&) { scheduleRefresh(); };
    rx::listen(this, container, currentGroupsStateProvider, changed);
    rx::listen(this, container, profilesProvider, changed);
    rx::listen(this, container, currentProfileIdProvider, changed);
    rx::listen(this, container, beginnerTargetProvider(mode), changed);
    // The rows' delays, read in one pass.
    rx::listen(this, container, groupsProvider, changed);
    rx::listen(this, container, selectedMapProvider, changed);
    rx::listen(this, container, delayDataSourceProvider, changed);
    rx::listen(this, container, appSettingProvider, changed);
    rx::listen(this, container, failoverDelayStoreProvider, changed);
    // Called directly, not queued, so the tabs, rows and current page exist before the constructor
    // returns.
    refresh();
}

// Must run before refreshAuto, which uses these widgets without checking them. The first check
// makes repeated calls free.
void TargetPicker::ensureAutoTab() {
    if (_autoBody)
        return;
    // Made when first shown, as the backup tab.
    _autoBody = new QStackedWidget(_tabs);
    _autoMessage = beginner::centredSheetText(QString(), _autoBody);
    _autoList = new CandidateListView(_autoBody);
    _autoBody->addWidget(_autoMessage);
    _autoBody->addWidget(_autoList);
    _tabs->addWidget(_autoBody);
}

void TargetPicker::ensureEmptyPage() {
    if (_emptyPage)
        return;
    // Made when needed, as the other pages without rows.
    _emptyPage = beginner::centredSheetText(
        QStringLiteral("当前还没有可选择的代理组，请先添加订阅并完成一次配置加载。"), _frame);
    _frame->addWidget(_emptyPage);
}

void TargetPicker::ensureManualMessage() {
    if (_manualMessage)
        return;
    _manualMessage = beginner::centredSheetText(QString(), _manualBody);
    _manualBody->addWidget(_manualMessage);
}

void TargetPicker::ensureManualLoading() {
    if (_manualLoading)
        return;
    _manualLoading = new QWidget(_manualBody);
    auto* c = new QVBoxLayout(_manualLoading);
    c->addStretch(1);
    c->addWidget(new CommonCircleLoading(_manualLoading), 0, Qt::AlignHCenter);
    c->addStretch(1);
    _manualBody->addWidget(_manualLoading);
}

// Must run before refreshFailover. The column starts as caption then stretch, and the profile
// sections are later inserted between the two, so both ends have to stay in place.
void TargetPicker::ensureFailoverTab() {
    if (_failoverBody)
        return;
    // Made when first shown: the sheet opens on the manual tab.
    const TextTheme& text = AppTheme::of(this).textTheme;
    const OstruneTheme theme = OstruneTheme::of(this);
    _failoverBody = new QStackedWidget(_tabs);
    _failoverMessage =
        beginner::centredSheetText(QStringLiteral("暂无其他订阅配置可作为故障转移"), _failoverBody);
    _failoverScroll = new QScrollArea(_failoverBody);
    _failoverScroll->setFrameShape(QFrame::NoFrame);
    _failoverScroll->setWidgetResizable(true);
    _failoverScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _failoverScroll->viewport()->setAutoFillBackground(false);
    auto* failoverContent = new QWidget();
    failoverContent->setAutoFillBackground(false);
    _failoverColumn = new QVBoxLayout(failoverContent);
    _failoverColumn->setContentsMargins(0, 8, 0, 8);
    _failoverColumn->setSpacing(10);
    TextStyle caption = text.bodySmall;
    caption.color = theme.inkMuted;
    _failoverColumn->addWidget(beginner::sheetLabel(
        QStringLiteral("优先使用其他厂家同国家节点，全部不可用后再按顺序跨国家。"), caption,
        failoverContent));
    _failoverColumn->addStretch(1);
    _failoverScroll->setWidget(failoverContent);
    _failoverBody->addWidget(_failoverMessage);
    _failoverBody->addWidget(_failoverScroll);
    _tabs->addWidget(_failoverBody);
}

bool TargetPicker::isEmptyShown() const {
    return _emptyPage && _frame->currentWidget() == _emptyPage;
}

// Finds the text by the object name sheetMessage inside the page now shown, the same name
// showMessage writes to. A page without such a label, like the loading one, gives an empty string.
QString TargetPicker::messageText() const {
    QWidget* page = _emptyPage;
    // The body of a tab can still be null although the tab is selected, because refresh returns on
    // the empty page before making it; the null checks cover that.
    if (!isEmptyShown()) {
        if (_tab == BeginnerTargetPickerTab::manual)
            page = _manualBody->currentWidget();
        else if (_tab == BeginnerTargetPickerTab::automatic)
            page = _autoBody ? _autoBody->currentWidget() : nullptr;
        else
            page = _failoverBody ? _failoverBody->currentWidget() : nullptr;
    }
    const auto* label = page ? page->findChild<QLabel*>(QStringLiteral("sheetMessage")) : nullptr;
    return label ? label->text() : QString();
}

QString TargetPicker::summaryText() const {
    return _summary->fullText();
}

void TargetPicker::selectTab(BeginnerTargetPickerTab tab) {
    if (_tab == tab)
        return;
    _tab = tab;
    refresh();
}

// The choice is kept even when its profile disappears. refresh merely passes over it while it is
// missing, so it takes effect again if the profile comes back.
void TargetPicker::chooseProfile(qint64 profileId) {
    _chosenProfile = profileId;
    refresh();
}

// Several provider changes in one turn of the event loop cost a single rebuild: the first sets the
// flag and queues the call, the rest return here.
void TargetPicker::scheduleRefresh() {
    if (_refreshPending)
        return;
    _refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh in the meantime, such as a tab change, has already cleared the flag
            // and read the newest state, so the queued call then has nothing to do.
            if (_refreshPending)
                refresh();
        },
        Qt::QueuedConnection);
}

void TargetPicker::showMessage(QWidget* page, const QString& text) {
    if (auto* label = page->findChild<QLabel*>(QStringLiteral("sheetMessage")))
        label->setText(text);
}

// Reads all state afresh, so it can be called at any time. The order matters: the shown profile is
// settled first, then the watch on its groups, then the page, and last the content of the selected
// tab, which relies on both.
void TargetPicker::refresh() {
    _refreshPending = false;
    const QList<Group> currentGroups = _container.read(currentGroupsStateProvider).value;
    const QList<Profile> profiles = _container.read(profilesProvider);
    _currentProfile = _container.read(currentProfileIdProvider);

    // The chosen profile while it exists, else the current one, else the first.
    std::optional<qint64> p;
    if (_chosenProfile && ProfilesExt::getProfile(profiles, *_chosenProfile))
        p = _chosenProfile;
    else if (_currentProfile)
        p = _currentProfile;
    else if (!profiles.isEmpty())
        p = profiles.first().id;
    _shownProfile = p;

    // With current profile 3 and chosen profile 5, other is true and the groups of 5 get their own
    // listener. Choosing 3 makes it false, since the current groups are already watched from the
    // constructor.
    const bool other = p && p != _currentProfile;
    // Drops the listener when no other profile is shown or a different one is. Deleting the
    // binding also nulls the guarded pointer, which lets the next step bind the new profile in the
    // same pass.
    if (!other || p != _groupsWatchedFor) {
        if (_groupsBinding)
            delete _groupsBinding.data();
        _groupsWatchedFor.reset();
    }
    if (other && !_groupsBinding) {
        _groupsWatchedFor = p;
        _groupsBinding = rx::listen(this, _container, beginnerProfileGroupsProvider(*p),
                                    [this](const auto&) { scheduleRefresh(); });
    }

    // Without current groups the whole picker gives way to the empty page, even if another profile
    // is chosen. The groups are cleared so that no outdated list is left for a test, and the tab
    // methods below can count on a shown profile.
    if (currentGroups.isEmpty() || !p) {
        ensureEmptyPage();
        _frame->setCurrentWidget(_emptyPage);
        _pickerGroups.clear();
        return;
    }
    _frame->setCurrentWidget(_mainPage);
    refreshTabs();
    QWidget* page = _manualPage;
    if (_tab == BeginnerTargetPickerTab::automatic) {
        ensureAutoTab();
        page = _autoBody;
    } else if (_tab == BeginnerTargetPickerTab::failover) {
        ensureFailoverTab();
        page = _failoverBody;
    }
    _tabs->setCurrentWidget(page);
    switch (_tab) {
        case BeginnerTargetPickerTab::manual:
            refreshManual();
            break;
        case BeginnerTargetPickerTab::automatic:
            refreshAuto();
            break;
        case BeginnerTargetPickerTab::failover:
            refreshFailover();
            break;
    }
}

void TargetPicker::refreshTabs() {
    // The tab chips are made once and only their selection changes afterwards, unlike the profile
    // chips, which are rebuilt.
    if (_tabChips.isEmpty()) {
        const QList<std::pair<QString, BeginnerTargetPickerTab>> chips = {
            {QStringLiteral("选择节点"), BeginnerTargetPickerTab::manual},
            {QStringLiteral("智能护航"), BeginnerTargetPickerTab::automatic},
            {QStringLiteral("备用厂商"), BeginnerTargetPickerTab::failover}};
        for (int i = 0; i < chips.size(); ++i) {
            const BeginnerTargetPickerTab tab = chips[i].second;
            // The tab change is queued so that it runs after the chip's click handling has
            // returned.
            auto* chip = new SettingTextCard(chips[i].first, tab == _tab, [this, tab] {
                QMetaObject::invokeMethod(
                    this, [this, tab] { selectTab(tab); }, Qt::QueuedConnection);
            });
            _tabRow->insertWidget(i, chip);
            _tabChips.append(chip);
        }
        fitPickerChipRow(_tabRow);
    }
    // A chip's index is compared with the number of the enum value, so the chip list above must
    // stay in the enum's order. Chips already in the right state are left alone.
    for (int i = 0; i < _tabChips.size(); ++i) {
        if (_tabChips[i]->card()->isSelected() != (i == int(_tab)))
            _tabChips[i]->card()->setSelected(i == int(_tab));
    }
}

// Needs _shownProfile to be set, which refresh guarantees by returning early otherwise. It updates
// the profile chips, gathers rows and counts in one pass, then decides between the list, the
// spinner and a message.
void TargetPicker::refreshManual() {
    const QList<Profile> profiles = _container.read(profilesProvider);
    const qint64 p = *_shownProfile;
    const bool current = _shownProfile == _currentProfile;

    QList<qint64> ids;
    for (const Profile& profile : profiles)
        ids.append(profile.id);
    QStringList labels;
    for (const Profile& profile : profiles)
        labels.append(ProfileExtension::realLabel(profile));
    // Chips are rebuilt only when the profiles, their order, the selection or a label changed. The
    // labels are kept as a property on the layout, so a renamed profile is noticed although its id
    // is the same.
    if (ids != _profileChipIds || _profileChipsSelected != _shownProfile ||
        _profileRow->property("labels").toStringList() != labels) {
        clearPickerRow(_profileRow);
        _profileChips.clear();
        for (int i = 0; i < profiles.size(); ++i) {
            const qint64 id = profiles[i].id;
            // Queued, because choosing a profile rebuilds this row and disposes of the very chip
            // that was clicked.
            auto* chip = new SettingTextCard(labels[i], id == p, [this, id] {
                QMetaObject::invokeMethod(
                    this, [this, id] { chooseProfile(id); }, Qt::QueuedConnection);
            });
            _profileRow->insertWidget(i, chip);
            _profileChips.append(chip);
        }
        _profileChipIds = ids;
        _profileChipsSelected = _shownProfile;
        _profileRow->setProperty("labels", labels);
        fitPickerChipRow(_profileRow);
    }

    QList<Group> groupsOfP;
    bool loading = false;
    bool failed = false;
    // The current profile uses the live groups and so is never loading or failed here. Any other
    // profile comes from an asynchronous provider, whose value, loading and error states are read
    // separately and weighed after the rows are built.
    if (current) {
        groupsOfP = _container.read(currentGroupsStateProvider).value;
    } else {
        const rx::AsyncValue<QList<Group>> read = _container.read(beginnerProfileGroupsProvider(p));
        if (read.hasValue())
            groupsOfP = read.value();
        loading = read.isLoading();
        failed = read.hasError();
    }
    // Kept as a member because the test button reads it when clicked. The row pass below also
    // compares addresses of these groups, so the list must not change while it runs.
    _pickerGroups = beginner::manualGroupsForBeginnerPicker(groupsOfP);

    const QString settingUrl = _container.read(appSettingProvider).testUrl;
    const QString label = pickerProfileLabel(profiles, p);
    const std::optional<BeginnerProxyTarget> target =
        _container.read(beginnerTargetProvider(_mode));
    // Empty for the current profile; a choice from another profile carries that profile's id.
    const std::optional<qint64> storedProfile = current ? std::nullopt : std::optional<qint64>(p);

    // The rows are made in the one pass that counts them: thousands of nodes, no copies between.
    QList<CandidateListRow> rows;
    // An upper bound of one header plus all members for each group: groups of 3 and 2 nodes
    // reserve 4 + 3 = 7 rows. Hidden nodes only leave some of it unused.
    qsizetype members = 0;
    for (const Group& group : _pickerGroups)
        members += group.all.size() + 1;
    rows.reserve(members);
    const QString action = QStringLiteral("切换");
    const Group* open = nullptr;
    qsizetype header = -1;
    QString groupName;
    QString prefix;
    // The subtitle text of each type of the group.
    std::vector<std::pair<QString, QString>> subtitles;
    // The header row is added before its node count is known and gets its text here. With the
    // header at index 4 and 7 rows in all, the count is 7 - 4 - 1 = 2. The header is held as an
    // index, so it does not depend on where the list stores its rows.
    const auto closeSection = [&] {
        if (header >= 0) {
            rows[header].headerText = groupName + QStringLiteral(" · ") +
                                      QString::number(rows.size() - header - 1) +
                                      QStringLiteral(" 个节点");
        }
    };
    // Called for each member that is to be listed. A new header starts when the group's address
    // changes, so members must arrive group by group, and a group without listed members gets no
    // header at all.
    const auto keep = [&](const Group& group, const Proxy& member, std::optional<qint64> delay) {
        if (open != &group) {
            closeSection();
            open = &group;
            groupName = group.name;
            prefix = label + QStringLiteral(" · ") + groupName + QStringLiteral(" · ");
            subtitles.clear();
            // Taken after the previous section is closed and before the new row is added, so it is
            // exactly the new header's index.
            header = rows.size();
            rows.emplace_back().header = true;
        }
        // A group's members share a handful of type texts, mostly the very same strings: a
        // short list, tried by place before by text, no hashing per row.
        const QString* subtitle = nullptr;
        for (const auto& [type, text] : subtitles) {
            if ((type.constData() == member.type.constData() &&
                 type.size() == member.type.size()) ||
                type == member.type) {
                subtitle = &text;
                break;
            }
        }
        QString own;
        // The first eight types of a group are remembered; a ninth is put together anew for each
        // row that has it. The pointer into the vector is used up within this call, so later
        // growth cannot leave it dangling.
        if (!subtitle && subtitles.size() < kPickerSubtitleCache) {
            subtitles.emplace_back(member.type, prefix + member.type);
            subtitle = &subtitles.back().second;
        } else if (!subtitle) {
            // A group of many types: no list to search through for each row.
            own = prefix + member.type;
            subtitle = &own;
        }
        // Made whole in place: thousands of rows, each text shared, not assigned.
        rows.emplace_back(CandidateListRow{
            .header = false,
            .headerText = {},
            .tile = TargetCandidateTileData{.title = member.name,
                                            .subtitle = *subtitle,
                                            .delay = delay,
                                            .grade = beginner::gradeFromDelay(delay),
                                            .selected = beginner::isManualRowSelected(
                                                target, _currentProfile, p, groupName, member.name),
                                            .tappable = false,
                                            .actionLabel = action},
            .onTap = {},
            // One handler for the whole list: the row carries its group.
            .key = groupName});
    };
    beginner::ManualCounts counts;
    // The two branches differ only in where a delay comes from: the current profile resolves it
    // through live groups, selections and each group's test URL, another profile looks it up under
    // its own id and the default probe URL. Row building is shared.
    if (current) {
        const beginner::DelayLookup lookup(_container.read(groupsProvider),
                                           _container.read(selectedMapProvider),
                                           _container.read(delayDataSourceProvider), settingUrl);
        counts = beginner::forEachManualMember(
            _pickerGroups,
            [&lookup](const Group& group, const Proxy& member) {
                return lookup.delayOf(member.name, group.testUrl);
            },
            keep);
    } else {
        const QString url = beginner::defaultProbeUrl(settingUrl);
        const auto store = _container.read(failoverDelayStoreProvider);
        const DelayMap table = _container.read(delayDataSourceProvider);
        counts = beginner::forEachManualMember(
            _pickerGroups,
            [&](const Group&, const Proxy& member) {
                return beginner::failoverRawDelayIn(store, table, p, member.name, url);
            },
            keep);
    }
    // No further group follows to close the last section, so its header would stay without text.
    // With no rows this does nothing.
    closeSection();

    _summary->setFullText(label + QStringLiteral(" · 可用 ") + QString::number(counts.shown) +
                          QLatin1Char('/') + QString::number(counts.total));
    _test->setTesting(_testing);
    // An empty action while there is nothing to test or a test is running. Otherwise the groups
    // are read at the click, and the coroutine takes its own copy, so a refresh during the test
    // cannot change what is tested.
    if (_pickerGroups.isEmpty() || _testing) {
        _test->setAction({});
    } else {
        _test->setAction([this, p] {
            detach(_testManualGroups(_currentProfile, _pickerGroups, p), "picker test");
        });
    }

    // Loading and failure replace the list only when there are no groups to show; groups that are
    // at hand stay visible. Both checks come before the general empty message, which would
    // otherwise claim that the profile has no usable nodes.
    if (!current && _pickerGroups.isEmpty() && loading) {
        ensureManualLoading();
        _manualBody->setCurrentWidget(_manualLoading);
        return;
    }
    if (!current && _pickerGroups.isEmpty() && failed) {
        ensureManualMessage();
        showMessage(_manualMessage, QStringLiteral("该厂商配置暂不可读取"));
        _manualBody->setCurrentWidget(_manualMessage);
        return;
    }
    if (rows.isEmpty()) {
        ensureManualMessage();
        showMessage(_manualMessage, QStringLiteral("当前厂商暂无可用节点，异常节点已隐藏"));
        _manualBody->setCurrentWidget(_manualMessage);
        return;
    }
    // Renewed together with the rows, so the stored profile id always belongs to the list on
    // screen. The group comes from the row's key, and the present target is read at activation,
    // not when the rows were made.
    _manualList->onActivate = [this, storedProfile](const CandidateListRow& row) {
        _selectTarget(beginner::manualChoice(row.key, row.tile.title, storedProfile,
                                             _container.read(beginnerTargetProvider(_mode))),
                      QStringLiteral("已选择") + row.tile.title);
    };
    _manualList->setRows(std::move(rows));
    _manualBody->setCurrentWidget(_manualList);
}

// Needs a stored target, because a country lock is built on top of the existing one. Only the
// current profile's groups are offered here, whichever profile is chosen in the manual tab.
void TargetPicker::refreshAuto() {
    const std::optional<BeginnerProxyTarget> target =
        _container.read(beginnerTargetProvider(_mode));
    if (!target) {
        showMessage(_autoMessage, QStringLiteral("先在“选择节点”里选择一个主节点"));
        _autoBody->setCurrentWidget(_autoMessage);
        return;
    }
    const beginner::DelayLookup lookup(
        _container.read(groupsProvider), _container.read(selectedMapProvider),
        _container.read(delayDataSourceProvider), _container.read(appSettingProvider).testUrl);
    const QList<beginner::CountryEntry> entries = beginner::autoCountryEntries(
        _container.read(currentGroupsStateProvider).value,
        _currentProfile ? QString::number(*_currentProfile) : QString(),
        [&lookup](const Group& group, const Proxy& member) {
            return lookup.delayOf(member.name, group.testUrl);
        });
    if (entries.isEmpty()) {
        showMessage(_autoMessage, QStringLiteral("暂无可用国家节点，异常节点已隐藏"));
        _autoBody->setCurrentWidget(_autoMessage);
        return;
    }
    QList<CandidateListRow> rows;
    for (const beginner::CountryEntry& entry : entries) {
        const QString code = entry.candidate.countryCode;
        CandidateListRow row;
        row.tile.title = beginner::countryCodeToEmoji(code) + QLatin1Char(' ') + code;
        row.tile.subtitle =
            QStringLiteral("锁定此国家·智能护航：节点或厂商异常时自动换同国家其他线路 · 可用 ") +
            QString::number(entry.count) + QStringLiteral(" 个 · 最快 ") +
            entry.candidate.proxyName;
        row.tile.delay = entry.delay;
        row.tile.grade = beginner::gradeFromDelay(entry.delay);
        // The stored code is upper-cased before comparing, so a stored "jp" still marks the row
        // whose code is "JP".
        row.tile.selected = target->type == BeginnerProxyTargetType::autoCountry &&
                            target->countryCode && target->countryCode->toUpper() == code;
        row.tile.actionLabel = QStringLiteral("开启护航");
        // The entry is copied because the loop's list ends with this method. The target is read
        // again at the tap, so the lock builds on what is stored then; if it has been cleared, the
        // tap does nothing.
        row.onTap = [this, entry, code] {
            const std::optional<BeginnerProxyTarget> now =
                _container.read(beginnerTargetProvider(_mode));
            if (!now)
                return;
            _selectTarget(beginner::lockCountryTarget(*now, entry),
                          QStringLiteral("已对") + code + QStringLiteral("开启智能护航"));
        };
        rows.append(std::move(row));
    }
    _autoList->setRows(std::move(rows));
    _autoBody->setCurrentWidget(_autoList);
}

void TargetPicker::refreshFailover() {
    const QList<Profile> profiles = _container.read(profilesProvider);
    QList<Profile> others;
    for (const Profile& profile : profiles) {
        if (!_currentProfile || profile.id != *_currentProfile)
            others.append(profile);
    }
    if (others.isEmpty() && _sections.isEmpty()) {
        _failoverBody->setCurrentWidget(_failoverMessage);
        return;
    }
    QList<qint64> ids;
    for (const Profile& profile : others)
        ids.append(profile.id);
    // A backup test loads its profile for a moment: the cards stay until it has switched back.
    const bool testing =
        std::any_of(_sections.begin(), _sections.end(),
                    [](const FailoverProfileSection* s) { return s->isTesting(); });
    // Returning before the id comparison keeps the sections alive during a test, when the current
    // profile, and with it the list of others, can differ for a while. The update skipped here is
    // made up by the refresh that onTestEnded schedules.
    if (testing) {
        _failoverBody->setCurrentWidget(_failoverScroll);
        return;
    }
    // Sections are reused when the ids match in the same order; then each one merely receives its
    // fresh profile. A changed order counts as a difference and rebuilds them all.
    if (ids != _sectionIds) {
        for (FailoverProfileSection* section : _sections) {
            _failoverColumn->removeWidget(section);
            section->deleteLater();
        }
        _sections.clear();
        QWidget* content = _failoverScroll->widget();
        for (int i = 0; i < others.size(); ++i) {
            auto* section = new FailoverProfileSection(_container, others[i], _mode, content);
            section->onTestEnded = [this] { scheduleRefresh(); };
            // After the caption, before the stretch.
            _failoverColumn->insertWidget(1 + i, section);
            _sections.append(section);
        }
        _sectionIds = ids;
    } else {
        for (int i = 0; i < others.size(); ++i)
            _sections[i]->setProfile(others[i]);
    }
    _failoverBody->setCurrentWidget(_failoverScroll);
}

// Saves without closing the sheet, so the user can try several targets before leaving. The new
// selection mark arrives through the listener on the target provider.
void TargetPicker::_selectTarget(const BeginnerProxyTarget& target, const QString& message) {
    _container.read(beginnerHomeControllerProvider)->saveTarget(_mode, target);
    globalState().showNotifier(message);
}

// Shared by the bottom button and the check icon of the sheet's bar. An empty result means that no
// target is stored for the mode.
void TargetPicker::_closeWithCurrentTarget() {
    const std::optional<BeginnerProxyTarget> target =
        _container.read(beginnerTargetProvider(_mode));
    BuildContextExtension::safeNestedPop(this, target ? std::any(*target) : std::any());
}

// Clears the flag before the refresh runs, so that refreshManual gives the test button its action
// back.
void TargetPicker::endTesting() {
    _testing = false;
    scheduleRefresh();
}

// The lists are taken by value, since the coroutine outlives the click and the members they came
// from can change meanwhile. The flag admits one test at a time and is set before the first
// suspension.
QCoro::Task<> TargetPicker::_testManualGroups(std::optional<qint64> currentProfileId,
                                              QList<Group> pickerGroups,
                                              std::optional<qint64> profileId) {
    if (_testing)
        co_return;
    QList<BeginnerProxyTarget> targets = beginner::manualTargetsForGroups(pickerGroups, profileId);
    if (targets.isEmpty())
        co_return;
    _testing = true;
    _test->setTesting(true);
    _test->setAction({});
    // Made only after the early returns, so a call that tested nothing does not end a test it
    // never began.
    SheetTestingGuard<TargetPicker> guard(this, &TargetPicker::endTesting);
    // The shared pointer keeps the controller alive across the wait. After either co_await no
    // member of the picker is used, which matters because the sheet may have been closed by then.
    const std::shared_ptr<BeginnerHomeController> home =
        _container.read(beginnerHomeControllerProvider);
    // No profile id, or that of the current one, tests against what is already loaded. Past this
    // branch the id is known to be set, so it can be dereferenced.
    if (profileId == currentProfileId || !profileId) {
        auto testing = home->testTargets(std::move(targets));
        co_await std::move(testing);
        globalState().showNotifier(QStringLiteral("测速完成"));
        co_return;
    }
    auto testing = home->testFailoverTargets(*profileId, std::move(targets));
    const FailoverTestResult result = co_await std::move(testing);
    // A refused or unrestored test has the controller's own notice.
    if (result == FailoverTestResult::tested)
        globalState().showNotifier(QStringLiteral("测速完成"));
}

PopResult<BeginnerProxyTarget> showBeginnerTargetPicker(QWidget* context, BeginnerHomeMode mode) {
    ExtendProps props;
    props.maxWidth = 520;
    props.blur = true;
    props.forcePage = false;
    return showExtend<BeginnerProxyTarget>(
        context,
        [mode](QWidget* routeContext) -> QWidget* {
            // Made under the route's context, so it takes the theme around the sheet at once.
            auto* picker = new TargetPicker(globalState().container(), mode, routeContext);
            // The title bar's handler holds a guarded pointer, so a press after the picker is gone
            // does nothing.
            QPointer<TargetPicker> guarded(picker);
            return new AdaptiveSheetScaffold(
                picker, QStringLiteral("选择") + beginner::modeLabel(mode) + QStringLiteral("节点"),
                false,
                {IconButtonData{.icon = IconData{QStringLiteral("check")}, .onPressed = [guarded] {
                                    if (guarded)
                                        guarded->_closeWithCurrentTarget();
                                }}});
        },
        props);
}

// The returned function can be kept longer than the widget lives. It therefore captures a guarded
// pointer, and pickOnWidget answers with no target once the widget is gone.
BeginnerHomeController::TargetPicker beginnerTargetPicker(QWidget* widget) {
    QPointer<QWidget> guarded(widget);
    return [guarded](BeginnerHomeMode mode) { return pickOnWidget(guarded, mode); };
}

}  // namespace ostrune
