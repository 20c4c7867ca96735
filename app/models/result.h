#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "enum/enum.h"
#include "models/record.h"
#include "models/type_name.h"

namespace ostrune {

// The outcome of a core call or of a network check. Results of different data types are
// different types and never compare equal; the hash and the text form carry the type's name.
template <class T>
struct Result {
    std::optional<T> data;
    ResultType type = ResultType::success;
    // The error text; "" on success.
    QString message;

    static Result success(T value) { return Result{std::move(value), ResultType::success, {}}; }
    static Result error(QString text) {
        return Result{std::nullopt, ResultType::error, std::move(text)};
    }

    bool isSuccess() const { return type == ResultType::success; }

    bool operator==(const Result&) const = default;

    static QString typeName() {
        return QLatin1String("Result<") + ostrune::typeName<T>() + QLatin1Char('>');
    }

    // "Result<String>(data: x, type: ResultType.success, message: )"
    QString toString() const {
        QString out = typeName() + QLatin1String("(data: ");
        detail::appendText(out, data);
        out += QLatin1String(", type: ");
        detail::appendText(out, type);
        out += QLatin1String(", message: ") + message + QLatin1Char(')');
        return out;
    }

    friend size_t qHash(const Result& result, size_t seed) {
        size_t hash = ::qHash(typeName(), seed);
        hash = detail::hashCombine(hash, detail::hashOf(result.data, 0));
        hash = detail::hashCombine(hash, detail::hashOf(result.type, 0));
        return detail::hashCombine(hash, detail::hashOf(result.message, 0));
    }
};

}  // namespace ostrune
