/*
 * Gives the ordered text map its text form, its hash and its JSON codec. Each of them goes through
 * keys() in insertion order and looks the values up by key.
 */
#include "models/ordered_text_map.h"

#include <QHashFunctions>

#include "models/record_json.h"

namespace ostrune {

QString OrderedTextMap::toString() const {
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < _keys.size(); ++i) {
        if (i > 0)
            out += QLatin1String(", ");
        out += _keys[i];
        out += QLatin1String(": ");
        out += _values.value(_keys[i]);
    }
    out += QLatin1Char('}');
    return out;
}

// Chains each key and then its value into the running hash, so the same entries in another order
// normally hash differently, in line with operator==, which compares order too.
size_t qHash(const OrderedTextMap& map, size_t seed) noexcept {
    size_t hash = ::qHash(map.size(), seed);
    for (const QString& key : map.keys())
        hash = ::qHash(*map.value(key), ::qHash(key, hash));
    return hash;
}

OrderedTextMap OrderedTextMapCodec::read(const Json& json) {
    if (!json.is_object())
        detail::throwTypeError("an object", json);
    OrderedTextMap map;
    for (auto it = json.begin(); it != json.end(); ++it) {
        try {
            map.insert(fromStdString(it.key()), JsonAdapter<QString>::read(it.value()));
        } catch (JsonReadError& error) {
            // Puts the failing entry's key in front of the error's path; the bare throw then
            // passes on this same changed object.
            error.prependKey(it.key());
            throw;
        }
    }
    return map;
}

Json OrderedTextMapCodec::write(const OrderedTextMap& map) {
    Json object = Json::object();
    for (const QString& key : map.keys())
        object[key.toStdString()] = map.value(key)->toStdString();
    return object;
}

}  // namespace ostrune
