/*
 * Gives tuples of one to five values equality, a text form and a hash, so that they can be
 * compared, printed and used as hash keys. The variadic helpers in detail do the work, and each
 * struct passes them its members in declaration order. The type name built from the value types
 * opens the text and also starts the hash.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

#include "models/record.h"
#include "models/type_name.h"

namespace ostrune {

// Small value tuples for selections and argument bundles that have no named record: VM holds a,
// VM2 a and b, up to VM5 with a to e. Every field compares deeply, so two tuples of equal lists
// built apart are equal; the text form names the value types:
// "VM2<bool, List<String>>(a: true, b: [x, y])".

namespace detail {

// Expands one name per type, left to right: bool and QList<QString> under "VM2" give "VM2<bool,
// List<String>>".
template <class... T>
QString vmTypeName(std::string_view name) {
    QStringList names{ostrune::typeName<T>()...};
    return latin1View(name) + QLatin1Char('<') + names.join(QLatin1String(", ")) + QLatin1Char('>');
}

template <class... T>
QString vmText(const QString& typeName, const T&... values) {
    // One letter per position, so at most five values fit; a sixth would read past the array.
    static constexpr std::array<char, 5> keys{'a', 'b', 'c', 'd', 'e'};
    QString out = typeName + QLatin1Char('(');
    std::size_t index = 0;
    const auto field = [&](const auto& value) {
        if (index > 0)
            out += QLatin1String(", ");
        out += QLatin1Char(keys[index++]);
        out += QLatin1String(": ");
        appendText(out, value);
    };
    (field(values), ...);
    return out + QLatin1Char(')');
}

// The seed enters through the type name, and each value is then hashed with seed 0 and folded in
// from left to right. Equal tuples must hash equally, so only values that operator== compares may
// be passed.
template <class... T>
size_t vmHash(const QString& typeName, size_t seed, const T&... values) {
    size_t hash = ::qHash(typeName, seed);
    ((hash = hashCombine(hash, hashOf(values, 0))), ...);
    return hash;
}

}  // namespace detail

// Text and hash need a type name for A. A type without one still compiles here until typeName(),
// toString() or qHash() is used, and then fails on the static_assert.
template <class A>
struct VM {
    A a;

    bool operator==(const VM&) const = default;
    // The free typeName<T>() picks this up first, which makes nesting work: VM<VM<bool>> names
    // itself "VM<VM<bool>>".
    static QString typeName() { return detail::vmTypeName<A>("VM"); }
    QString toString() const { return detail::vmText(typeName(), a); }
    friend size_t qHash(const VM& v, size_t seed) { return detail::vmHash(typeName(), seed, v.a); }
};

template <class A, class B>
struct VM2 {
    A a;
    B b;

    bool operator==(const VM2&) const = default;
    static QString typeName() { return detail::vmTypeName<A, B>("VM2"); }
    QString toString() const { return detail::vmText(typeName(), a, b); }
    friend size_t qHash(const VM2& v, size_t seed) {
        return detail::vmHash(typeName(), seed, v.a, v.b);
    }
};

template <class A, class B, class C>
struct VM3 {
    A a;
    B b;
    C c;

    bool operator==(const VM3&) const = default;
    static QString typeName() { return detail::vmTypeName<A, B, C>("VM3"); }
    // Letters follow argument position, not member names: passing c before b would print c's value
    // under "b".
    QString toString() const { return detail::vmText(typeName(), a, b, c); }
    friend size_t qHash(const VM3& v, size_t seed) {
        return detail::vmHash(typeName(), seed, v.a, v.b, v.c);
    }
};

template <class A, class B, class C, class D>
struct VM4 {
    A a;
    B b;
    C c;
    D d;

    bool operator==(const VM4&) const = default;
    static QString typeName() { return detail::vmTypeName<A, B, C, D>("VM4"); }
    QString toString() const { return detail::vmText(typeName(), a, b, c, d); }
    friend size_t qHash(const VM4& v, size_t seed) {
        return detail::vmHash(typeName(), seed, v.a, v.b, v.c, v.d);
    }
};

template <class A, class B, class C, class D, class E>
struct VM5 {
    A a;
    B b;
    C c;
    D d;
    E e;

    bool operator==(const VM5&) const = default;
    static QString typeName() { return detail::vmTypeName<A, B, C, D, E>("VM5"); }
    QString toString() const { return detail::vmText(typeName(), a, b, c, d, e); }
    friend size_t qHash(const VM5& v, size_t seed) {
        return detail::vmHash(typeName(), seed, v.a, v.b, v.c, v.d, v.e);
    }
};

}  // namespace ostrune
