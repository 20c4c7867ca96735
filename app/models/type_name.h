#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <concepts>
#include <optional>
#include <type_traits>

#include "enum/enum_info.h"
#include "models/json_value.h"
#include "models/record.h"

namespace ostrune {

// The name of a value type as the text forms of generic records print it: "bool", "int",
// "double", "String", "List<String>", "Map<String, int?>", a record's or enumeration's own name,
// "dynamic" for raw JSON. A type may name itself with a static typeName().
template <class T>
QString typeName() {
    if constexpr (requires {
                      { T::typeName() } -> std::convertible_to<QString>;
                  }) {
        return T::typeName();
    } else if constexpr (std::same_as<T, bool>) {
        return QStringLiteral("bool");
    } else if constexpr (std::is_integral_v<T>) {
        return QStringLiteral("int");
    } else if constexpr (std::is_floating_point_v<T>) {
        return QStringLiteral("double");
    } else if constexpr (std::same_as<T, QString>) {
        return QStringLiteral("String");
    } else if constexpr (std::same_as<T, JsonValue>) {
        return QStringLiteral("dynamic");
    } else if constexpr (Enumeration<T>) {
        return enumTypeName<T>();
    } else if constexpr (Record<T>) {
        return detail::latin1View(T::recordName);
    } else if constexpr (detail::isSpecialization<T, std::optional>) {
        return typeName<typename T::value_type>() + QLatin1Char('?');
    } else if constexpr (detail::isSpecialization<T, QList>) {
        return QLatin1String("List<") + typeName<typename T::value_type>() + QLatin1Char('>');
    } else if constexpr (detail::isSpecialization<T, QSet>) {
        return QLatin1String("Set<") + typeName<typename T::value_type>() + QLatin1Char('>');
    } else if constexpr (detail::isSpecialization<T, QMap>) {
        return QLatin1String("Map<") + typeName<typename T::key_type>() + QLatin1String(", ") +
               typeName<typename T::mapped_type>() + QLatin1Char('>');
    } else {
        static_assert(detail::alwaysFalse<T>, "this type has no name for text forms");
    }
}

}  // namespace ostrune
