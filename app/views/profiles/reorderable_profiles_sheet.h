#pragma once

#include <QList>
#include <QWidget>

#include "models/profile.h"

namespace ostrune {

class ReorderableList;

// The profiles in a list the user drags into a new order from each row's handle. Only the
// check action stores the order; any other way out drops it.
class ReorderableProfilesSheet final : public QWidget {
    Q_OBJECT
public:
    explicit ReorderableProfilesSheet(QList<Profile> profiles, QWidget* parent = nullptr);

    const QList<Profile>& profiles() const { return _profiles; }
    ReorderableList* list() const { return _list; }

    // The move a drop reports: to counts places before the row was taken out.
    void _handleReorder(int from, int to);
    // Closes the sheet, then stores the order.
    void _handleSave();

    // The stored list as it is now in the order of sorted: the ids that are gone are skipped,
    // profiles added meanwhile follow in their current order, every field as stored now.
    static QList<Profile> applyOrder(const QList<Profile>& sorted, const QList<Profile>& current);

private:
    QWidget* buildRow(int index);

    QList<Profile> _profiles;
    ReorderableList* _list;
};

}  // namespace ostrune
