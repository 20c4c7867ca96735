/*
 * Holds one map from key to offset, shared by the whole process; an unknown key reads as nothing,
 * and a write replaces the earlier offset.
 */
#include "views/proxies/scroll_position_store.h"

namespace ostrune {

ScrollPositionStore& ScrollPositionStore::instance() {
    static ScrollPositionStore store;
    return store;
}

std::optional<double> ScrollPositionStore::read(const QString& key) const {
    const auto it = _offsets.constFind(key);
    if (it == _offsets.cend())
        return std::nullopt;
    return *it;
}

void ScrollPositionStore::write(const QString& key, double offset) {
    _offsets.insert(key, offset);
}

}  // namespace ostrune
