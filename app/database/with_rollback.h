#pragma once

#include <QCoro/QCoroTask>
#include <exception>
#include <type_traits>
#include <utility>

namespace ostrune {

// The write guard of the in-memory lists: the list is changed first, then its database write
// runs under withRollback. When the write fails, rollback gets the previous value at once (on
// the caller's thread) and the write's own error goes on to the caller.
template <class V, class Rollback, class T>
QCoro::Task<V> withRollback(QCoro::Task<V> write, Rollback rollback, T previous) {
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<V>) {
            co_await std::move(write);
            co_return;
        } else {
            co_return co_await std::move(write);
        }
    } catch (...) {
        error = std::current_exception();
    }
    rollback(std::move(previous));
    std::rethrow_exception(error);
}

}  // namespace ostrune
