#pragma once

#include <QList>
#include <functional>

#include "models/ordered_text_map.h"
#include "widgets/editor/input_page.h"

namespace ostrune {

// One entry of the map page. Entries compare as the same entry, not by their texts: an entry
// that was edited counts as changed even when the same key and value were typed again.
struct MapInputEntry {
    QString key;
    QString value;
    quint64 identity = 0;

    bool operator==(const MapInputEntry& other) const { return identity == other.identity; }
};

// Edits a map of texts whose keys must be unique (values may repeat); leaving the page gives a
// new OrderedTextMap of the entries in their current order.
class MapInputPage final : public InputPage {
    Q_OBJECT
public:
    using EntryBuilder = std::function<QWidget*(const MapInputEntry&)>;

    // By default the key is the title and the value the subtitle.
    MapInputPage(QString title, const OrderedTextMap& map, rx::Container& container,
                 EntryBuilder titleBuilder = {}, EntryBuilder subtitleBuilder = {},
                 QWidget* parent = nullptr);

    const QList<MapInputEntry>& entries() const { return _entries; }
    const QList<MapInputEntry>& originItems() const { return _origin; }
    OrderedTextMap map() const;
    bool isChanged() const override { return _entries != _origin; }
    int entryCount() const override { return static_cast<int>(_entries.size()); }

    QCoro::Task<> _handleAddOrEdit(std::optional<MapInputEntry> entry);

protected:
    QVariant selectionKeyAt(int index) const override { return _entries.value(index).key; }
    QWidget* buildRowContent(int index, bool selected, bool selecting) override;
    std::any result() const override { return map(); }
    void keepEntries(const QList<QVariant>& removedKeys) override;
    void moveEntry(int from, int to) override;
    void resetEntries() override { _entries = _origin; }
    QCoro::Task<> addOrEdit(std::optional<int> index) override;

private:
    MapInputEntry makeEntry(QString key, QString value);

    QList<MapInputEntry> _entries;
    QList<MapInputEntry> _origin;
    EntryBuilder _titleBuilder;
    EntryBuilder _subtitleBuilder;
    quint64 _nextIdentity = 1;
};

}  // namespace ostrune
