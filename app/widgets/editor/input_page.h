#pragma once

// What the list and map editor pages share: the page frame with its actions, the reorderable
// card rows, the selection kept in the state container under a fresh key, and the back rule.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <any>
#include <optional>

#include <QAbstractButton>

namespace ostrune {

namespace rx {
class Container;
}

class CommonScaffoldState;
class ReorderableList;

class InputPage : public QWidget {
    Q_OBJECT
public:
    ~InputPage() override;

    // The name of this page's selection in the state container.
    const QString& selectionKey() const { return _selectionKey; }
    // The selected entries (texts, or keys on the map page), in the order they were picked.
    QList<QVariant> selection() const;
    // The entries differ from those the page was opened with.
    virtual bool isChanged() const = 0;
    virtual int entryCount() const = 0;

    // The parts as they are now, for tests and screenshots.
    CommonScaffoldState* scaffold() const { return _scaffold; }
    ReorderableList* list() const { return _list; }
    // Delete (with a selection) or reset (with changes); null when neither applies.
    QAbstractButton* editAction() const { return _editAction; }
    // Select all (with a selection) or Add.
    QAbstractButton* mainAction() const { return _mainAction; }

    void _handleSelected(const QVariant& key);
    void _handleSelectAll();
    void _handleDelete();
    void _handleReorder(int from, int to);
    QCoro::Task<> _handleReset();

protected:
    InputPage(QString title, rx::Container& container, QWidget* parent);
    // Builds the page; the entries must be in place.
    void init();
    void rebuild();

    virtual QVariant selectionKeyAt(int index) const = 0;
    virtual QWidget* buildRowContent(int index, bool selected, bool selecting) = 0;
    virtual std::any result() const = 0;
    virtual void keepEntries(const QList<QVariant>& removedKeys) = 0;
    virtual void moveEntry(int from, int to) = 0;
    virtual void resetEntries() = 0;
    virtual QCoro::Task<> addOrEdit(std::optional<int> index) = 0;

    rx::Container& container() const { return _container; }

private:
    QWidget* _buildItem(int index);
    void setSelection(QList<QVariant> selection);
    QCoro::Task<bool> handleBack();
    void buildActions();

    QString _title;
    rx::Container& _container;
    QString _selectionKey;
    CommonScaffoldState* _scaffold = nullptr;
    ReorderableList* _list = nullptr;
    QPointer<QWidget> _empty;
    QWidget* _bodyHolder = nullptr;
    QPointer<QAbstractButton> _editAction;
    QPointer<QAbstractButton> _mainAction;
    QList<QPointer<QWidget>> _actions;
};

}  // namespace ostrune
