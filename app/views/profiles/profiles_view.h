#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include "models/profile.h"
#include "models/profiles_state.h"

class QScrollArea;
class QStackedWidget;

namespace ostrune {

class CommonScaffoldState;
class Grid;
class IconButton;
class NullStatus;
class ProfileItem;

namespace rx {
class Container;
}

// The stored profiles as a grid of cards: choosing the current one, syncing one or all, the
// order sheet, the add sheet, and each card's menu (edit, preview, override, copy link, export,
// delete).
class ProfilesView final : public QWidget {
    Q_OBJECT
public:
    explicit ProfilesView(QWidget* parent = nullptr);
    ~ProfilesView() override;

    CommonScaffoldState* scaffold() const { return _scaffold; }
    QScrollArea* scrollArea() const { return _scroll; }
    Grid* grid() const { return _grid; }
    ProfileItem* itemOf(qint64 id) const;
    bool isSyncing() const { return _syncing; }

    // Downloads every subscription not already being updated, all at once, and lists the
    // failures in one dialog. A second call while one runs does nothing.
    QCoro::Task<> syncAll();
    QCoro::Task<> sync(Profile profile);
    QCoro::Task<> deleteProfile(Profile profile);
    QCoro::Task<> exportProfile(Profile profile);
    void showReorderSheet();
    void showAddSheet();
    void showEditSheet(const Profile& profile);
    void showPreview(const Profile& profile);
    void showOverride(const Profile& profile);

    // The name proposed for an exported profile: its shown name as one plain file name.
    static QString exportFileName(const Profile& profile);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply(const ProfilesState& state);
    void rebuildGrid(const ProfilesState& state);
    void buildActions(bool hasProfiles);
    void setLoading(bool loading);

    rx::Container& _container;
    CommonScaffoldState* _scaffold = nullptr;
    QStackedWidget* _stack = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _gridHost = nullptr;
    Grid* _grid = nullptr;
    // The empty view is made once the page sits in the window, so it takes the window's theme.
    QWidget* _emptyHolder = nullptr;
    NullStatus* _empty = nullptr;
    QMap<qint64, QPointer<ProfileItem>> _items;
    QList<qint64> _shownIds;
    qint64 _shownColumns = 0;
    std::optional<bool> _shownHasProfiles;
    QList<QPointer<QWidget>> _actions;
    ProfilesState _state;
    bool _syncing = false;
};

}  // namespace ostrune
