#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

#include "common/error_text.h"
#include "rx/equality.h"

namespace ostrune::rx {

// The value of a future or stream provider: loading, data or error. While loading again or
// after a failure it still carries the last data it had.
template <typename T>
class AsyncValue {
public:
    using Data = T;
    enum class Kind { loading, data, error };

    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v._kind = Kind::data;
        v._value.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr error) {
        AsyncValue v;
        v._kind = Kind::error;
        v._error = std::move(error);
        return v;
    }

    // This state, carrying the data of previous when it has none of its own.
    AsyncValue withPrevious(const AsyncValue& previous) const {
        AsyncValue v = *this;
        if (!v._value && previous._value)
            v._value = previous._value;
        return v;
    }

    Kind kind() const { return _kind; }
    bool isLoading() const { return _kind == Kind::loading; }
    bool hasError() const { return _kind == Kind::error; }
    bool hasValue() const { return _value.has_value(); }
    // Loading again while the last data is still shown.
    bool isReloading() const { return isLoading() && hasValue(); }

    // The data (the last data while reloading or failed). Without any: the error is thrown,
    // or, while loading, std::logic_error.
    const T& value() const {
        if (_value)
            return *_value;
        if (_error)
            std::rethrow_exception(_error);
        throw std::logic_error("AsyncValue: no data yet");
    }
    const T* valueOrNull() const { return _value ? &*_value : nullptr; }
    T valueOr(T fallback) const { return _value ? *_value : std::move(fallback); }
    std::exception_ptr error() const { return _error; }

    // The error's text form, empty when there is none.
    QString errorText() const { return ostrune::errorText(_error); }

private:
    Kind _kind = Kind::loading;
    std::optional<T> _value;
    std::exception_ptr _error;
};

// Same kind, same data (by the data type's own rule) and the same error object.
template <typename T>
struct Equality<AsyncValue<T>> {
    static bool equal(const AsyncValue<T>& a, const AsyncValue<T>& b) {
        if (a.kind() != b.kind() || a.hasValue() != b.hasValue() || a.error() != b.error()) {
            return false;
        }
        return !a.hasValue() || Equality<T>::equal(a.value(), b.value());
    }
};

}  // namespace ostrune::rx
