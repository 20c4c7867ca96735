#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ostrune {

// A map of texts that keeps the order in which its keys were first put: a name's entry keeps
// its place when a later put replaces its value. Equal when keys, order and values agree.
class OrderedTextMap {
public:
    // Sets the value; a new key goes last, an existing one keeps its place.
    void insert(const QString& key, const QString& value) {
        if (!_values.contains(key))
            _keys.append(key);
        _values.insert(key, value);
    }

    std::optional<QString> value(const QString& key) const {
        const auto it = _values.constFind(key);
        if (it == _values.cend())
            return std::nullopt;
        return it.value();
    }
    bool contains(const QString& key) const { return _values.contains(key); }
    // In insertion order.
    const QList<QString>& keys() const { return _keys; }
    qsizetype size() const { return _keys.size(); }
    bool isEmpty() const { return _keys.isEmpty(); }

    // "{a: ss, b: select}"
    QString toString() const;

    bool operator==(const OrderedTextMap& other) const {
        return _keys == other._keys && _values == other._values;
    }

private:
    QList<QString> _keys;
    QHash<QString, QString> _values;
};

size_t qHash(const OrderedTextMap& map, size_t seed) noexcept;

}  // namespace ostrune
