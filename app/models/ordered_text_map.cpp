#include "models/ordered_text_map.h"

#include <QHashFunctions>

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

size_t qHash(const OrderedTextMap& map, size_t seed) noexcept {
    size_t hash = ::qHash(map.size(), seed);
    for (const QString& key : map.keys())
        hash = ::qHash(*map.value(key), ::qHash(key, hash));
    return hash;
}

}  // namespace ostrune
