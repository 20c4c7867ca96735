#pragma once

// One page of the tab layout: the grid of one group's shown members, which keeps its scroll
// position in the store under its key.

#include <QString>
#include <QWidget>

#include "models/group.h"

namespace ostrune {

class ProxyGridView;

class ProxyGroupView final : public QWidget {
    Q_OBJECT
public:
    // storageKey: where the scroll position is kept.
    ProxyGroupView(QString storageKey, QWidget* parent = nullptr);

    void setGroup(const Group& group, qint64 columns, ProxyCardType cardType);
    const Group& group() const { return _group; }
    QString storageKey() const { return _storageKey; }
    ProxyGridView* grid() const { return _grid; }

    // Scrolls so the row of the member the group uses shows near the top; nothing when the grid
    // does not scroll.
    void scrollToSelected();

private:
    ProxyGridView* _grid;
    Group _group;
    QString _storageKey;
    bool _restored = false;
};

}  // namespace ostrune
