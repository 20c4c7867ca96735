#pragma once

#include <QList>
#include <QWidget>

#include "models/proxy_group.h"

namespace ostrune {

class CommonScaffoldState;
class NullStatus;
class ReorderableList;

namespace rx {
class Container;
}

// The custom proxy groups of one profile, in stored order: each row marked when it names
// members or providers the profile no longer has, moved by dragging its handle, and opened in
// the group editor. Everything is stored through the profile's group list.
class CustomProxyGroupsView final : public QWidget {
    Q_OBJECT
public:
    explicit CustomProxyGroupsView(qint64 profileId, QWidget* parent = nullptr);

    qint64 profileId() const { return _profileId; }
    CommonScaffoldState* scaffold() const { return _scaffold; }
    ReorderableList* list() const { return _list; }
    NullStatus* emptyView() const { return _empty; }
    const QList<ProxyGroup>& groups() const { return _groups; }

    // A body-large line, a body-medium line and 16, at the current text scale.
    static int itemHeight();

    void _handleAdd();
    void _handleEditProxyGroup(const ProxyGroup& group);
    void _handleReorder(int oldIndex, int newIndex);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setGroups(const QList<ProxyGroup>& groups);
    void rebuildRows();
    QWidget* buildRow(int index);

    rx::Container& _container;
    qint64 _profileId;
    QList<ProxyGroup> _groups;
    CommonScaffoldState* _scaffold = nullptr;
    ReorderableList* _list = nullptr;
    NullStatus* _empty = nullptr;
    int _rowHeight = 0;
    bool _themeFollowed = false;
};

}  // namespace ostrune
