#pragma once

#include <QHashFunctions>
#include <QString>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace ostrune {

template <class Signature>
class Callback;

// A function held by a record. Records compare callbacks as functions compare: equal when they
// are the same routine bound to the same values. So a plain function equals every callback made
// from it, a member function bound to an object equals every binding of that function to that
// object, and any other callable (a lambda) equals only copies of the callback made from it.
// An empty callback stands for an absent one.
template <class R, class... Args>
class Callback<R(Args...)> {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}

    Callback(R (*function)(Args...)) {
        if (!function)
            return;
        _call = std::make_shared<const std::function<R(Args...)>>(function);
        _function = reinterpret_cast<std::uintptr_t>(function);
    }

    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> &&
                 !std::is_pointer_v<std::decay_t<F>> &&
                 std::is_invocable_r_v<R, std::remove_cvref_t<F>&, Args...>)
    Callback(F&& callable)
        : _call(std::make_shared<const std::function<R(Args...)>>(std::forward<F>(callable))) {}

    // object->method, equal to every other binding of the same method to the same object.
    template <class C, class M>
        requires std::is_member_function_pointer_v<M>
    static Callback bind(C* object, M method) {
        static_assert(sizeof(M) <= sizeof(MethodBytes), "member function pointer too large");
        Callback callback([object, method](Args... args) -> R {
            return (object->*method)(std::forward<Args>(args)...);
        });
        callback._object = object;
        callback._methodType = &typeid(M);
        std::memcpy(callback._method.data(), &method, sizeof(M));
        return callback;
    }

    explicit operator bool() const { return static_cast<bool>(_call); }

    // Calling an absent callback throws std::bad_function_call, as an empty std::function does.
    R operator()(Args... args) const {
        if (!_call)
            throw std::bad_function_call();
        return (*_call)(std::forward<Args>(args)...);
    }

    bool operator==(const Callback& other) const {
        if (!_call || !other._call)
            return !_call && !other._call;
        if (_function || other._function)
            return _function == other._function;
        if (_methodType || other._methodType)
            return _object == other._object && _methodType && other._methodType &&
                   *_methodType == *other._methodType && _method == other._method;
        return _call == other._call;
    }

    // The text form of records.
    QString toString() const { return _call ? QStringLiteral("Closure") : QStringLiteral("null"); }

    friend size_t qHash(const Callback& callback, size_t seed) noexcept {
        if (!callback._call)
            return ::qHash(quint64(0), seed);
        if (callback._function)
            return ::qHash(quint64(callback._function), seed);
        if (callback._methodType)
            return qHashBits(
                callback._method.data(), callback._method.size(),
                ::qHash(quint64(reinterpret_cast<std::uintptr_t>(callback._object)), seed));
        return ::qHash(quint64(reinterpret_cast<std::uintptr_t>(callback._call.get())), seed);
    }

private:
    using MethodBytes = std::array<unsigned char, 2 * sizeof(void*)>;

    std::shared_ptr<const std::function<R(Args...)>> _call;
    // Identity: the plain function, or the object and method of a binding; else _call itself.
    std::uintptr_t _function = 0;
    const void* _object = nullptr;
    const std::type_info* _methodType = nullptr;
    MethodBytes _method{};
};

}  // namespace ostrune
