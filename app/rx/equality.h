#pragma once

// When a new state counts as a change. The container asks rx::Equality<T>::equal(next, prev):
// - by default a type's own operator== (value records with a defaulted ==, texts, numbers;
//   doubles by IEEE rules, so NaN never equals itself); a type without == always differs;
// - sizes by exact width and height (QSizeF's own == is fuzzy);
// - bare collections (QList, QMap, QHash, QSet, FixedList) compare by identity: the same
//   shared storage is equal, a rebuilt collection with equal contents is a change.
// A type opts into identity by specialising Equality for it, for example
//   template <> struct rx::Equality<MyHandle> : rx::SharedStorageEquality<MyHandle> {};
// (for Qt-style implicitly shared types with isSharedWith), or with its own equal().
//
// Notifiers adopt every state they store (Equality<T>::adopt when present): an empty Qt
// container gets storage of its own there, so "a new empty list" and "the list held" differ.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSizeF>
#include <concepts>
#include <cstring>
#include <optional>

#include "common/fixed_list.h"

namespace ostrune::rx {

template <typename T>
struct Equality {
    static bool equal(const T& a, const T& b) {
        if constexpr (std::equality_comparable<T>) {
            return static_cast<bool>(a == b);
        } else {
            return false;
        }
    }
};

// Identity for implicitly shared types: equal while both share one storage.
template <typename T>
struct SharedStorageEquality {
    static bool equal(const T& a, const T& b) { return a.isSharedWith(b); }
    // Storage of its own only when it has none (a default-made container).
    static void adopt(T& value) {
        if (value.isSharedWith(T()))
            value.detach();
    }
};

template <typename T>
struct Equality<QList<T>> {
    static bool equal(const QList<T>& a, const QList<T>& b) { return a.isSharedWith(b); }
    // An empty list has no storage until it allocates; give it one so it has an identity.
    static void adopt(QList<T>& value) {
        if (value.constData() == nullptr)
            value.reserve(1);
    }
};

template <typename K, typename V>
struct Equality<QMap<K, V>> : SharedStorageEquality<QMap<K, V>> {};

template <typename K, typename V>
struct Equality<QHash<K, V>> : SharedStorageEquality<QHash<K, V>> {};

template <typename T>
struct Equality<QSet<T>> {
    // QSet hides the isSharedWith of its hash; its one member is that hash's data pointer.
    static const void* storage(const QSet<T>& set) {
        static_assert(sizeof(QSet<T>) == sizeof(void*));
        const void* d = nullptr;
        std::memcpy(&d, static_cast<const void*>(&set), sizeof d);
        return d;
    }
    static bool equal(const QSet<T>& a, const QSet<T>& b) { return storage(a) == storage(b); }
    static void adopt(QSet<T>& value) {
        if (storage(value) == nullptr)
            value.detach();
    }
};

template <typename T>
struct Equality<FixedList<T>> {
    static bool equal(const FixedList<T>& a, const FixedList<T>& b) {
        return a.maxLength() == b.maxLength() && a.list().isSharedWith(b.list());
    }
    static void adopt(FixedList<T>& value) {
        if (value.list().constData() == nullptr) {
            QList<T> storage;
            storage.reserve(1);
            value = FixedList<T>(value.maxLength(), std::move(storage));
        }
    }
};

template <>
struct Equality<QSizeF> {
    static bool equal(const QSizeF& a, const QSizeF& b) {
        return a.width() == b.width() && a.height() == b.height();
    }
};

template <typename T>
struct Equality<std::optional<T>> {
    static bool equal(const std::optional<T>& a, const std::optional<T>& b) {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || Equality<T>::equal(*a, *b);
    }
    static void adopt(std::optional<T>& value);
};

template <typename T>
bool statesEqual(const T& next, const T& previous) {
    return Equality<T>::equal(next, previous);
}

template <typename T>
void adoptState(T& value) {
    if constexpr (requires { Equality<T>::adopt(value); })
        Equality<T>::adopt(value);
}

template <typename T>
void Equality<std::optional<T>>::adopt(std::optional<T>& value) {
    if (value.has_value())
        adoptState(*value);
}

}  // namespace ostrune::rx
