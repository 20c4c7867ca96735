#pragma once

// What a route gives back when it leaves. Awaiting it always ends, on a later turn of the event
// loop: with the popped value, or with none for a dismissal, a pop without a value, or a route
// or navigator destroyed first. A signal would never resume its awaiter once its sender is gone,
// so routes hand out this instead.

#include <QCoro/QCoroTask>
#include <any>
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>

namespace ostrune {

template <typename T>
using PopResult = QCoro::Task<std::optional<T>>;

namespace detail {

// Shared by a route and the coroutine that waits for its result.
struct PopSlot {
    std::any value;
    bool completed = false;
    bool delivered = false;
    std::coroutine_handle<> waiter;
};

// Holds a raw pointer only: the waiting coroutine's frame keeps the slot alive.
struct PopSlotAwaiter {
    PopSlot* slot;
    bool await_ready() const noexcept { return slot->delivered; }
    void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiter = h; }
    void await_resume() const noexcept {}
};

// Completes the slot once; the waiter resumes on a later turn of the event loop.
void completePopSlot(const std::shared_ptr<PopSlot>& slot, std::any value);
// A result of another type than the one awaited is a caller's mistake: it is reported and
// reads as none.
void reportPopTypeMismatch(const std::any& value, const char* expected);

template <typename T>
PopResult<T> awaitPopSlot(std::shared_ptr<PopSlot> slot) {
    co_await PopSlotAwaiter{slot.get()};
    if (!slot->value.has_value())
        co_return std::nullopt;
    // Whatever the route was popped with, for callers that pass it on untyped.
    if constexpr (std::is_same_v<T, std::any>)
        co_return std::optional<std::any>(slot->value);
    if (const T* value = std::any_cast<T>(&slot->value))
        co_return std::optional<T>(*value);
    reportPopTypeMismatch(slot->value, typeid(T).name());
    co_return std::nullopt;
}

}  // namespace detail

}  // namespace ostrune
