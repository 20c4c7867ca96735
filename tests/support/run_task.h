#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "common/async.h"
#include "virtual_scheduler.h"

namespace ostrune::test {

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<ValueOf<T>>& out,
                      std::exception_ptr& error, bool& done) {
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
    done = true;
}
}  // namespace detail

// Runs a coroutine to completion inside a test. With a virtual scheduler, time jumps to the
// next timer whenever nothing else is left to do; real events (sockets, processes) are pumped
// in between, for at most realLimitMs of wall time.
template <typename T>
ValueOf<T> runTask(QCoro::Task<T> task, VirtualScheduler* clock = nullptr,
                   int realLimitMs = 20000) {
    std::optional<ValueOf<T>> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(std::move(task), out, error, done);
    QDeadlineTimer deadline(realLimitMs);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done)
            break;
        if (clock && clock->advanceToNext())
            continue;
        if (deadline.hasExpired())
            throw std::runtime_error("runTask: the task did not finish");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

// Runs a coroutine that waits on real processes and on virtual timers at once: virtual time
// moves no faster than wall time, so a timeout never fires before a real peer had its chance.
// eachRound stands for what else the interface loop does, such as drawing frames.
template <typename T>
ValueOf<T> runTaskPaced(QCoro::Task<T> task, VirtualScheduler& clock,
                        const std::function<void()>& eachRound = {}, int realLimitMs = 20000) {
    std::optional<ValueOf<T>> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(std::move(task), out, error, done);
    QDeadlineTimer deadline(realLimitMs);
    QElapsedTimer wall;
    wall.start();
    qint64 advancedMs = 0;
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done)
            break;
        if (deadline.hasExpired())
            throw std::runtime_error("runTaskPaced: the task did not finish");
        if (eachRound)
            eachRound();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        // Whole milliseconds of wall time not yet given to the clock; fractions carry over.
        const qint64 behind = wall.elapsed() - advancedMs;
        advancedMs += behind;
        clock.advance(std::chrono::milliseconds(behind));
    }
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

}  // namespace ostrune::test
