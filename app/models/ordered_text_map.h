#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

#include "models/json_fwd.h"

namespace ostrune {

// A map of texts that keeps the order in which its keys were first put: a name's entry keeps
// its place when a later put replaces its value. Equal when keys, order and values agree.
class OrderedTextMap {
public:
    OrderedTextMap() = default;
    // In the order given; a repeated key keeps its first place and its last value.
    OrderedTextMap(std::initializer_list<std::pair<QString, QString>> entries) {
        for (const auto& [key, value] : entries)
            insert(key, value);
    }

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

// Field codec: a JSON object of texts, read and written in its own order.
struct OrderedTextMapCodec {
    static OrderedTextMap read(const Json& json);
    static Json write(const OrderedTextMap& map);
};

}  // namespace ostrune
