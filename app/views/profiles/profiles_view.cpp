/*
 * Shows the stored profiles as a grid of cards, or an illustration when there are none, and
 * carries out what the cards and the buttons above them ask for. The container's profiles state
 * reaches apply, which switches the stack, rebuilds the grid when ids, order or columns changed,
 * and marks the selected card. Card callbacks come back here to select, copy, open a sheet or
 * page, or start a detached coroutine with its own copy of the profile. The page can be deleted
 * during a co_await, so those coroutines check a QPointer or leave its members alone afterwards.
 */
#include "views/profiles/profiles_view.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "common/app_path.h"
#include "common/async.h"
#include "l10n/app_localizations.h"
#include "models/updating_message.h"
#include "platform/picker.h"
#include "providers/navigation_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/num_ext_scale.h"
#include "views/editor/editor_page.h"
#include "views/overwrite/overwrite_view.h"
#include "views/profiles/add_profile_view.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/preview_profile_view.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/reorderable_profiles_sheet.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/grid/grid.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

// The shared pointer keeps the action alive across a caller's co_await, even if the page goes
// meanwhile.
std::shared_ptr<ProfilesAction> profilesActionOf(rx::Container& container) {
    return container.read(profilesActionProvider.notifier());
}

// Keeps the list's order, so comparing two results shows a move as well as an addition or a
// removal.
QList<qint64> profileIdsOf(const QList<Profile>& profiles) {
    QList<qint64> ids;
    ids.reserve(profiles.size());
    for (const Profile& p : profiles)
        ids.append(p.id);
    return ids;
}

// Gives detach a task to hold while a sheet is open. The result is moved into the coroutine's own
// frame, where it lives until the sheet closes, and its value is dropped.
QCoro::Task<> awaitProfilesSheet(PopResult<Unit> shown) {
    auto waiting = std::move(shown);
    co_await std::move(waiting);
}

// The same for a page that closes with a string, which is dropped too.
QCoro::Task<> awaitProfilesPage(PopResult<QString> shown) {
    auto waiting = std::move(shown);
    co_await std::move(waiting);
}

// One profile of a sync-all run; its failure joins the list in the order failures come.
QCoro::Task<> syncOne(std::shared_ptr<ProfilesAction> action, Profile profile,
                      std::shared_ptr<QList<UpdatingMessage>> messages) {
    // Caught here, so that one failed profile does not throw out of the loop in syncAll that
    // awaits the others.
    try {
        auto updating = action->updateProfile(profile, true);
        co_await std::move(updating);
    } catch (const std::exception& error) {
        messages->append(UpdatingMessage{.label = ProfileExtension::realLabel(profile),
                                         .message = QString::fromUtf8(error.what())});
    }
}

}  // namespace

ProfilesView::ProfilesView(QWidget* parent)
    : QWidget(parent), _container(globalState().container()) {
    setObjectName(QStringLiteral("ProfilesView"));
    const AppLocalizations texts;

    _gridHost = new QWidget;
    _gridHost->setObjectName(QStringLiteral("profilesGrid"));
    const double spacing = NumExt::mAp(14);
    _grid = new Grid(_gridHost, 1, spacing, spacing);
    // The grid lays out over its whole rect: the room around it is the padding's.
    auto* padded = new QWidget;
    padded->setAutoFillBackground(false);
    auto* padding = new QVBoxLayout(padded);
    padding->setContentsMargins(16, 16, 16, 88);
    padding->addWidget(_gridHost);
    // Takes up the spare height below, so a few cards stay at the top instead of being spread out.
    padding->addStretch(1);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("profilesScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // Lets the padded widget follow the viewport's width, which the grid divides into columns.
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
    _scroll->setWidget(padded);
    _scroll->viewport()->setAutoFillBackground(false);
    _gridHost->setAutoFillBackground(false);
    // Stays empty until the first show, when showEvent puts the illustration in.
    _emptyHolder = new QWidget;
    auto* emptyLayout = new QVBoxLayout(_emptyHolder);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget;
    _stack->addWidget(_emptyHolder);
    _stack->addWidget(_scroll);

    QPointer<ProfilesView> self(this);
    auto* fab = new CommonFloatingActionButton(
        [self] {
            if (self)
                self->showAddSheet();
        },
        QStringLiteral("add"), texts.addProfile());
    fab->setObjectName(QStringLiteral("addProfile"));

    CommonScaffold view;
    view.title = texts.profiles();
    view.body = _stack;
    view.floatingActionButton = fab;
    // Read once for the first build; the listener below brings later changes.
    view.isLoading = _container.read(loadingProvider(LoadingTag::profiles));
    _scaffold = new CommonScaffoldState(std::move(view));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    rx::listen(this, _container, loadingProvider(LoadingTag::profiles), [self](bool loading) {
        if (self)
            self->setLoading(loading);
    });
    rx::listen(this, _container, profilesStateProvider, [self](const ProfilesState& state) {
        if (self)
            self->apply(state);
    });
    // Must come after the scaffold is made: apply can reach buildActions, which reads and rebuilds
    // it. The listener is not relied on for the state that is already there.
    apply(_container.read(profilesStateProvider));
}

ProfilesView::~ProfilesView() = default;

void ProfilesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The illustration is made at the first show and kept, so later shows add no second one.
    if (_empty)
        return;
    _empty = new NullStatus(AppLocalizations().nullProfileDesc(), new ProfileEmptyIllustration);
    _empty->setObjectName(QStringLiteral("profilesEmpty"));
    _emptyHolder->layout()->addWidget(_empty);
}

ProfileItem* ProfilesView::itemOf(qint64 id) const {
    // An unknown id or a card already deleted gives null, which callers use to tell whether a
    // profile is still shown.
    return _items.value(id).data();
}

void ProfilesView::setLoading(bool loading) {
    if (_scaffold->view().isLoading == loading)
        return;
    // The view is a description copied out, changed in one field and handed back, so the title,
    // body and buttons stay as they were.
    CommonScaffold view = _scaffold->view();
    view.isLoading = loading;
    _scaffold->rebuild(view);
}

// Runs for each new state, and each part does work only when its own input changed. The grid comes
// before the selection, so the loop at the end also covers cards just made.
void ProfilesView::apply(const ProfilesState& state) {
    _state = state;
    const bool hasProfiles = !state.profiles.isEmpty();
    // Only a change between none and some switches the stack and remakes the buttons; going from
    // two profiles to three leaves both alone.
    if (_shownHasProfiles != hasProfiles) {
        _shownHasProfiles = hasProfiles;
        _stack->setCurrentWidget(hasProfiles ? static_cast<QWidget*>(_scroll) : _emptyHolder);
        buildActions(hasProfiles);
    }
    // Ids 3, 1 turning into 1, 3 rebuild the grid; a renamed profile does not, as each card
    // listens to its own profile.
    const QList<qint64> ids = profileIdsOf(state.profiles);
    if (ids != _shownIds || state.columns != _shownColumns)
        rebuildGrid(state);
    for (auto it = _items.begin(); it != _items.end(); ++it) {
        if (it.value())
            it.value()->setSelected(state.currentProfileId == it.key());
    }
}

// Lays the cards out again in the state's order. Cards whose id is still there are reused, new ids
// get a new card, and the rest are dropped at the end.
void ProfilesView::rebuildGrid(const ProfilesState& state) {
    _shownIds = profileIdsOf(state.profiles);
    _shownColumns = state.columns;
    QMap<qint64, QPointer<ProfileItem>> kept;
    // Only the layout items are deleted here; the cards stay children of _gridHost and are found
    // again through _items.
    while (QLayoutItem* item = _grid->takeAt(0))
        delete item;
    QPointer<ProfilesView> self(this);
    // New cards get a copy of this set and reused ones keep theirs. That works because the
    // callbacks capture nothing but the guarded page and get the id or profile as an argument.
    ProfileItemActions actions{
        .onSelect =
            [self](qint64 id) {
                if (self)
                    self->_container.read(currentProfileIdProvider.notifier())->set(id);
            },
        .onEdit =
            [self](const Profile& p) {
                if (self)
                    self->showEditSheet(p);
            },
        .onPreview =
            [self](const Profile& p) {
                if (self)
                    self->showPreview(p);
            },
        .onSync =
            [self](const Profile& p) {
                if (self)
                    detach(self->sync(p), QStringLiteral("ProfilesView.sync"));
            },
        .onOverride =
            [self](const Profile& p) {
                if (self)
                    self->showOverride(p);
            },
        .onCopyLink =
            [self](const Profile& p) {
                QGuiApplication::clipboard()->setText(p.url);
                // Only while the card is still shown.
                if (self && self->itemOf(p.id))
                    globalState().showNotifier(AppLocalizations().copySuccess());
            },
        .onExport =
            [self](const Profile& p) {
                if (self)
                    detach(self->exportProfile(p), QStringLiteral("ProfilesView.export"));
            },
        .onDelete =
            [self](const Profile& p) {
                if (self)
                    detach(self->deleteProfile(p), QStringLiteral("ProfilesView.delete"));
            },
    };
    // At least one column: a stored count of 0 gives 1, and 3 stays 3.
    _grid->setCrossAxisCount(static_cast<int>(std::max<qint64>(1, state.columns)));
    for (const Profile& profile : state.profiles) {
        QPointer<ProfileItem> item = _items.value(profile.id);
        if (!item) {
            // Made inside the page, so it builds its texts under the page's theme once.
            item = new ProfileItem(_container, profile, state.currentProfileId == profile.id,
                                   actions, _gridHost);
        }
        _grid->addWidget(item);
        item->show();
        kept.insert(profile.id, item);
    }
    // Runs after kept is filled, so what it lacks has left the state. Such cards are hidden now
    // and deleted later, as the change may have begun in one card's own menu.
    for (auto it = _items.begin(); it != _items.end(); ++it) {
        if (it.value() && !kept.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
        }
    }
    _items = kept;
    // The number of rows may differ, so the layout around the grid is told to ask for its size
    // again.
    _gridHost->updateGeometry();
}

// Without profiles the list stays empty, which clears the sync and sort buttons, as there is
// nothing to act on.
void ProfilesView::buildActions(bool hasProfiles) {
    QList<QWidget*> actions;
    QPointer<ProfilesView> self(this);
    if (hasProfiles) {
        auto* sync = new IconButton(IconButtonKind::standard, QStringLiteral("sync"));
        sync->setObjectName(QStringLiteral("syncAll"));
        sync->setToolTip(AppLocalizations().sync());
        connect(sync, &QAbstractButton::clicked, this, [self] {
            if (self)
                detach(self->syncAll(), QStringLiteral("ProfilesView.syncAll"));
        });
        auto* sort = new IconButton(IconButtonKind::standard, QStringLiteral("sort"));
        sort->setObjectName(QStringLiteral("sortProfiles"));
        sort->setIconSize(26);
        sort->setToolTip(AppLocalizations().profilesSort());
        connect(sort, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->showReorderSheet();
        });
        actions << sync << sort;
    }
    CommonScaffold view = _scaffold->view();
    view.actions = actions;
    _scaffold->rebuild(view);
    // The old buttons go only after the scaffold has been rebuilt with the new ones, so it is not
    // left holding widgets about to be deleted.
    for (const QPointer<QWidget>& old : _actions) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    _actions.clear();
    for (QWidget* action : actions)
        _actions.append(action);
}

QCoro::Task<> ProfilesView::syncAll() {
    // A second press during a run does nothing; the flag is cleared once all downloads have ended.
    if (_syncing)
        co_return;
    QPointer<ProfilesView> self(this);
    _syncing = true;
    auto action = profilesActionOf(_container);
    // Shared by all the runs, each of which may add its failure; it outlives the page, which the
    // runs do not need.
    auto messages = std::make_shared<QList<UpdatingMessage>>();
    // Started all at once; each is awaited in turn, which waits for all of them.
    std::vector<QCoro::Task<>> runs;
    for (const Profile& profile : _state.profiles) {
        if (profile.url.isEmpty())
            continue;
        // A profile already being downloaded is left to that download.
        if (_container.read(isUpdatingProvider(ProfileExtension::updatingKey(profile))))
            continue;
        // The call itself starts the download, and the task is kept only to be awaited. With five
        // profiles, one from a file and one already updating, three runs start.
        runs.push_back(syncOne(action, profile, messages));
    }
    for (QCoro::Task<>& run : runs)
        co_await std::move(run);
    // Cleared before the dialog, so a new run can be started while the failures are still being
    // read.
    if (self)
        self->_syncing = false;
    // All failures are shown in one dialog, and even when the page has gone; a run without
    // failures shows nothing.
    if (!messages->isEmpty()) {
        auto shown = globalState().showAllUpdatingMessagesDialog(*messages);
        co_await std::move(shown);
    }
}

QCoro::Task<> ProfilesView::sync(Profile profile) {
    if (profile.url.isEmpty())
        co_return;
    auto action = profilesActionOf(_container);
    // Uses the tag whose loading flag the constructor listens to. The profile is captured by
    // value, so the run does not depend on the card.
    auto run = globalState().loadingRun(
        [action, profile]() { return action->updateProfile(profile, true); }, LoadingTag::profiles,
        LoadingOptions{.title = AppLocalizations().tip(), .silence = false});
    co_await std::move(run);
}

QCoro::Task<> ProfilesView::deleteProfile(Profile profile) {
    const AppLocalizations texts;
    auto asked = globalState().showMessage(styledText(texts.deleteTip(texts.profile())));
    const std::optional<bool> answer = co_await std::move(asked);
    // Both a "no" and a dialog closed without an answer, which gives an empty optional, stop here.
    if (answer != true)
        co_return;
    // The container is fetched from the global state, not from _container, because the page may
    // have gone while the question was open.
    profilesActionOf(globalState().container())->deleteProfile(profile.id);
}

// Turns the label into a plain file name: slashes, backslashes and control characters are dropped,
// then leading dots and spaces. A label "../a/b" becomes "..ab" and then "ab".
QString ProfilesView::exportFileName(const Profile& profile) {
    QString name;
    for (const QChar c : ProfileExtension::realLabel(profile)) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        name.append(c);
    }
    // No hidden or relative names.
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    // Cuts the name to at most 200 UTF-16 units.
    name = name.trimmed().left(200);
    // A label with nothing left, such as "..", falls back to the id, so profile 7 is saved as "7".
    return name.isEmpty() ? QString::number(profile.id) : name;
}

QCoro::Task<> ProfilesView::exportProfile(Profile profile) {
    QPointer<ProfilesView> self(this);
    const AppLocalizations texts;
    auto run = globalState().safeRun(
        [profile]() -> QCoro::Task<bool> {
            // Read where it is; a missing file is an error, never created here.
            QFile file(appPath().getProfilePath(profile.id));
            if (!file.exists())
                throw std::runtime_error(QStringLiteral("The profile file is missing: %1")
                                             .arg(file.fileName())
                                             .toStdString());
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            // The whole file is read and closed before the picker opens, so it is not held open
            // while the user chooses a place.
            const QByteArray bytes = file.readAll();
            file.close();
            auto saving = picker().saveFile(exportFileName(profile), bytes);
            const std::optional<QString> path = co_await std::move(saving);
            // No path from the picker counts as not saved rather than as an error, so no success
            // notice follows.
            co_return path.has_value();
        },
        RunOptions{.title = texts.tip()});
    const std::optional<bool> saved = co_await std::move(run);
    // An empty result is not equal to true either, so the notice needs a finished save and a card
    // that is still shown.
    if (saved == true && self && self->itemOf(profile.id))
        globalState().showNotifier(texts.exportSuccess());
}

void ProfilesView::showReorderSheet() {
    // The sheet sorts a copy taken now; profiles added or removed while it is open do not reach
    // it.
    const QList<Profile> profiles = _state.profiles;
    auto shown = showSheet<Unit>(
        [profiles](QWidget*) -> QWidget* {
            auto* sheet = new ReorderableProfilesSheet(profiles);
            // The check button belongs to the scaffold around the sheet, so its handler checks
            // that the sheet still exists before saving.
            QPointer<ReorderableProfilesSheet> guarded(sheet);
            return new AdaptiveSheetScaffold(
                sheet, AppLocalizations().profilesSort(), false,
                {IconButtonData{.icon = IconData{QStringLiteral("check")}, .onPressed = [guarded] {
                                    if (guarded)
                                        guarded->_handleSave();
                                }}});
        },
        this);
    detach(awaitProfilesSheet(std::move(shown)), QStringLiteral("ProfilesView.reorder"));
}

void ProfilesView::showAddSheet() {
    // Opened over the whole application when there is a root navigator, else over this page.
    QWidget* root = Navigator::applicationRoot();
    auto shown = showExtend<Unit>(root ? static_cast<QWidget*>(root) : this, [](QWidget*) {
        return new AdaptiveSheetScaffold(new AddProfileView, AppLocalizations().addProfile(), false,
                                         {});
    });
    detach(awaitProfilesSheet(std::move(shown)), QStringLiteral("ProfilesView.add"));
}

void ProfilesView::showEditSheet(const Profile& profile) {
    // The profile is copied into the builder, since the reference comes from a card that may
    // change or go while the sheet is open.
    auto shown = showExtend<Unit>(this, [profile](QWidget*) {
        return new AdaptiveSheetScaffold(new EditProfileView(profile), AppLocalizations().edit(),
                                         false, {});
    });
    detach(awaitProfilesSheet(std::move(shown)), QStringLiteral("ProfilesView.edit"));
}

void ProfilesView::showPreview(const Profile& profile) {
    auto pushed = BaseNavigator::push<QString>(this, PreviewProfileView(profile));
    detach(awaitProfilesPage(std::move(pushed)), QStringLiteral("ProfilesView.preview"));
}

void ProfilesView::showOverride(const Profile& profile) {
    // Only the id is handed on, so the page does not depend on this copy of the profile.
    auto pushed = BaseNavigator::push<Unit>(this, new OverwriteView(profile.id));
    detach(awaitProfilesSheet(std::move(pushed)), QStringLiteral("ProfilesView.override"));
}

}  // namespace ostrune
