/*
 * Lets a plain function wait for a coroutine: a small runner awaits the task and leaves a value or
 * an exception in one of two locals, while the caller turns the event loop until either is set.
 */
#pragma once

#include <QCoreApplication>
#include <exception>
#include <optional>
#include <type_traits>

#include "common/async.h"

namespace ostrune::bench {

// Runs the task to its end on this thread's event loop; its failure is thrown here.
template <typename T>
ValueOf<T> await(QCoro::Task<T> task) {
    std::optional<ValueOf<T>> out;
    std::exception_ptr error;
    // State comes in as parameters, kept in the coroutine's frame, because the lambda object
    // itself dies with this statement.
    auto runner = [](QCoro::Task<T> task, std::optional<ValueOf<T>>& out,
                     std::exception_ptr& error) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                out = Unit{};
            } else {
                out = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
    }(std::move(task), out, error);
    while (!out && !error)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

}  // namespace ostrune::bench
