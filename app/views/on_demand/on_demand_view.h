#pragma once

#include <QPointer>
#include <QWidget>

#include "common/async.h"
#include "widgets/list/reorderable_list.h"

class QAbstractButton;
class QVBoxLayout;

namespace ostrune {

// The Wi-Fi names that switch the proxy off while connected, and the location permission the
// system asks for before it tells an application the name.
class OnDemandView final : public QWidget {
    Q_OBJECT
public:
    explicit OnDemandView(QWidget* parent = nullptr);

    // The key of this page's selection in the state container.
    const QString& selectionKey() const { return _selectionKey; }
    QList<QString> selection() const;

    // The parts as built now, for tests and screenshots.
    QAbstractButton* permissionButton() const { return _permission; }
    QAbstractButton* deleteButton() const { return _delete; }
    // Select all while selecting, else Add.
    QAbstractButton* mainButton() const { return _main; }
    ReorderableList* list() const { return _list; }

    // Adds a name (none) or edits the name given.
    QCoro::Task<> _handleAddOrEdit(std::optional<QString> edited);
    void _handleSelected(const QString& name);
    void _handleSelectAll();
    void _handleDelete();
    void _handleReorder(int from, int to);
    // Asks the system for the location permission.
    static QCoro::Task<> _handlePermission(QPointer<QWidget> page);

private:
    void rebuild();
    QWidget* buildRow(int index, const QList<QString>& names, const QList<QString>& selected);
    void setSelection(const QList<QString>& names);

    QString _selectionKey;
    QVBoxLayout* _body;
    QPointer<QWidget> _content;
    QPointer<QAbstractButton> _permission;
    QPointer<QAbstractButton> _delete;
    QPointer<QAbstractButton> _main;
    QPointer<ReorderableList> _list;
};

}  // namespace ostrune
