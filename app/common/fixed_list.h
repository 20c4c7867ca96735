#pragma once

#include <QList>

namespace ostrune {

// A list bounded to maxLength (0: unbounded) that drops its oldest entries. It has no value
// equality: the state layer publishes a new copy for every change.
template <typename T>
class FixedList {
public:
    explicit FixedList(qsizetype maxLength, QList<T> list = {})
        : _maxLength(maxLength), _items(std::move(list)) {
        trim();
    }

    qsizetype maxLength() const { return _maxLength; }

    void add(T item) {
        if (_maxLength > 0 && _items.size() >= _maxLength) {
            // A fresh list: dropping from the front of a QList keeps the room in front, and each
            // copy that grows keeps it too, so a list fed for days would grow without end.
            QList<T> next;
            next.reserve(_maxLength);
            next.append(_items.cbegin() + (_items.size() - _maxLength + 1), _items.cend());
            next.append(std::move(item));
            _items = std::move(next);
            return;
        }
        _items.append(std::move(item));
    }

    void clear() { _items.clear(); }

    // Shares storage until either side changes.
    FixedList copyWith() const { return FixedList(_maxLength, _items); }

    // A snapshot, oldest first.
    const QList<T> list() const { return _items; }

    const T& operator[](qsizetype index) const { return _items.at(index); }
    qsizetype size() const { return _items.size(); }
    bool isEmpty() const { return _items.isEmpty(); }

    bool operator==(const FixedList&) const = delete;

private:
    void trim() {
        if (_maxLength > 0 && _items.size() > _maxLength) {
            _items.remove(0, _items.size() - _maxLength);
        }
    }

    qsizetype _maxLength;
    QList<T> _items;
};

}  // namespace ostrune
