#pragma once

// The values that travel between records and SQLite, and the stored form of every field type:
// integers, texts, booleans as 1 and 0, date-times as whole seconds since the epoch,
// enumerations by their declared names and NULL for an absent nullable value.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "database/database_error.h"
#include "enum/enum_info.h"
#include "models/record.h"

namespace ostrune {

// One SQL value: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

inline bool isNull(const SqlValue& value) {
    return std::holds_alternative<std::nullptr_t>(value);
}

// "NULL", "42", "'text'": for error messages about stored values.
QString describeSqlValue(const SqlValue& value);

namespace detail {

[[noreturn]] void throwSqlTypeError(const char* expected, const SqlValue& found);
[[noreturn]] void throwUnknownEnumName(std::string_view enumeration, const QString& name);

// The declared names as QStrings, made once: writing a column costs no allocation.
template <Enumeration E>
const QString& enumNameText(E value) {
    static const auto names = [] {
        std::array<QString, enumCount<E>()> all;
        for (E v : enumValues<E>())
            all[enumIndex(v)] = enumName(v);
        return all;
    }();
    return names[enumIndex(value)];
}

}  // namespace detail

// The stored form of a field type T: static SqlValue toSql(const T&) and static T fromSql(const
// SqlValue&). fromSql never sees NULL for a non-nullable type (the row reader checks first).
// The JSON columns specialise it in "database/converters.h".
template <class T, class = void>
struct SqlAdapter;

template <class T>
struct SqlAdapter<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static SqlValue toSql(T value) { return static_cast<qint64>(value); }
    static T fromSql(const SqlValue& value) {
        if (const auto* number = std::get_if<qint64>(&value))
            return static_cast<T>(*number);
        detail::throwSqlTypeError("an integer", value);
    }
};

template <>
struct SqlAdapter<bool> {
    static SqlValue toSql(bool value) { return qint64(value ? 1 : 0); }
    static bool fromSql(const SqlValue& value) {
        const auto* number = std::get_if<qint64>(&value);
        if (!number || (*number != 0 && *number != 1))
            detail::throwSqlTypeError("a boolean (0 or 1)", value);
        return *number == 1;
    }
};

template <>
struct SqlAdapter<double> {
    static SqlValue toSql(double value) { return value; }
    static double fromSql(const SqlValue& value) {
        if (const auto* number = std::get_if<double>(&value))
            return *number;
        if (const auto* number = std::get_if<qint64>(&value))
            return static_cast<double>(*number);
        detail::throwSqlTypeError("a number", value);
    }
};

template <>
struct SqlAdapter<QString> {
    static SqlValue toSql(const QString& value) { return value; }
    static QString fromSql(const SqlValue& value) {
        if (const auto* text = std::get_if<QString>(&value))
            return *text;
        detail::throwSqlTypeError("a text", value);
    }
};

// Whole seconds since the epoch, the part below a second dropped toward the earlier second;
// read back as local time. An invalid date-time has no instant and is stored as NULL.
template <>
struct SqlAdapter<QDateTime> {
    static SqlValue toSql(const QDateTime& value) {
        if (!value.isValid())
            return nullptr;
        const qint64 ms = value.toMSecsSinceEpoch();
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    }
    static QDateTime fromSql(const SqlValue& value) {
        if (const auto* seconds = std::get_if<qint64>(&value))
            return QDateTime::fromSecsSinceEpoch(*seconds);
        detail::throwSqlTypeError("an integer of seconds", value);
    }
};

// By declared name, read back by exact name, never by position.
template <class E>
struct SqlAdapter<E, std::enable_if_t<Enumeration<E>>> {
    static SqlValue toSql(E value) { return detail::enumNameText(value); }
    static E fromSql(const SqlValue& value) {
        const auto* text = std::get_if<QString>(&value);
        if (!text)
            detail::throwSqlTypeError("a text", value);
        if (auto e = enumFromName<E>(*text))
            return *e;
        detail::throwUnknownEnumName(EnumInfo<E>::typeName, *text);
    }
};

template <class T>
struct SqlAdapter<std::optional<T>> {
    static SqlValue toSql(const std::optional<T>& value) {
        return value ? SqlAdapter<T>::toSql(*value) : SqlValue(nullptr);
    }
    static std::optional<T> fromSql(const SqlValue& value) {
        if (isNull(value))
            return std::nullopt;
        return SqlAdapter<T>::fromSql(value);
    }
};

template <class T>
inline constexpr bool isNullableField = detail::isSpecialization<T, std::optional>;

// One column slot of a companion: absent (the statement leaves the column out), or present with
// a value or with NULL. Non-nullable columns may be given NULL too; the write check refuses it.
template <class T>
class Value {
    static_assert(!isNullableField<T>, "a slot holds the plain type; NULL is a state of the slot");

public:
    Value() = default;
    Value(T value) : _present(true), _value(std::move(value)) {}
    // nullopt is a present NULL.
    template <class U>
        requires std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>
    Value(U&& value) : _present(true), _value(std::forward<U>(value)) {}

    static Value absent() { return Value(); }
    static Value null() {
        Value v;
        v._present = true;
        return v;
    }

    bool present() const { return _present; }
    bool isNull() const { return _present && !_value; }
    // The value of a present, non-null slot.
    const T& value() const { return *_value; }
    // The present value as a nullable one.
    const std::optional<T>& nullable() const { return _value; }

    SqlValue toSql() const { return SqlAdapter<std::optional<T>>::toSql(_value); }

    bool operator==(const Value&) const = default;

    // "Value(42)", "Value(null)", "Value.absent()".
    QString toString() const {
        if (!_present)
            return QStringLiteral("Value.absent()");
        QString out = QStringLiteral("Value(");
        detail::appendText(out, _value);
        out += QLatin1Char(')');
        return out;
    }

private:
    bool _present = false;
    std::optional<T> _value;
};

template <class T>
size_t qHash(const Value<T>& slot, size_t seed) {
    return slot.present() ? detail::hashOf(slot.nullable(), seed)
                          : detail::hashCombine(seed, 0x616273656e74ULL);
}

}  // namespace ostrune
