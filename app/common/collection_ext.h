#pragma once

#include <QList>
#include <QSet>
#include <optional>
#include <type_traits>
#include <utility>

namespace ostrune {

namespace ListExt {

// Drops items from the front until at most maxLength remain; 0 means no limit.
template <typename T>
void truncate(QList<T>& list, qsizetype maxLength) {
    if (maxLength > 0 && list.size() > maxLength)
        list.remove(0, list.size() - maxLength);
}

// A copy with the first item that passes test replaced by value, or value put in front.
template <typename T, typename Test>
QList<T> copyAndPut(const QList<T>& list, const T& value, Test test) {
    QList<T> out = list;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (test(std::as_const(out)[i])) {
            out[i] = value;
            return out;
        }
    }
    out.prepend(value);
    return out;
}

template <typename T>
T safeLast(const QList<T>& list, const T& fallback) {
    return list.isEmpty() ? fallback : list.last();
}

template <typename T>
std::optional<T> safeGet(const QList<T>& list, qsizetype index) {
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list.at(index);
}

// Consecutive sublists of 100 items, the last one shorter; none for an empty list.
template <typename T>
QList<QList<T>> batch(const QList<T>& list) {
    QList<QList<T>> out;
    for (qsizetype i = 0; i < list.size(); i += 100)
        out.append(list.mid(i, 100));
    return out;
}

}  // namespace ListExt

namespace IterableExt {

// The items with separator between each two neighbours.
template <typename T>
QList<T> separated(const QList<T>& items, const T& separator) {
    QList<T> out;
    if (items.isEmpty())
        return out;
    out.reserve(items.size() * 2 - 1);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(items.at(i));
    }
    return out;
}

// Lists of size consecutive items, the last one shorter. size must be at least 1.
template <typename T>
QList<QList<T>> chunks(const QList<T>& items, qsizetype size) {
    QList<QList<T>> out;
    for (qsizetype i = 0; i < items.size(); i += size)
        out.append(items.mid(i, size));
    return out;
}

// The first length items, then builder(i) for every missing position i below length.
template <typename T, typename Builder>
QList<T> fill(const QList<T>& items, qsizetype length, Builder builder) {
    QList<T> out = items.mid(0, length);
    for (qsizetype i = out.size(); i < length; ++i)
        out.append(builder(i));
    return out;
}

}  // namespace IterableExt

namespace MapExt {

namespace detail {
template <typename V>
struct IsOptional : std::false_type {};
template <typename V>
struct IsOptional<std::optional<V>> : std::true_type {};
}  // namespace detail

// The value under key; when absent (or an empty optional) builder's result is stored first.
template <typename Map, typename Key, typename Builder>
typename Map::mapped_type& updateCacheValue(Map& map, const Key& key, Builder builder) {
    auto it = map.find(key);
    if (it == map.end())
        return *map.insert(key, builder());
    if constexpr (detail::IsOptional<typename Map::mapped_type>::value) {
        if (!it.value())
            it.value() = builder();
    }
    return it.value();
}

}  // namespace MapExt

namespace SetExt {
// Removes value when present, adds it otherwise.
template <typename T>
void addOrRemove(QSet<T>& set, const T& value) {
    if (!set.remove(value))
        set.insert(value);
}
}  // namespace SetExt

namespace DoubleListExt {
// On an ascending list: the index i with list[i] <= x < list[i + 1]; -1 below the first item
// (or for an empty list), the last index at or above the last item.
inline qsizetype findInterval(const QList<double>& list, double x) {
    if (list.isEmpty() || x < list.first())
        return -1;
    if (x >= list.last())
        return list.size() - 1;
    qsizetype low = 0;
    qsizetype high = list.size() - 1;
    while (low <= high) {
        const qsizetype m = low + (high - low) / 2;
        if (list[m] <= x && x < list[m + 1])
            return m;
        if (x >= list[m]) {
            low = m + 1;
        } else {
            high = m - 1;
        }
    }
    return -1;
}
}  // namespace DoubleListExt

}  // namespace ostrune
