#pragma once

// How a domain record is stored. Its fields go to the companion that writes its row, and come
// back from the row that is read, by name: a field and its column share a name and a type.
// Whatever differs is spelled out in the record's StoredRecord:
//
//   template <>
//   struct StoredRecord<Profile> : StoredByName {
//       using Row = RawProfile;
//       using Companion = ProfilesCompanion;
//       // Fields and columns left to write() and read() (other name, type or unit).
//       static constexpr std::array<std::string_view, 2> byHand{"autoUpdateDuration",
//                                                               "autoUpdateDurationMillis"};
//       static void write(const Profile& profile, ProfilesCompanion& companion);
//       static void read(const RawProfile& row, Profile& profile);
//   };
//
// notStored lists the record fields that have no column at all; reading leaves them at their
// defaults. A record field without a column of its name, or a column without a field of its
// name, that neither list names fails the build, naming the member.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "database/sql_value.h"
#include "models/record.h"

namespace ostrune {

template <class R>
struct StoredRecord;

// Nothing to do by hand: every field is a column of the same name and type.
struct StoredByName {
    static constexpr std::array<std::string_view, 0> notStored{};
    static constexpr std::array<std::string_view, 0> byHand{};
};

namespace detail {

template <class T>
inline constexpr std::size_t fieldCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(fieldTable<T>)>>;

template <class T>
consteval auto fieldNames() {
    return std::apply(
        [](const auto&... field) {
            return std::array<std::string_view, sizeof...(field)>{field.name...};
        },
        fieldTable<T>);
}

// The position of the field called name in T's table; fieldCount<T> when T has none.
template <class T>
consteval std::size_t fieldIndex(std::string_view name) {
    const auto names = fieldNames<T>();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    return names.size();
}

template <class T>
consteval bool hasField(std::string_view name) {
    return fieldIndex<T>(name) < fieldCount<T>;
}

template <std::size_t N>
consteval bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view entry : names)
        if (entry == name)
            return true;
    return false;
}

template <class T>
struct SlotOf;
template <class T>
struct SlotOf<Value<T>> {
    using type = T;
};

template <class T>
struct PlainOf {
    using type = T;
};
template <class T>
struct PlainOf<std::optional<T>> {
    using type = T;
};

// Each failure is its own template so that the compiler's message names the member.
template <auto RecordMember, bool hasColumn>
constexpr void requireColumnFor() {
    static_assert(hasColumn,
                  "this record field has no column of its name: add the column to the row and "
                  "its companion, or list the field in notStored or byHand");
}

template <auto RowMember, bool hasField>
constexpr void requireFieldFor() {
    static_assert(hasField,
                  "this column has no record field of its name: add the field, or list the "
                  "column in byHand");
}

template <auto Member, bool sameType>
constexpr void requireSameTypeFor() {
    static_assert(sameType,
                  "a field and its column of the same name differ in type: list the field in "
                  "byHand and convert it there");
}

// The lists name fields that exist, notStored ones have no column, and the companion has the
// row's fields (and perhaps a trailing rowid slot, never written here).
template <class R>
consteval bool storedRecordIsConsistent() {
    using S = StoredRecord<R>;
    using Row = typename S::Row;
    using Companion = typename S::Companion;
    for (std::string_view name : S::notStored)
        if (!hasField<R>(name) || hasField<Row>(name))
            return false;
    for (std::string_view name : S::byHand)
        if ((!hasField<R>(name) && !hasField<Row>(name)) || listed(S::notStored, name))
            return false;
    if (fieldCount<Companion> != fieldCount<Row> &&
        (fieldCount<Companion> != fieldCount<Row> + 1 || !hasField<Companion>("rowid")))
        return false;
    for (std::string_view name : fieldNames<Row>())
        if (!hasField<Companion>(name))
            return false;
    return true;
}

template <class R, std::size_t I>
void writeField(const R& record, typename StoredRecord<R>::Companion& companion) {
    using S = StoredRecord<R>;
    using Companion = typename S::Companion;
    constexpr auto field = std::get<I>(fieldTable<R>);
    if constexpr (!listed(S::byHand, field.name) && !listed(S::notStored, field.name)) {
        constexpr bool hasColumn = hasField<typename S::Row>(field.name);
        requireColumnFor<field.member, hasColumn>();
        if constexpr (hasColumn) {
            constexpr auto slot =
                std::get<fieldIndex<Companion>(field.name)>(fieldTable<Companion>);
            using T = typename std::remove_cvref_t<decltype(field)>::Type;
            using Slot = typename SlotOf<typename std::remove_cvref_t<decltype(slot)>::Type>::type;
            constexpr bool sameType = std::is_same_v<typename PlainOf<T>::type, Slot>;
            requireSameTypeFor<field.member, sameType>();
            if constexpr (sameType)
                companion.*(slot.member) = record.*(field.member);
        }
    }
}

template <class R, std::size_t I>
void readField(const typename StoredRecord<R>::Row& row, R& record) {
    using S = StoredRecord<R>;
    using Row = typename S::Row;
    constexpr auto column = std::get<I>(fieldTable<Row>);
    if constexpr (!listed(S::byHand, column.name)) {
        constexpr bool hasRecordField = hasField<R>(column.name);
        requireFieldFor<column.member, hasRecordField>();
        if constexpr (hasRecordField) {
            constexpr auto field = std::get<fieldIndex<R>(column.name)>(fieldTable<R>);
            using T = typename std::remove_cvref_t<decltype(field)>::Type;
            using C = typename std::remove_cvref_t<decltype(column)>::Type;
            constexpr bool sameType = std::is_same_v<T, C>;
            requireSameTypeFor<column.member, sameType>();
            if constexpr (sameType)
                record.*(field.member) = row.*(column.member);
        }
    }
}

template <class R, std::size_t... I>
void writeFields(const R& record, typename StoredRecord<R>::Companion& companion,
                 std::index_sequence<I...>) {
    (writeField<R, I>(record, companion), ...);
}

template <class R, std::size_t... I>
void readFields(const typename StoredRecord<R>::Row& row, R& record, std::index_sequence<I...>) {
    (readField<R, I>(row, record), ...);
}

}  // namespace detail

// The companion that writes the record's whole row: every column slot is filled.
template <class R>
typename StoredRecord<R>::Companion companionOf(const R& record) {
    using S = StoredRecord<R>;
    static_assert(detail::storedRecordIsConsistent<R>(),
                  "notStored and byHand must name existing fields, and the companion must have "
                  "the row's fields");
    typename S::Companion companion;
    detail::writeFields(record, companion, std::make_index_sequence<detail::fieldCount<R>>{});
    if constexpr (!S::byHand.empty())
        S::write(record, companion);
    return companion;
}

// The record a row holds; the fields in notStored keep their defaults.
template <class R>
R recordFromRow(const typename StoredRecord<R>::Row& row) {
    using S = StoredRecord<R>;
    static_assert(detail::storedRecordIsConsistent<R>(),
                  "notStored and byHand must name existing fields, and the companion must have "
                  "the row's fields");
    R record;
    detail::readFields(row, record,
                       std::make_index_sequence<detail::fieldCount<typename S::Row>>{});
    if constexpr (!S::byHand.empty())
        S::read(row, record);
    return record;
}

}  // namespace ostrune
