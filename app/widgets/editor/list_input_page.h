#pragma once

#include <QStringList>
#include <functional>

#include "widgets/editor/input_page.h"

namespace ostrune {

// Edits a list of texts, which must be unique; leaving the page gives the list (a QStringList)
// in its current order.
class ListInputPage final : public InputPage {
    Q_OBJECT
public:
    // titleBuilder: the view of an entry's title; by default the text itself.
    ListInputPage(QString title, QStringList items, rx::Container& container,
                  std::function<QWidget*(const QString&)> titleBuilder = {},
                  QWidget* parent = nullptr);

    const QStringList& items() const { return _items; }
    const QStringList& originItems() const { return _origin; }
    bool isChanged() const override { return _items != _origin; }
    int entryCount() const override { return static_cast<int>(_items.size()); }

    // Adds (no entry) or edits an entry through the add dialog.
    QCoro::Task<> _handleAddOrEdit(std::optional<QString> item);

protected:
    QVariant selectionKeyAt(int index) const override { return _items.value(index); }
    QWidget* buildRowContent(int index, bool selected, bool selecting) override;
    std::any result() const override { return _items; }
    void keepEntries(const QList<QVariant>& removedKeys) override;
    void moveEntry(int from, int to) override;
    void resetEntries() override { _items = _origin; }
    QCoro::Task<> addOrEdit(std::optional<int> index) override;

private:
    QStringList _items;
    QStringList _origin;
    std::function<QWidget*(const QString&)> _titleBuilder;
};

}  // namespace ostrune
